// The add flow and the listing crawl end to end against the simulated store.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "platform/codePage.h"
#include "sim/SimServer.h"
#include "sim/httpText.h"
#include "sources/addSource.h"
#include "tests/sources/RecordingHost.h"
#include "tests/support/onWindows.h"
#include "tests/support/testFolder.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

class ListingCrawlTest : public ::testing::Test {
 protected:
  // Requests wait 5 s at most unless a test asks for longer.
  static ServiceConfig servicesOf(const sim::SimServer& server, int timeLimitSeconds = 5) {
    return {.itemHost = server.itemHost(),
            .mallHost = server.mallHost(),
            .timeLimitSeconds = timeLimitSeconds};
  }
};

// Every item exactly once, with its title as the seller wrote it (the page's
// character references decoded) and its price as the listing shows it.
void expectEveryItemOnceAsServed(const std::vector<ItemListRow>& rows,
                                 const std::vector<const sim::SimItem*>& items,
                                 const std::string& itemHost) {
  std::map<std::string, ItemListRow> byId;
  for (const ItemListRow& row : rows) {
    EXPECT_TRUE(byId.emplace(row.id, row).second) << "listed twice: " << row.id;
  }
  ASSERT_EQ(rows.size(), items.size());
  for (const sim::SimItem* item : items) {
    const auto row = byId.find(item->id);
    ASSERT_NE(row, byId.end()) << "missing: " << item->id;
    EXPECT_EQ(row->second.title, item->title) << item->id;
    EXPECT_EQ(row->second.price, item->price) << item->id;
    EXPECT_EQ(row->second.link, "http://" + itemHost + "/item.htm?id=" + item->id);
  }
}

std::vector<const sim::SimItem*> allItems(const sim::SimServer& server) {
  std::vector<const sim::SimItem*> items;
  for (const sim::SimItem& item : server.catalogue().items) items.push_back(&item);
  return items;
}

size_t countOf(const std::vector<std::string>& messages, const std::string& message) {
  return static_cast<size_t>(std::ranges::count(messages, message));
}

size_t countStartingWith(const std::vector<std::string>& messages, const std::string& prefix) {
  return static_cast<size_t>(
      std::ranges::count_if(messages, [&](const std::string& m) { return m.starts_with(prefix); }));
}

// Addresses as a seller pastes them from the browser's address bar, against
// the marketplace over TLS.
TEST_F(ListingCrawlTest, HttpsAddressesAsPastedAddItemsOverTls) {
  if (kOnWindows) GTEST_SKIP() << kSchannelMatchesNamesOnly;
  sim::SimServer server({.seed = 5, .itemCount = 45, .tls = true});
  const TestFolder folder;
  const std::filesystem::path caFile = folder.path() / "ca.pem";
  std::ofstream(caFile) << server.caPem();
  const ServiceConfig services{.itemHost = "https://" + server.itemHost(),
                               .mallHost = "https://" + server.mallHost(),
                               .timeLimitSeconds = 5,
                               .caFile = caFile};
  const sim::SimItem& first = server.catalogue().items.front();
  struct Pasted {
    const char* what;
    std::string address;
    SourceMode mode;
    size_t rows;
  };
  const Pasted pasted[] = {
      {"store", server.storeAddress(), SourceMode::store, server.catalogue().items.size()},
      {"item, id after other query values",
       "https://" + server.itemHost() + "/item.htm?spm=a1z10.1-c.w4002&id=" + first.id,
       SourceMode::singleItem, 1},
      {"category", server.listAddress(1, first.categoryIds.front()), SourceMode::list, 0},
  };
  for (const Pasted& paste : pasted) {
    SCOPED_TRACE(paste.what);
    ASSERT_TRUE(paste.address.starts_with("https://")) << paste.address;
    RecordingHost host;
    ListingCrawl crawl(host, services);
    addSourceToList(paste.address, paste.mode, services, host, crawl);
    crawl.waitUntilDone();
    const std::vector<ItemListRow> rows = host.list.rows();
    if (paste.rows > 0) {
      EXPECT_EQ(rows.size(), paste.rows);
    } else {
      EXPECT_FALSE(rows.empty());
    }
    for (const ItemListRow& row : rows) EXPECT_TRUE(row.link.starts_with("https://")) << row.link;
  }
}

