#include <gtest/gtest.h>

#include <algorithm>

#include "sources/addSource.h"
#include "tests/sources/FixturePages.h"
#include "tests/sources/RecordingHost.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

class AddSourceTest : public ::testing::Test {
 protected:
  // Adds and waits for any crawl the add started.
  void add(std::string_view address, SourceMode mode) {
    addSourceToList(address, mode, services_, host_, crawl_);
    crawl_.waitUntilDone();
  }

  std::vector<std::string> messages() const { return host_.messages(); }

  ServiceConfig services_{.itemHost = "item.test", .mallHost = "mall.test", .timeLimitSeconds = 5};
  RecordingHost host_;
  ListingCrawl crawl_{host_, services_};
};

const std::string kStoreMessage = gbk("  店铺地址输入不正确，未识别到宝贝！\r\n");
const std::string kNoStoreItemsMessage = gbk("  该店铺未识别到宝贝！\r\n");

TEST_F(AddSourceTest, AddressOfBlanksDoesNothingInEveryMode) {
  FixturePages pages("itemId:\"1\", <title>t</title>");
  for (SourceMode mode :
       {SourceMode::singleItem, SourceMode::store, SourceMode::list, SourceMode::none}) {
    add("   ", mode);
    add("", mode);
  }
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(host_.list.size(), 0u);
  EXPECT_TRUE(pages.requested().empty());
}

TEST_F(AddSourceTest, SingleItemPageBecomesOneRowAsTyped) {
  FixturePages pages("<html><TITLE>Shoes </title> var g = {itemId:\"123\", x:1}");
  const std::string address = "http://" + pages.host() + "/item.htm?id=123";
  add(address, SourceMode::singleItem);
  EXPECT_EQ(
      host_.list.rows(),
      (std::vector<ItemListRow>{{.title = "Shoes ", .price = "", .link = address, .id = "123"}}));
  EXPECT_TRUE(messages().empty());
  EXPECT_TRUE(host_.shownCounts().empty());  // a single item leaves the count as it was
}

TEST_F(AddSourceTest, SingleItemTitleHasItsReferencesDecodedOnce) {
  FixturePages pages(
      gbk("<title>H&amp;M&amp;amp;&#x540C;款&apos;&#99999999;</title> itemId:\"5\","));
  add("http://" + pages.host() + "/item.htm?id=5", SourceMode::singleItem);
  ASSERT_EQ(host_.list.size(), 1u);
  EXPECT_EQ(host_.list.row(0)->title, gbk("H&M&amp;同款'&#99999999;"));
}

TEST_F(AddSourceTest, SingleItemLosesTheSiteSuffixAndTakesThePriceItShows) {
  struct Case {
    const char* page;  // UTF-8
    const char* title;
    const char* price;
  } cases[] = {
      {"<title>红色杯子-淘宝网</title> itemId:\"1\", price:\"9.90\"", "红色杯子", "9.90"},
      {"<title>碗-tmall.com天猫</title> itemId:\"2\", price:\" 120 \"", "碗", "120"},
      {"<title>淘宝网-淘宝网</title> itemId:\"3\",", "淘宝网", ""},
      {"<title>杯-淘宝网 </title> itemId:\"4\", price:\"9.9-12\"", "杯-淘宝网 ", ""},
      {"<title>杯</title> itemId:\"5\", price:\"1.2.3\"", "杯", ""},
  };
  for (const Case& c : cases) {
    FixturePages pages(gbk(c.page));
    add("http://" + pages.host() + "/item.htm", SourceMode::singleItem);
    ASSERT_FALSE(host_.list.rows().empty()) << c.page;
    EXPECT_EQ(host_.list.rows().back().title, gbk(c.title)) << c.page;
    EXPECT_EQ(host_.list.rows().back().price, c.price) << c.page;
  }
}

TEST_F(AddSourceTest, SingleItemListedAlreadyIsSkippedAndSaidSo) {
  FixturePages pages("<title>Shoes</title> itemId:\"123\",");
  const std::string address = "http://" + pages.host() + "/item.htm?id=123";
  add(address, SourceMode::singleItem);
  EXPECT_TRUE(messages().empty());
  add(address + "&again", SourceMode::singleItem);
  EXPECT_EQ(
      host_.list.rows(),
      (std::vector<ItemListRow>{{.title = "Shoes", .price = "", .link = address, .id = "123"}}));
  EXPECT_EQ(messages(), std::vector<std::string>{gbk("  跳过重复宝贝：1 个\r\n")});
}

