#include <gtest/gtest.h>

#include "sources/addSource.h"

namespace shopmover {
namespace {

TEST(ClassifyListAddressTest, LastApplicableRuleWins) {
  struct Case {
    const char* address;
    int listKind;
    const char* listKey;
  } cases[] = {
      {"http://shop1/search.htm?a=1&scid=5&b=2", 1, "5"},
      {"http://shop1/search.htm?a=1&catId=7&b=2", 2, "7"},
      {"http://shop1/category-9.htm?x=1", 2, "9"},
      {"http://shop1/category-9.htm?a=1&scid=5&b=2", 2, "9"},
      {"http://shop1/search.htm?a=1&scid=5&catId=7&", 2, "7"},
      {"  http://shop1/s.htm?searcy_type=1&scid=5&  ", 3,
       "http://shop1/s.htm?searcy_type=1&scid=5&"},
      {"http://shop1/categoryp.htm?category-9.htm", 3, "http://shop1/categoryp.htm?category-9.htm"},
      {"http://shop1/search.htm?a=1&scid= 5 &", 1, "5"},         // trimmed
      {"http://shop1/search.htm?a=1&SCID=5&", 0, ""},            // presence tests keep their case
      {"http://shop1/search.htm?a=1&CatId=7&catId=8&", 2, "7"},  // extraction ignores case
      {"http://shop1/index.htm", 0, ""},
  };
  for (const Case& c : cases) {
    const ListCategory category = classifyListAddress(c.address);
    EXPECT_EQ(category.listKind, c.listKind) << c.address;
    EXPECT_EQ(category.listKey, c.listKey) << c.address;
  }
}

// A category address as a browser shows it: the store category id first,
// last or alone in the query.
TEST(ClassifyListAddressTest, StoreCategoryIdStandsAnywhereInTheQuery) {
  struct Case {
    const char* address;
    const char* listKey;
  } cases[] = {
      {"https://shop1.taobao.com/search.htm?scid=79584502", "79584502"},
      {"https://shop1.taobao.com/search.htm?search=y&scid=79584502", "79584502"},
      {"http://shop1/search.htm?scid=5&b=2", "5"},
      {"http://shop1/search.htm?a=1&scid=5", "5"},
      {"http://shop1/search.htm?scid=5#anchor", "5"},
      // Not a parameter of its own: part of another parameter's name.
      {"http://shop1/search.htm?xscid=5", ""},
      {"http://shop1/search.htm?xscid=4&scid=5", "5"},
      {"http://shop1/search.htm?scid=", ""},
  };
  for (const Case& c : cases) {
    const ListCategory category = classifyListAddress(c.address);
    EXPECT_EQ(category.listKind, 1) << c.address;
    EXPECT_EQ(category.listKey, c.listKey) << c.address;
  }
}

TEST(ClassifyListAddressTest, StoreHostIsBetweenSchemeAndFirstSlash) {
  struct Case {
    const char* address;
    const char* host;
  } cases[] = {
      {"http://shop1/index.htm", "shop1"},
      {"HTTP://Shop1:8080/x", "Shop1:8080"},
      {"http:// shop1 /", "shop1"},
      {"http://shop1", ""},  // no "/" after the host
      {"shop1/index.htm", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(storeHostOf(c.address), c.host) << c.address;
}

// Addresses as a browser's address bar gives them today.
TEST(ClassifyListAddressTest, PastedHttpsAddressesReadLikeTheirHttpForms) {
  struct Case {
    const char* address;
    const char* host;
    const char* scheme;
    int listKind;
    const char* listKey;
  } cases[] = {
      {"https://shop1.taobao.com/index.htm?spm=a1z10.1-c.0.0.1c2f", "shop1.taobao.com", "https://",
       0, ""},
      {"https://shop1.taobao.com/search.htm?spm=a1z10.3-c&search=y&scid=51&viewType=grid",
       "shop1.taobao.com", "https://", 1, "51"},
      {"https://shop1.taobao.com/search.htm?spm=a1z10&catId=72&orderType=hotsell_desc",
       "shop1.taobao.com", "https://", 2, "72"},
      {"https://shop1.taobao.com/category-1234.htm?spm=a1z10.5-c&search=y", "shop1.taobao.com",
       "https://", 2, "1234"},
      {"  HTTPS://Shop1.Tmall.com/search.htm?searcy_type=item&s=", "Shop1.Tmall.com", "https://", 3,
       "HTTPS://Shop1.Tmall.com/search.htm?searcy_type=item&s="},
      {"http://shop1.taobao.com/index.htm", "shop1.taobao.com", "http://", 0, ""},
      // The first scheme in the text decides.
      {"https://shop1/r.htm?to=http://shop2/", "shop1", "https://", 0, ""},
      {"http://shop1/r.htm?to=https://shop2/", "shop1", "http://", 0, ""},
      {"shop1/index.htm", "", "http://", 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(storeHostOf(c.address), c.host) << c.address;
    EXPECT_EQ(storeSchemeOf(c.address), c.scheme) << c.address;
    const ListCategory category = classifyListAddress(c.address);
    EXPECT_EQ(category.listKind, c.listKind) << c.address;
    EXPECT_EQ(category.listKey, c.listKey) << c.address;
  }
}

}  // namespace
}  // namespace shopmover
