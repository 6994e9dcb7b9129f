#include <gtest/gtest.h>

#include "sources/listingPageAddress.h"

namespace shopmover {
namespace {

TEST(ListingPageAddressTest, BuildsThePageAddressOfEachModeAndListKind) {
  struct Case {
    SourceMode mode;
    int listKind;
    const char* listKey;
    int page;
    const char* expected;
  } cases[] = {
      {SourceMode::store, 0, "", 2, "http://shop1/search.htm?&pageNum=2"},
      {SourceMode::store, 1, "5", 2, "http://shop1/search.htm?&pageNum=2"},  // kind ignored
      {SourceMode::list, 1, "5", 3,
       "http://shop1/search.htm?&search=y&scid=5&viewType=grid&orderType=_hotsell&pageNum=3"},
      {SourceMode::list, 2, "9", 10,
       "http://shop1/search.htm?&search=y&catId=9&viewType=grid&orderType=_hotsell&pageNum=10"},
      {SourceMode::list, 3, "http://shop1/list.htm?searcy_type=1&s=", 4,
       "http://shop1/list.htm?searcy_type=1&s=4"},
      {SourceMode::list, 0, "", 1, ""},
      {SourceMode::singleItem, 1, "5", 1, ""},
      {SourceMode::none, 0, "", 1, ""},
  };
  for (const Case& c : cases) {
    const CrawlSettings settings{
        .storeHost = "shop1", .listKind = c.listKind, .listKey = c.listKey};
    EXPECT_EQ(listingPageAddress(c.mode, settings, c.page), c.expected) << c.expected;
  }
}

TEST(ListingPageAddressTest, PagesOfAStoreGivenOverHttpsStayHttps) {
  const CrawlSettings store{.storeHost = "shop1", .storeScheme = "https://"};
  EXPECT_EQ(listingPageAddress(SourceMode::store, store, 2), "https://shop1/search.htm?&pageNum=2");
  const CrawlSettings category{
      .storeHost = "shop1", .storeScheme = "https://", .listKind = 2, .listKey = "9"};
  EXPECT_EQ(
      listingPageAddress(SourceMode::list, category, 1),
      "https://shop1/search.htm?&search=y&catId=9&viewType=grid&orderType=_hotsell&pageNum=1");
}

}  // namespace
}  // namespace shopmover