TEST_F(AddSourceTest, VerificationPageInsteadOfTheItemOrListingIsSaidSoAndNotRead) {
  // A verification that still carries an id and a title, a goods count and a pager.
  FixturePages pages(
      gbk("<title>Shoes</title> itemId:\"123\", 共搜索到<span>9</span>个符合条件的商品。"
          "<span class=\"page-info\">1/3</span> "
          "<script>url: \"/_____tmd_____/punish?x5secdata=1\"</script>"));
  const std::string item = "http://" + pages.host() + "/item.htm?id=123";
  const std::string list = "http://" + pages.host() + "/search.htm?search=y&scid=5&x=1";
  add(item, SourceMode::singleItem);
  add("http://" + pages.host() + "/index.htm", SourceMode::store);
  add(list, SourceMode::list);
  const auto refused = [](const std::string& address) {
    return gbk("  淘宝要求滑块验证，本页未读取：") + address + "\r\n";
  };
  EXPECT_EQ(messages(),
            (std::vector<std::string>{refused(item),
                                      refused("http://" + pages.host() + "/search.htm?search=y"),
                                      refused(list)}));
  EXPECT_EQ(host_.list.size(), 0u);
  // One fetch per add: no crawl started.
  EXPECT_EQ(pages.requested().size(), 3u);
}

TEST_F(AddSourceTest, SingleItemWithoutIdOrTitleIsNotRecognised) {
  const std::string notRecognised = gbk("  地址输入不正确，未识别到宝贝！\r\n");
  for (const char* page :
       {"itemId:\"123\", no title here", "<title>Shoes</title> itemId: 123",
        "itemId:\" \", <title>Shoes</title>", "itemId:\"1\", <title> </title>"}) {
    FixturePages pages(page);
    add("http://" + pages.host() + "/item.htm", SourceMode::singleItem);
  }
  // Nothing listens there: the page is unread, not a wrong address.
  add("http://127.0.0.1:1/item.htm", SourceMode::singleItem);
  std::vector<std::string> expected(4, notRecognised);
  expected.push_back(
      gbk("  页面读取失败（没有内容、超时或无法连接）：http://127.0.0.1:1/item.htm\r\n"));
  EXPECT_EQ(messages(), expected);
  EXPECT_EQ(host_.list.size(), 0u);
}

TEST_F(AddSourceTest, StoreAddressWithoutHostOrOnItemOrMallHostIsRefusedWithoutFetching) {
  FixturePages pages("anything");
  services_.mallHost = pages.host();
  services_.itemHost = "https://item.test";  // hosts compare without their schemes
  for (std::string address :
       {"http://" + pages.host(), "https://" + pages.host(),
        "http://" + pages.host() + "/index.htm", "https://" + pages.host() + "/index.htm",
        std::string("http://item.test/item.htm?id=1"),
        std::string("https://item.test/item.htm?spm=a1z10&id=1")}) {
    EXPECT_FALSE(addSourceToList(address, SourceMode::store, services_, host_, crawl_)) << address;
  }
  EXPECT_EQ(messages(), std::vector<std::string>(6, kStoreMessage));
  EXPECT_TRUE(pages.requested().empty());
}