TEST_F(ListingCrawlTest, StoreOfEachTemplateListsEveryItemOnce) {
  for (int pageTemplate = 1; pageTemplate <= 4; ++pageTemplate) {
    SCOPED_TRACE(pageTemplate);
    sim::SimServer server({.seed = 7, .itemCount = 250, .pageTemplate = pageTemplate});
    RecordingHost host;
    ListingCrawl crawl(host, servicesOf(server));
    addSourceToList(server.storeAddress(), SourceMode::store, servicesOf(server), host, crawl);
    crawl.waitUntilDone();

    expectEveryItemOnceAsServed(host.list.rows(), allItems(server), server.itemHost());
    const std::vector<std::string> messages = host.messages();
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[0], gbk("  共搜索到：250 个商品\r\n"));
    EXPECT_EQ(messages[1], gbk("  宝贝页码从第 1 页到第  13  页下载，总页码数是 13 页！\r\n"));
    EXPECT_EQ(countStartingWith(messages, gbk("  线程：")), 26u);  // page and success lines
    EXPECT_GE(countOf(messages, gbk("  宝贝下载完成 【共提取了：  250  个宝贝】\r\n")), 1u);
    const std::vector<size_t> shown = host.shownCounts();
    EXPECT_EQ(shown.size(), 13u);
    EXPECT_EQ(std::ranges::max(shown), 250u);
  }
}

TEST_F(ListingCrawlTest, CategoryByEachAddressFormListsItsItems) {
  sim::SimServer server({.seed = 3, .itemCount = 250, .pageTemplate = 2, .itemsPerPage = 15});
  const sim::SimCategory& category = server.catalogue().categories.front();
  const std::vector<const sim::SimItem*> items = server.catalogue().itemsInCategory(category.id);
  ASSERT_GT(items.size(), 15u);  // more than one page
  struct Form {
    int form;  // scid, catId, whole address, category-N
    int listKind;
  } forms[] = {{1, 1}, {2, 2}, {3, 3}, {4, 2}};
  for (const Form& f : forms) {
    SCOPED_TRACE(f.form);
    RecordingHost host;
    ListingCrawl crawl(host, servicesOf(server));
    const std::string address = server.listAddress(f.form, category.id);
    addSourceToList(address, SourceMode::list, servicesOf(server), host, crawl);
    crawl.waitUntilDone();
    expectEveryItemOnceAsServed(host.list.rows(), items, server.itemHost());
    EXPECT_EQ(crawl.settings().listKind, f.listKind);
    EXPECT_EQ(crawl.settings().listKey, f.listKind == 3 ? address : category.id);
  }
}

TEST_F(ListingCrawlTest, PagesOfADroppingStoreAreReportedUnreadNeverAsWrongAddresses) {
  sim::SimServer server({.itemCount = 200, .itemsPerPage = 5, .dropShare = 0.3});
  RecordingHost host;
  ListingCrawl crawl(host, servicesOf(server));
  addSourceToList(server.storeAddress(), SourceMode::store, servicesOf(server), host, crawl);
  crawl.waitUntilDone();
  const std::string unread = gbk("  页面读取失败（没有内容、超时或无法连接）：");
  const std::vector<std::string> messages = host.messages();
  const size_t unreadPages = countStartingWith(messages, unread + server.baseUrl() + "/search.htm");
  EXPECT_GT(unreadPages, 0u);
  EXPECT_EQ(countStartingWith(messages, unread), unreadPages);
  for (const std::string& message : messages) {
    EXPECT_FALSE(containsText(message, gbk("地址输入不正确"))) << gbkToUtf8(message);
    EXPECT_FALSE(containsText(message, gbk("分类"))) << gbkToUtf8(message);
    EXPECT_NE(message, gbk("  共搜索到： 个商品\r\n"));
  }
  // Every page that was read reports its rows; every other one is named unread.
  const auto containing = [&messages](const std::string& part) {
    return static_cast<size_t>(std::ranges::count_if(
        messages, [&](const std::string& m) { return containsText(m, part); }));
  };
  const size_t pageLines = containing(gbk("  正在读取宝贝列表"));
  EXPECT_EQ(containing(gbk("读取成功，成功提取了")) + unreadPages,
            pageLines + (pageLines == 0 ? 1u : 0u));
}

