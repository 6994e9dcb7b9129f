// Adding stores and categories whose pages load their item grid by address,
// and the marketplace's answers of today around them, against the simulated
// store and small fixture pages.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "net/requestWithTimeLimit.h"
#include "sim/SimServer.h"
#include "sources/addSource.h"
#include "tests/sources/FixturePages.h"
#include "tests/sources/RecordingHost.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

class GridCrawlTest : public ::testing::Test {
 protected:
  // Adds `address` and waits for the crawl; whether it was recognised.
  bool add(const sim::SimServer& server, const std::string& address, SourceMode mode) {
    // crawl(server) in the argument list makes the fixture's one crawl on first use. The crawl can
    // still be running when addSourceToList returns, so rows and messages are read only after
    // waitUntilDone.
    const bool recognised =
        addSourceToList(address, mode, servicesOf(server), host_, crawl(server));
    crawl(server).waitUntilDone();
    return recognised;
  }

  // Requests wait 5 s at most.
  static ServiceConfig servicesOf(const sim::SimServer& server) {
    return {.itemHost = server.itemHost(), .mallHost = server.mallHost(), .timeLimitSeconds = 5};
  }

  // Made once per test and then kept. Every later add reuses it, even one for another server,
  // along with the services of the first server it was made for.
  ListingCrawl& crawl(const sim::SimServer& server) {
    if (!crawl_) crawl_ = std::make_unique<ListingCrawl>(host_, servicesOf(server));
    return *crawl_;
  }

  // Counts the recorded messages that begin with `prefix`. Used where the text after a known start
  // varies, or where a line must appear exactly once.
  size_t messagesStartingWith(const std::string& prefix) const {
    const std::vector<std::string> messages = host_.messages();
    return static_cast<size_t>(std::ranges::count_if(
        messages, [&](const std::string& m) { return m.starts_with(prefix); }));
  }

  // Collects the list rows and the messages the crawl reports. It is shared by add and by crawl.
  RecordingHost host_;
  std::unique_ptr<ListingCrawl> crawl_;
};

// Ids in row order, so two lists compare by their ids and order rather than by every field.
std::vector<std::string> idsOf(const std::vector<ItemListRow>& rows) {
  std::vector<std::string> ids;
  for (const ItemListRow& row : rows) ids.push_back(row.id);
  return ids;
}

std::vector<std::string> idsOf(const std::vector<const sim::SimItem*>& items) {
  std::vector<std::string> ids;
  for (const sim::SimItem* item : items) ids.push_back(item->id);
  return ids;
}

// Pointers into the server's catalogue, valid while `server` lives. The catalogue's order is the
// store's order that every listing must keep.
std::vector<const sim::SimItem*> allItems(const sim::SimServer& server) {
  std::vector<const sim::SimItem*> items;
  for (const sim::SimItem& item : server.catalogue().items) items.push_back(&item);
  return items;
}

// The "pageNo" of every grid page the server was asked for, in arrival order.
std::vector<int> gridPagesAsked(const sim::SimServer& server) {
  std::vector<int> pages;
  for (const sim::ReceivedRequest& request : server.receivedRequests()) {
    if (!request.target.starts_with("/i/asynSearch.htm")) continue;
    // Takes the text between "&pageNo=" and the next "&". A page number is therefore read only
    // when another parameter follows it.
    pages.push_back(static_cast<int>(readNumber(textBetween(request.target, "&pageNo=", "&"))));
  }
  return pages;
}

// The completion line for `rows` rows, in the same GBK bytes as the recorded messages.
std::string finishLine(int rows) {
  return gbk("  宝贝下载完成 【共提取了：  ") + std::to_string(rows) + gbk("  个宝贝】\r\n");
}

