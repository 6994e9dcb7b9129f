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

TEST(ListingPageAddressTest, GridPagesAndPageNoStoresPageWithPageNo) {
  const CrawlSettings grid{.storeHost = "shop1",
                           .gridAddress = "http://shop1/i/asynSearch.htm?wid=7&path=/search.htm"};
  EXPECT_EQ(listingPageAddress(SourceMode::store, grid, 3),
            "http://shop1/i/asynSearch.htm?wid=7&path=/search.htm&pageNo=3");
  // The grid replaces the list kind's own pages.
  CrawlSettings category = grid;
  category.listKind = 3;
  category.listKey = "http://shop1/category-5.htm?search=y&categoryp=1&scid=5";
  EXPECT_EQ(listingPageAddress(SourceMode::list, category, 2),
            "http://shop1/i/asynSearch.htm?wid=7&path=/search.htm&pageNo=2");
  EXPECT_EQ(listingPageAddress(SourceMode::singleItem, grid, 1), "");
  const CrawlSettings bare{.storeHost = "shop1", .gridAddress = "http://shop1/i/asyn.htm"};
  EXPECT_EQ(listingPageAddress(SourceMode::store, bare, 1), "http://shop1/i/asyn.htm?pageNo=1");

  const CrawlSettings pageNo{.storeHost = "shop1", .pageParameter = "pageNo"};
  EXPECT_EQ(listingPageAddress(SourceMode::store, pageNo, 2), "http://shop1/search.htm?&pageNo=2");
  CrawlSettings pageNoCategory = pageNo;
  pageNoCategory.listKind = 1;
  pageNoCategory.listKey = "5";
  EXPECT_EQ(listingPageAddress(SourceMode::list, pageNoCategory, 4),
            "http://shop1/search.htm?&search=y&scid=5&viewType=grid&orderType=_hotsell&pageNo=4");
}

TEST(ListingPageAddressTest, PageParameterIsTheOneTheStoresLinksUse) {
  struct Case {
    const char* page;
    const char* parameter;
  } cases[] = {
      {"<a href=\"/search.htm?search=y&amp;pageNo=2\">2</a>", "pageNo"},
      {"<a href=\"/search.htm?pageNum=2\">2</a>", "pageNum"},
      // Both: the pages stay as they were read before.
      {"<a href=\"?pageNo=2\">2</a><a href=\"?pageNum=2\">2</a>", "pageNum"},
      // A form field named pageNo is no link.
      {"<input name=\"pageNo\" value=\"1\">", "pageNum"},
      {"", "pageNum"},
  };
  for (const Case& c : cases) EXPECT_EQ(pageParameterOf(c.page), c.parameter) << c.page;
}

}  // namespace
}  // namespace shopmover