TEST_F(ListingCrawlTest, EachAddSaysOnceWhatItAddedAndSkipped) {
  sim::SimServer server({.itemCount = 60, .itemsPerPage = 20});
  RecordingHost host;
  ListingCrawl crawl(host, servicesOf(server));
  const auto addStore = [&] {
    addSourceToList(server.storeAddress(), SourceMode::store, servicesOf(server), host, crawl);
    crawl.waitUntilDone();
  };
  const std::string first = gbk("  本次添加：60 个宝贝，跳过重复：0 个，列表共：60 个\r\n");
  const std::string again = gbk("  本次添加：0 个宝贝，跳过重复：60 个，列表共：60 个\r\n");
  addStore();
  std::vector<std::string> messages = host.messages();
  EXPECT_EQ(messages[messages.size() - 2], first);
  addStore();
  messages = host.messages();
  EXPECT_EQ(messages[messages.size() - 2], again);
  EXPECT_EQ(countOf(messages, first), 1u);
  EXPECT_EQ(countOf(messages, again), 1u);
  EXPECT_EQ(countStartingWith(messages, gbk("  本次添加：")), 2u);
}

TEST_F(ListingCrawlTest, ListingWithUnreadPagesEndsNamingThem) {
  bool listingEnded = false;
  // A seed whose drops spare the first page but not all the others.
  for (uint32_t seed = 1; seed <= 10 && !listingEnded; ++seed) {
    sim::SimServer server({.seed = seed, .itemCount = 200, .itemsPerPage = 5, .dropShare = 0.3});
    RecordingHost host;
    ListingCrawl crawl(host, servicesOf(server));
    addSourceToList(server.storeAddress(), SourceMode::store, servicesOf(server), host, crawl);
    crawl.waitUntilDone();
    const std::vector<std::string> messages = host.messages();
    if (countStartingWith(messages, gbk("  宝贝下载完成")) == 0) continue;
    listingEnded = true;
    const std::string unread = gbk("  页面读取失败（没有内容、超时或无法连接）：");
    std::vector<std::string> unreadPages;
    for (const std::string& message : messages) {
      if (message.starts_with(unread)) {
        unreadPages.push_back(textBetween(message, "pageNum=", "\r\n"));
      }
    }
    ASSERT_FALSE(unreadPages.empty());
    std::ranges::sort(unreadPages, {}, [](const std::string& page) { return std::stoi(page); });
    std::string named;
    for (const std::string& page : unreadPages) named += (named.empty() ? "" : gbk("、")) + page;
    EXPECT_EQ(messages.back(), gbk("  有 ") + std::to_string(unreadPages.size()) +
                                   gbk(" 页没有读到，列表可能不完整：第 ") + named +
                                   gbk(" 页\r\n"));
    EXPECT_TRUE(messages[messages.size() - 3].starts_with(gbk("  本次添加：")));
  }
  EXPECT_TRUE(listingEnded);
}