TEST_F(GridCrawlTest, StoreAndCategoryAreListedWholeInTheStoresOrder) {
  sim::SimServer server({.seed = 9, .itemCount = 500, .pageTemplate = 5});
  ASSERT_TRUE(add(server, server.storeAddress(), SourceMode::store));
  const std::vector<ItemListRow> rows = host_.list.rows();
  EXPECT_EQ(idsOf(rows), idsOf(allItems(server)));
  for (size_t i = 0; i < rows.size(); ++i) {
    const sim::SimItem& item = server.catalogue().items[i];
    EXPECT_EQ(rows[i].title, item.title) << item.id;
    EXPECT_EQ(rows[i].price, item.price) << item.id;
    EXPECT_EQ(rows[i].link, "http://" + server.itemHost() + "/item.htm?id=" + item.id);
  }
  const std::vector<std::string> messages = host_.messages();
  ASSERT_GE(messages.size(), 2u);
  // The count line comes first, then the page range. 500 items over 25 pages is 20 rows a page.
  EXPECT_EQ(messages[0], gbk("  共搜索到：500 个商品\r\n"));
  EXPECT_EQ(messages[1], gbk("  宝贝页码从第 1 页到第  25  页下载，总页码数是 25 页！\r\n"));
  // Exactly one finish line, and it names all 500 rows.
  EXPECT_EQ(messagesStartingWith(finishLine(500)), 1u);
  // The first page once for the counts, then each page once.
  std::vector<int> pages = gridPagesAsked(server);
  // Sorted because pages arrive in no fixed order. The expected list is page 1 twice, then 2 to
  // 25: 26 grid requests in all.
  std::ranges::sort(pages);
  std::vector<int> expected{1};
  for (int page = 1; page <= 25; ++page) expected.push_back(page);
  EXPECT_EQ(pages, expected);
  // Every grid request keeps the store's search path and asks for a jsonp answer.
  for (const sim::ReceivedRequest& request : server.receivedRequests()) {
    if (request.target.starts_with("/i/asynSearch.htm")) {
      EXPECT_TRUE(containsText(request.target, "path=/search.htm&search=y&pageNo="))
          << request.target;
      EXPECT_TRUE(containsText(request.target, "&callback=jsonp")) << request.target;
    }
  }

  // Its category, added after it: every item is listed already.
  const sim::SimCategory& category = server.catalogue().categories.front();
  const std::vector<const sim::SimItem*> inCategory =
      server.catalogue().itemsInCategory(category.id);
  // A host and crawl of their own, so the rows checked are only those this category adds.
  RecordingHost categoryHost;
  const ServiceConfig services{
      .itemHost = server.itemHost(), .mallHost = server.mallHost(), .timeLimitSeconds = 5};
  ListingCrawl categoryCrawl(categoryHost, services);
  ASSERT_TRUE(addSourceToList(server.listAddress(5, category.id), SourceMode::list, services,
                              categoryHost, categoryCrawl));
  categoryCrawl.waitUntilDone();
  EXPECT_EQ(idsOf(categoryHost.list.rows()), idsOf(inCategory));
  // The grid address kept in the crawl's settings carries the category's page path and its id as
  // scid.
  EXPECT_TRUE(containsText(categoryCrawl.settings().gridAddress,
                           "path=/category-" + category.id + ".htm&search=y&scid=" + category.id));
}

TEST_F(GridCrawlTest, WithoutAPageCountTheNextLinksAreFollowedToTheLastPage) {
  // 95 items at 10 a page make ten pages, the last holding 5. The grid shows no total, so the end
  // is found by following the next links.
  sim::SimServer server(
      {.itemCount = 95, .pageTemplate = 5, .itemsPerPage = 10, .gridShowsPageCount = false});
  ASSERT_TRUE(add(server, server.storeAddress(), SourceMode::store));
  EXPECT_EQ(idsOf(host_.list.rows()), idsOf(allItems(server)));
  const std::vector<std::string> messages = host_.messages();
  ASSERT_GE(messages.size(), 3u);
  EXPECT_EQ(messages[1], gbk("  列表未显示总页数，沿“下一页”逐页下载（最多 1000 页）\r\n"));
  // One byte after the thread prefix is copied from the message itself, so the line matches
  // whichever thread read page 1. "/?" stands where the page total would be.
  EXPECT_EQ(messages[2], gbk("  线程：") + messages[2].substr(gbk("  线程：").size(), 1) +
                             gbk("  正在读取宝贝列表 第：  1 /? 页\r\n"));
  EXPECT_EQ(messagesStartingWith(finishLine(95)), 1u);
  // Pages past the last are asked for only while the last one is under way.
  const std::vector<int> pages = gridPagesAsked(server);
  // At most four pages past page 10 are asked for while page 10 is still under way. After that the
  // crawl settles on 10 as the page total.
  EXPECT_LE(std::ranges::max(pages), 10 + 4);
  EXPECT_EQ(crawl(server).settings().pageTotal, 10);
}