TEST_F(AddSourceTest, ResultSaysWhetherTheAddressWasRecognised) {
  FixturePages item("itemId:\"1\", <title>t</title>");
  FixturePages store(
      gbk("共搜索到<span>1</span>个符合条件的商品。<span class=\"page-info\">1/1</span>"));
  FixturePages empty("<html></html>");
  struct Case {
    std::string address;
    SourceMode mode;
    bool recognised;
  };
  const Case cases[] = {
      {"  ", SourceMode::singleItem, false},
      {"http://" + item.host() + "/item.htm?id=1", SourceMode::singleItem, true},
      {"http://" + empty.host() + "/item.htm?id=1", SourceMode::singleItem, false},
      {"http://" + item.host() + "/x", SourceMode::none, false},
      {"http://" + store.host() + "/index.htm", SourceMode::store, true},
      {"http://" + empty.host() + "/index.htm", SourceMode::store, false},
      {"http://item.test/item.htm?id=1", SourceMode::store, false},
      {"http://" + store.host() + "/search.htm?a=1&scid=5&", SourceMode::list, true},
      {"http://" + store.host() + "/index.htm", SourceMode::list, false},
      {"http://" + empty.host() + "/category-9.htm", SourceMode::list, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(addSourceToList(c.address, c.mode, services_, host_, crawl_), c.recognised)
        << c.address;
    crawl_.waitUntilDone();
  }
}

TEST_F(AddSourceTest, ListAddressWithoutCategoryKeyIsRefusedWithoutFetching) {
  FixturePages pages("anything");
  add("http://" + pages.host() + "/search.htm?scid=&x=1", SourceMode::list);
  add("http://" + pages.host() + "/index.htm", SourceMode::list);
  EXPECT_EQ(messages(),
            std::vector<std::string>(2, gbk("  分类地址输入不正确，未识别到宝贝！\r\n")));
  EXPECT_TRUE(pages.requested().empty());
}

TEST_F(AddSourceTest, EmptyPageIsReportedAsUnreadNamingItsAddress) {
  FixturePages pages("");
  const std::string base = "http://" + pages.host();
  add(base + "/item.htm?id=1", SourceMode::singleItem);
  add(base + "/index.htm", SourceMode::store);
  add(base + "/list.htm?a=1&catId=7&b=2", SourceMode::list);
  const std::string unread = gbk("  页面读取失败（没有内容、超时或无法连接）：");
  EXPECT_EQ(messages(),
            (std::vector<std::string>{unread + base + "/item.htm?id=1\r\n",
                                      unread + base + "/search.htm?search=y\r\n",
                                      unread + base + "/list.htm?a=1&catId=7&b=2\r\n"}));
  EXPECT_EQ(host_.list.size(), 0u);
  EXPECT_EQ(pages.requested(), (std::vector<std::string>{"/item.htm?id=1", "/search.htm?search=y",
                                                         "/list.htm?a=1&catId=7&b=2"}));
}

TEST_F(AddSourceTest, PagerDecidesWhetherACrawlStarts) {
  struct Case {
    const char* pager;
    int pageTotal;  // 0: no crawl
  } cases[] = {
      {"<span class=\"page-info\">1/3</span>", 3},
      {"<B class=\"UI-page-s-len\">2/4</b>", 4},
      {"<span class=\"page-info\">1/2/5</span>", 5},
      {"<span class=\"page-info\"></span><b class=\"ui-page-s-len\">1/2</b>", 2},
      {"<span class=\"page-info\">0/0</span>", 0},
      {"<span class=\"page-info\">25</span>", 0},
      {"<span class=\"page-info\">1/x</span>", 0},
      {"no pager", 0},
  };
  for (const Case& c : cases) {
    FixturePages pages(gbk("共搜索到<span> 60 </span>个符合条件的商品。") + c.pager);
    RecordingHost host;
    ListingCrawl crawl(host, services_);
    addSourceToList("http://" + pages.host() + "/index.htm", SourceMode::store, services_, host,
                    crawl);
    crawl.waitUntilDone();
    const std::vector<std::string> logged = host.messages();
    ASSERT_GE(logged.size(), 2u) << c.pager;
    EXPECT_EQ(logged[0], gbk("  共搜索到：60 个商品\r\n"));
    if (c.pageTotal == 0) {
      EXPECT_EQ(logged, (std::vector<std::string>{logged[0], kNoStoreItemsMessage})) << c.pager;
      EXPECT_EQ(pages.requested().size(), 1u) << c.pager;
      continue;
    }
    const std::string total = std::to_string(c.pageTotal);
    EXPECT_EQ(logged[1], gbk("  宝贝页码从第 1 页到第  ") + total + gbk("  页下载，总页码数是 ") +
                             total + gbk(" 页！\r\n"));
    EXPECT_EQ(crawl.settings().pageTotal, c.pageTotal);
    EXPECT_EQ(crawl.settings().storeHost, pages.host());
    std::vector<std::string> requested = pages.requested();
    ASSERT_EQ(requested.size(), 1u + c.pageTotal) << c.pager;
    EXPECT_EQ(requested[0], "/search.htm?search=y");
    std::sort(requested.begin() + 1, requested.end());
    for (int page = 1; page <= c.pageTotal; ++page) {
      EXPECT_EQ(requested[page], "/search.htm?&pageNum=" + std::to_string(page));
    }
  }
}

TEST_F(AddSourceTest, ListWithoutPagesSaysCategoryAndStoreSaysStore) {
  FixturePages pages(gbk("共搜索到<span>0</span>个符合条件的商品。"));
  add("http://" + pages.host() + "/index.htm", SourceMode::store);
  add("http://" + pages.host() + "/list.htm?a=1&catId=7&b=2", SourceMode::list);
  const std::string count = gbk("  共搜索到：0 个商品\r\n");
  EXPECT_EQ(messages(), (std::vector<std::string>{count, kNoStoreItemsMessage, count,
                                                  gbk("  该分类未识别到宝贝！\r\n")}));
}

TEST_F(AddSourceTest, HugePageWithoutItemsEndsInTheNoItemsOutcome) {
  // 10 MB of anchors in no known layout, between the grid markers, on every page.
  std::string page = gbk("<span class=\"page-info\">1/1</span>排序");
  while (page.size() < 10'000'000) page += "<a title=\"x\" href=\"i.htm?id=1\" target=\"_blank\">";
  page += gbk("到第");
  FixturePages pages(page);
  add("http://" + pages.host() + "/item.htm", SourceMode::singleItem);
  add("http://" + pages.host() + "/index.htm", SourceMode::store);
  const std::vector<std::string> logged = messages();
  ASSERT_GE(logged.size(), 3u);
  EXPECT_EQ(logged[0], gbk("  地址输入不正确，未识别到宝贝！\r\n"));
  // No count on the page: no count line rather than one without its number.
  EXPECT_EQ(logged[1], gbk("  宝贝页码从第 1 页到第  1  页下载，总页码数是 1 页！\r\n"));
  EXPECT_EQ(logged.back(), gbk("  宝贝下载完成 【共提取了：  0  个宝贝】\r\n"));
  EXPECT_EQ(host_.list.size(), 0u);
}

}  // namespace
}  // namespace shopmover