TEST_F(ListingCrawlTest, ThreePagesAreReadByThreeThreadsEachOnce) {
  sim::SimServer server({.itemCount = 60, .itemsPerPage = 20});
  RecordingHost host;
  ListingCrawl crawl(host, servicesOf(server));
  addSourceToList(server.storeAddress(), SourceMode::store, servicesOf(server), host, crawl);
  crawl.waitUntilDone();

  const std::vector<std::string> messages = host.messages();
  EXPECT_EQ(countStartingWith(messages, gbk("  线程：")), 6u);
  size_t pageLines = 0;
  for (int page = 1; page <= 3; ++page) {
    for (int thread = 1; thread <= 5; ++thread) {
      pageLines += countOf(messages, gbk("  线程：") + std::to_string(thread) +
                                         gbk("  正在读取宝贝列表 第：  ") + std::to_string(page) +
                                         gbk(" /3 页\r\n"));
    }
  }
  EXPECT_EQ(pageLines, 3u);
  const size_t finishLines = countStartingWith(messages, gbk("  宝贝下载完成"));
  EXPECT_GE(finishLines, 1u);
  EXPECT_LE(finishLines, 3u);

  std::multiset<std::string> listingPages;
  for (const sim::ReceivedRequest& request : server.receivedRequests()) {
    if (request.target.find("pageNum=") != std::string::npos) listingPages.insert(request.target);
  }
  EXPECT_EQ(listingPages,
            (std::multiset<std::string>{"/search.htm?&pageNum=1", "/search.htm?&pageNum=2",
                                        "/search.htm?&pageNum=3"}));
  EXPECT_EQ(host.list.size(), 60u);
}

TEST_F(ListingCrawlTest, OtherAddsDuringACrawlLeaveItsSettingsAlone) {
  sim::SimServer server({.itemCount = 250, .latencyMs = 40});
  RecordingHost host;
  ListingCrawl crawl(host, servicesOf(server));
  const ServiceConfig services = servicesOf(server);
  addSourceToList(server.storeAddress(), SourceMode::store, services, host, crawl);
  const CrawlSettings started = crawl.settings();

  const sim::SimItem& first = server.catalogue().items.front();
  addSourceToList(server.itemPageAddress(first.id), SourceMode::singleItem, services, host, crawl);
  addSourceToList(server.baseUrl() + "/search.htm?scid=5", SourceMode::list, services, host, crawl);
  addSourceToList("http://" + server.itemHost() + "/x", SourceMode::store, services, host, crawl);
  EXPECT_EQ(crawl.settings().storeHost, started.storeHost);
  EXPECT_EQ(crawl.settings().pageTotal, started.pageTotal);
  crawl.waitUntilDone();

  std::vector<ItemListRow> rows = host.list.rows();
  // The single item's row carries the item page's title and no price. The
  // first item is listed once: by the single add or by the crawl, whichever
  // came first.
  const ItemListRow singleRow{.title = first.title + gbk("-淘宝网"),
                              .price = "",
                              .link = server.itemPageAddress(first.id),
                              .id = first.id};
  const auto single = std::ranges::find(rows, singleRow);
  if (single != rows.end()) {
    *single = {.title = first.title,
               .price = first.price,
               .link = "http://" + server.itemHost() + "/item.htm?id=" + first.id,
               .id = first.id};
  }
  expectEveryItemOnceAsServed(rows, allItems(server), server.itemHost());
}