TEST_F(GridCrawlTest, PageThatFindsNothingEndsTheListing) {
  // 20 a page, empty from page 4. Only pages 1 to 3 give rows: 3 × 20 = 60 of the 200 items.
  sim::SimServer server(
      {.itemCount = 200, .pageTemplate = 5, .itemsPerPage = 20, .gridEmptyFromPage = 4});
  ASSERT_TRUE(add(server, server.storeAddress(), SourceMode::store));
  std::vector<const sim::SimItem*> firstThreePages = allItems(server);
  firstThreePages.resize(60);
  EXPECT_EQ(idsOf(host_.list.rows()), idsOf(firstThreePages));
  // Up to five pages past the empty page 4 may already be under way when it is read.
  EXPECT_LE(std::ranges::max(gridPagesAsked(server)), 4 + 5);
  EXPECT_EQ(messagesStartingWith(finishLine(60)), 1u);
}

TEST_F(GridCrawlTest, LoginRedirectAfterThreePagesGivesOneLineAndNoFurtherPage) {
  struct Case {
    int pageTemplate;
    size_t listingPagesServed;  // of the three pages served
  };
  // Template 5 serves the grid's first page as its only listing page, and template 1 serves pages
  // 1 and 2. That gives 20 and 40 rows.
  for (const Case& c : {Case{5, 1}, Case{1, 2}}) {
    SCOPED_TRACE(c.pageTemplate);
    sim::SimServer server({.itemCount = 500,
                           .pageTemplate = c.pageTemplate,
                           .pageRefusal = sim::PageRefusal::unreachableLogin,
                           .pagesBeforeRefusal = 3});
    RecordingHost host;
    const ServiceConfig services{
        .itemHost = server.itemHost(), .mallHost = server.mallHost(), .timeLimitSeconds = 5};
    ListingCrawl crawl(host, services);
    EXPECT_TRUE(addSourceToList(server.storeAddress(), SourceMode::store, services, host, crawl));
    crawl.waitUntilDone();

    std::vector<std::string> refusals;
    for (const std::string& message : host.messages()) {
      // Collects the login lines. No message may report a failed page read or the finish line,
      // because the refusal ends the crawl without completing it.
      if (message.starts_with(gbk("  淘宝要求先登录，本页未读取："))) refusals.push_back(message);
      EXPECT_FALSE(containsText(message, gbk("页面读取失败"))) << message;
      EXPECT_FALSE(message.starts_with(gbk("  宝贝下载完成")));
    }
    ASSERT_EQ(refusals.size(), 1u);
    // The refusal names the page it stopped at by the server's own address.
    EXPECT_TRUE(containsText(refusals[0], server.baseUrl())) << refusals[0];
    // Three pages served: the store page and the first listing page (the
    // grid's first page twice, for the counts and for its rows, or the
    // template pages 1 and 2); then only the pages already under way.
    size_t pagesAsked = 0;
    for (const sim::ReceivedRequest& request : server.receivedRequests()) {
      pagesAsked += request.target.starts_with("/i/") || request.target.starts_with("/search");
    }
    // At least the three served pages plus the refused one, and at most five beyond the three
    // served.
    EXPECT_GE(pagesAsked, 3u + 1u);
    EXPECT_LE(pagesAsked, 3u + 5u);
    // The rows of the pages served, in the store's order: the first page,
    // and for the templates whichever page of those under way came first.
    const std::vector<std::string> storeIds = idsOf(allItems(server));
    const std::vector<std::string> listed = idsOf(host.list.rows());
    // 20 rows for each listing page that was served.
    ASSERT_EQ(listed.size(), 20 * c.listingPagesServed);
    EXPECT_TRUE(std::equal(listed.begin(), listed.begin() + 20, storeIds.begin()));
    // The comparator looks up each id's place in the store, so the rows must keep the store's
    // order whichever page finished first.
    EXPECT_TRUE(std::ranges::is_sorted(listed, [&](const std::string& a, const std::string& b) {
      return std::ranges::find(storeIds, a) < std::ranges::find(storeIds, b);
    }));
  }
}