TEST_F(ListingCrawlTest, SecondListingAddDuringACrawlTakesOverTheRunningThreads) {
  sim::SimServer server({.itemCount = 250, .itemsPerPage = 10, .latencyMs = 60});
  const sim::SimCategory& category = server.catalogue().categories.front();
  const std::vector<const sim::SimItem*> inCategory =
      server.catalogue().itemsInCategory(category.id);
  RecordingHost host;
  ListingCrawl crawl(host, servicesOf(server));
  const ServiceConfig services = servicesOf(server);
  addSourceToList(server.storeAddress(), SourceMode::store, services, host, crawl);
  addSourceToList(server.listAddress(1, category.id), SourceMode::list, services, host, crawl);
  crawl.waitUntilDone();

  const CrawlSettings settings = crawl.settings();
  EXPECT_EQ(settings.listKind, 1);
  EXPECT_EQ(settings.listKey, category.id);
  EXPECT_EQ(settings.pagesClaimed, settings.pageTotal);

  // Every page of the category was read exactly once, whichever thread took it.
  std::multiset<std::string> categoryPages;
  for (const sim::ReceivedRequest& request : server.receivedRequests()) {
    if (request.target.find("&scid=" + category.id + "&viewType=grid&orderType") !=
        std::string::npos) {
      categoryPages.insert(request.target);
    }
  }
  EXPECT_EQ(categoryPages.size(), static_cast<size_t>(settings.pageTotal));
  EXPECT_EQ(std::set<std::string>(categoryPages.begin(), categoryPages.end()).size(),
            categoryPages.size());

  // The store's pages stopped where the category took over; its rows are
  // store items, and every category item is there.
  std::set<std::string> storeIds;
  for (const sim::SimItem& item : server.catalogue().items) storeIds.insert(item.id);
  std::set<std::string> listedIds;
  for (const ItemListRow& row : host.list.rows()) {
    EXPECT_TRUE(storeIds.contains(row.id)) << row.id;
    listedIds.insert(row.id);
  }
  for (const sim::SimItem* item : inCategory) EXPECT_TRUE(listedIds.contains(item->id));
  EXPECT_LT(host.list.size(), 250u + inCategory.size());
}

// The counts of the duplicate lines, in the order they were logged.
std::vector<size_t> skippedCounts(const std::vector<std::string>& messages) {
  const std::string prefix = gbk("  跳过重复宝贝：");
  std::vector<size_t> counts;
  for (const std::string& message : messages) {
    if (!message.starts_with(prefix)) continue;
    EXPECT_TRUE(message.ends_with(gbk(" 个\r\n"))) << message;
    counts.push_back(static_cast<size_t>(readNumber(message.substr(prefix.size()))));
  }
  return counts;
}

TEST_F(ListingCrawlTest, ItemsListedAlreadyAreSkippedByEveryKindOfAdd) {
  sim::SimServer server({.itemCount = 60, .itemsPerPage = 20});
  const ServiceConfig services = servicesOf(server);
  RecordingHost host;
  ListingCrawl crawl(host, servicesOf(server));
  const sim::SimItem& first = server.catalogue().items.front();

  // A single item first: its page in the crawl brings it again.
  addSourceToList(server.itemPageAddress(first.id), SourceMode::singleItem, services, host, crawl);
  addSourceToList(server.storeAddress(), SourceMode::store, services, host, crawl);
  crawl.waitUntilDone();
  EXPECT_EQ(host.list.size(), 60u);
  EXPECT_EQ(skippedCounts(host.messages()), std::vector<size_t>{1});

  // The store again, then one of its categories, then the single item again.
  const sim::SimCategory& category = server.catalogue().categories.front();
  addSourceToList(server.storeAddress(), SourceMode::store, services, host, crawl);
  crawl.waitUntilDone();
  addSourceToList(server.listAddress(1, category.id), SourceMode::list, services, host, crawl);
  crawl.waitUntilDone();
  addSourceToList(server.itemPageAddress(first.id), SourceMode::singleItem, services, host, crawl);

  const std::vector<ItemListRow> rows = host.list.rows();
  EXPECT_EQ(rows.size(), 60u);
  std::set<std::string> ids;
  for (const ItemListRow& row : rows) ids.insert(row.id);
  EXPECT_EQ(ids.size(), 60u);
  const std::vector<size_t> counts = skippedCounts(host.messages());
  const size_t inCategory = server.catalogue().itemsInCategory(category.id).size();
  // Only pages that skipped some log the line: one per page of the store's
  // second crawl, one per category page, one for the single item.
  size_t skipped = 0;
  for (size_t count : counts) skipped += count;
  EXPECT_EQ(skipped, 1 + 60 + inCategory + 1);
  EXPECT_EQ(counts.back(), 1u);
  // Counts logged and shown are the rows the list holds.
  EXPECT_EQ(std::ranges::max(host.shownCounts()), 60u);
  EXPECT_GE(countOf(host.messages(), gbk("  宝贝下载完成 【共提取了：  60  个宝贝】\r\n")), 1u);
}