TEST_F(GridCrawlTest, LoginHostThatCannotBeReachedIsStillNamedAsALogin) {
  // Each of the three adds is refused at its first request. That makes three requests in all and
  // one login line each, and none of the adds is recognised.
  sim::SimServer server({.pageTemplate = 5, .pageRefusal = sim::PageRefusal::unreachableLogin});
  const sim::SimItem& item = server.catalogue().items.front();
  const std::string category = server.listAddress(5, server.catalogue().categories[1].id);
  EXPECT_FALSE(add(server, server.itemPageAddress(item.id), SourceMode::singleItem));
  EXPECT_FALSE(add(server, server.storeAddress(), SourceMode::store));
  EXPECT_FALSE(add(server, category, SourceMode::list));
  const std::string login = gbk("  淘宝要求先登录，本页未读取：");
  // The store is named by the search page it was asked for rather than by the address given. The
  // item and the category are named by their own addresses.
  EXPECT_EQ(host_.messages(),
            (std::vector<std::string>{login + server.itemPageAddress(item.id) + "\r\n",
                                      login + server.baseUrl() + "/search.htm?search=y\r\n",
                                      login + category + "\r\n"}));
  EXPECT_EQ(server.receivedRequests().size(), 3u);
}

TEST_F(GridCrawlTest, StoreThatDoesNotExistIsNamedAndAddsNothing) {
  // With noShop set, every add ends with one "store does not exist" line and is not recognised.
  // This holds for the store and for the category of either template.
  sim::SimServer server({.pageTemplate = 5, .noShop = true});
  const std::string category = server.catalogue().categories.front().id;
  const std::vector<std::pair<std::string, SourceMode>> adds = {
      {server.storeAddress(), SourceMode::store},
      {" " + server.listAddress(5, category), SourceMode::list},
      {server.listAddress(1, category), SourceMode::list},
  };
  std::vector<std::string> expected;
  for (const auto& [address, mode] : adds) {
    EXPECT_FALSE(add(server, address, mode)) << address;
    // trimBlanks is applied because the line names the second address without its leading blank.
    expected.push_back(gbk("  店铺不存在：") + std::string(trimBlanks(address)) + "\r\n");
  }
  EXPECT_EQ(host_.messages(), expected);
  EXPECT_EQ(host_.list.size(), 0u);
  // No grid page is asked for once the store is found missing.
  EXPECT_TRUE(gridPagesAsked(server).empty());
}

TEST_F(GridCrawlTest, StoreWhoseLinksPageWithPageNoIsReadByPageNo) {
  // Template 2 pages by pageNo. 100 items read as 5 pages of 20, each asked as
  // "/search.htm?&pageNo=N", and the crawl keeps "pageNo" as its page parameter.
  sim::SimServer server({.itemCount = 100, .pageTemplate = 2, .pagesWithPageNo = true});
  ASSERT_TRUE(add(server, server.storeAddress(), SourceMode::store));
  EXPECT_EQ(idsOf(host_.list.rows()), idsOf(allItems(server)));
  EXPECT_EQ(crawl(server).settings().pageParameter, "pageNo");
  size_t pagesByPageNo = 0;
  for (const sim::ReceivedRequest& request : server.receivedRequests()) {
    pagesByPageNo += request.target.starts_with("/search.htm?&pageNo=");
  }
  EXPECT_EQ(pagesByPageNo, 5u);
}

TEST_F(GridCrawlTest, AListingThatAlwaysLinksANextPageIsReadToAThousandPages) {
  // One item a page and a next link on every page. The crawl stops at its cap of 1000 pages: it
  // lists the first 1000 of the 1010 items and never asks for page 1001.
  sim::SimServer server(
      {.itemCount = 1010, .pageTemplate = 5, .itemsPerPage = 1, .gridShowsPageCount = false});
  ASSERT_TRUE(add(server, server.storeAddress(), SourceMode::store));
  std::vector<const sim::SimItem*> firstThousand = allItems(server);
  firstThousand.resize(1000);
  EXPECT_EQ(idsOf(host_.list.rows()), idsOf(firstThousand));
  EXPECT_EQ(std::ranges::max(gridPagesAsked(server)), 1000);
}

// A page that names its grid address and also shows a grid of one item
// with `pager`: served for the store page and every grid page alike.
std::string selfAnsweringPage(const std::string& pager) {
  return "<input id=\"J_ShopAsynSearchURL\" type=\"hidden\" value=\"/i/asynSearch.htm?wid=7\" />"
         "<p class=\"ui-page-s\">" +
         pager +
         "</p><div class=\"J_TItems\"><dl class=\"item\" data-id=\"77\">"
         "<a class=\"item-name\" href=\"//item.test/item.htm?id=77\">Cup</a></dl></div>";
}

TEST_F(GridCrawlTest, GridAnswersThatLeadNowhereNeverLoop) {
  struct Case {
    const char* shape;
    std::string page;
    size_t rows;
    size_t mostRequests;  // the store page, the first grid page for the counts, the crawl's
  };
  const std::string nextTo = "<a class=\"ui-page-s-next\" href=\"/search.htm?pageNo=";
  // Each page could send a crawl round forever. The store page that answers itself finds no item.
  // A next link back to page 1, or always to page 2, yields item 77 once. A count of 1/0 reads one
  // page.
  const Case cases[] = {
      {"the grid address answers the store page again",
       "<input id=\"J_ShopAsynSearchURL\" value=\"/i/asynSearch.htm?wid=7\" />", 0, 2},
      {"a next link to the page itself", selfAnsweringPage(nextTo + "1\">&gt;</a>"), 1, 3},
      {"a next link to page 2 on every page", selfAnsweringPage(nextTo + "2\">&gt;</a>"), 1,
       2 + 2 + 4},
      {"a count of 1/0 over an item", selfAnsweringPage("<b class=\"ui-page-s-len\">1/0</b>"), 1,
       3},
  };
  for (const Case& c : cases) {
    // FixturePages answers every request with c.page, so the grid address leads back to the same
    // bytes each time.
    FixturePages pages(c.page);
    RecordingHost host;
    const ServiceConfig services{
        .itemHost = "item.test", .mallHost = "mall.test", .timeLimitSeconds = 5};
    ListingCrawl crawl(host, services);
    // The add is recognised exactly when the case finds a row.
    EXPECT_EQ(addSourceToList("http://" + pages.host() + "/index.htm", SourceMode::store, services,
                              host, crawl),
              c.rows > 0)
        << c.shape;
    crawl.waitUntilDone();
    EXPECT_EQ(host.list.size(), c.rows) << c.shape;
    EXPECT_LE(pages.requested().size(), c.mostRequests) << c.shape;
    if (c.rows == 0) {
      // A store with no rows ends with the "no items recognised in this store" line.
      EXPECT_EQ(host.messages().back(), gbk("  该店铺未识别到宝贝！\r\n")) << c.shape;
    }
  }
}

}  // namespace
}  // namespace shopmover