TEST_F(ListingCrawlTest, LoginOrVerificationInsteadOfAPageIsSaidSoAndEndsTheListing) {
  struct Case {
    sim::PageRefusal refusal;
    std::string reason;
  };
  const Case cases[] = {{sim::PageRefusal::login, gbk("  淘宝要求先登录，本页未读取：")},
                        {sim::PageRefusal::verification, gbk("  淘宝要求滑块验证，本页未读取：")}};
  for (const Case& c : cases) {
    for (int pagesServed : {0, 1}) {
      SCOPED_TRACE(c.reason + " after " + std::to_string(pagesServed));
      sim::SimServer server(
          {.itemCount = 250, .pageRefusal = c.refusal, .pagesBeforeRefusal = pagesServed});
      RecordingHost host;
      ListingCrawl crawl(host, servicesOf(server));
      addSourceToList(server.storeAddress(), SourceMode::store, servicesOf(server), host, crawl);
      crawl.waitUntilDone();

      std::vector<std::string> pagesRead;
      for (const sim::ReceivedRequest& request : server.receivedRequests()) {
        if (request.target.starts_with("/search.htm")) pagesRead.push_back(request.target);
      }
      std::vector<std::string> refusals;
      for (const std::string& message : host.messages()) {
        if (message.starts_with(c.reason)) refusals.push_back(message);
      }
      EXPECT_EQ(host.list.size(), 0u);
      EXPECT_EQ(countStartingWith(host.messages(), gbk("  宝贝下载完成")), 0u);
      if (pagesServed == 0) {
        // The first page: no counts, no crawl.
        EXPECT_EQ(pagesRead, std::vector<std::string>{"/search.htm?search=y"});
        EXPECT_EQ(host.messages(), std::vector<std::string>{c.reason + server.baseUrl() +
                                                            "/search.htm?search=y\r\n"});
        continue;
      }
      // Of the 13 listing pages only those handed out before the first
      // refusal came back are read, each refused and said so.
      ASSERT_GE(pagesRead.size(), 2u);
      EXPECT_LE(pagesRead.size(), 1u + 5u);
      EXPECT_EQ(refusals.size(), pagesRead.size() - 1);
      for (size_t i = 1; i < pagesRead.size(); ++i) {
        EXPECT_EQ(countOf(refusals, c.reason + server.baseUrl() + pagesRead[i] + "\r\n"), 1u)
            << pagesRead[i];
      }
      EXPECT_EQ(countStartingWith(host.messages(), gbk("  线程：")), refusals.size());
    }
  }
}

TEST_F(ListingCrawlTest, LoginInsteadOfAnItemPageIsSaidSo) {
  sim::SimServer server({.pageRefusal = sim::PageRefusal::login});
  RecordingHost host;
  ListingCrawl crawl(host, servicesOf(server));
  const std::string address = server.itemPageAddress(server.catalogue().items.front().id);
  addSourceToList(address, SourceMode::singleItem, servicesOf(server), host, crawl);
  EXPECT_EQ(host.list.size(), 0u);
  EXPECT_EQ(host.messages(),
            std::vector<std::string>{gbk("  淘宝要求先登录，本页未读取：") + address + "\r\n"});
  const std::vector<sim::ReceivedRequest> requests = server.receivedRequests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].target, "/member/login.jhtml");
}

TEST_F(ListingCrawlTest, DestroyingACrawlAbandonsThePagesBeingFetched) {
  sim::SimServer server({.stallShare = 1, .stallMs = 60000});
  RecordingHost host;
  const auto started = std::chrono::steady_clock::now();
  {
    ListingCrawl crawl(host, servicesOf(server, 60));
    crawl.startListingCrawl(SourceMode::store, {.storeHost = server.storeHost()}, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the fetches are under way
  }
  // Far less than the stall or the time limit: nobody waited for a page.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
  EXPECT_EQ(host.list.size(), 0u);
  EXPECT_TRUE(host.messages().empty());
}

}  // namespace
}  // namespace shopmover
