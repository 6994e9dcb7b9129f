/*
 * End-to-end tests of shopmover-cli against a simulated shop server. Each test prepares a run home
 * whose services.ini points at the simulator, plus an options file and an item list of the
 * simulator's catalogue. It then runs the program to its end with runCli and checks the exit code,
 * the summary on standard output, the log lines on standard error, and the files written. The
 * cases show three exit codes: 0 for a finished run, 1 for a result that could not be written or
 * an empty collection, and 2 for start-up, usage or recognition failures.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "cliRun.h"
#include "collect/presetKeys.h"
#include "itemlist/listFile.h"
#include "platform/atomicFile.h"
#include "platform/codePage.h"
#include "simRun.h"
#include "tests/support/strictCsv.h"
#include "tests/support/testFolder.h"
#include "text/gbkText.h"

namespace shopmover::e2e {
namespace {

namespace fs = std::filesystem;

class CliTest : public ::testing::Test {
 protected:
  // The options file turns description picture download on with policy 3. The list holds every
  // catalogue item, so each test starts from a run that would collect the whole catalogue.
  void SetUp() override {
    home_ = folder_.path() / "run";
    fs::create_directories(home_ / "options");
    ASSERT_TRUE(writeFileAtomically(home_ / "options" / "services.ini", sim_.servicesIni(2)));
    ASSERT_TRUE(writeFileAtomically(home_ / "options" / "options.ini",
                                    "[DL_PIC]\r\ndownload=" + gbk("真") + "\r\nfall=3\r\n"));
    std::vector<ItemListRow> rows;
    for (const sim::SimItem& item : sim_.catalogue().items) {
      rows.push_back({item.title, item.price, sim_.itemPageAddress(item.id), item.id});
    }
    ASSERT_TRUE(writeListFile(list_, rows));
  }

  std::vector<std::string> collectArguments(const fs::path& list, const fs::path& package) const {
    return {"collect", "--list", list.string(), "--out", package.string()};
  }

  TestFolder folder_;
  // The catalogue has six items, which the summary counts below rely on.
  sim::SimServer sim_{{.itemCount = 6}};
  fs::path home_;
  fs::path list_ = folder_.path() / "list.txt";
};

TEST_F(CliTest, CollectWritesThePackageAndSummarisesTheRun) {
  const fs::path package = folder_.path() / "out" / "shop.csv";
  const CliResult result = runCli(home_, collectArguments(list_, package));
  // The summary lines end in LF because runCli turns CR LF into LF on Windows.
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.out.find("下载总数： 6\n成功下载： 6\n下载失败： 0\n"), std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find(package.string()), std::string::npos);
  // Log lines reach the terminal in UTF-8.
  EXPECT_NE(result.err.find("  开始下载 第：1/6 个宝贝:"), std::string::npos);
  EXPECT_NE(result.err.find(" 文件写成功！\n"), std::string::npos);
  // The package has one row per item. Its pictures go in a folder beside it, named after the
  // package without the extension.
  EXPECT_EQ(packageRows(package).size(), 6u);
  EXPECT_TRUE(fs::is_directory(folder_.path() / "out" / "shop"));
}

TEST_F(CliTest, SummaryCountsTheDescriptionPicturesThatFailed) {
  // Empty pictures and error pages in the descriptions cannot be stored.
  int lost = 0;
  // The expected count comes from the catalogue: each pair of an item and an empty or error-page
  // picture that its description refers to counts once.
  for (const sim::SimItem& item : sim_.catalogue().items) {
    for (const auto& [path, picture] : sim_.catalogue().pictures) {
      if ((picture.kind == sim::PictureKind::empty ||
           picture.kind == sim::PictureKind::htmlError) &&
          containsText(item.desc, sim_.baseUrl() + path)) {
        ++lost;
      }
    }
  }
  // The catalogue must hold at least one such picture, or a zero count would pass the test without
  // proving anything.
  ASSERT_GT(lost, 0);
  const CliResult result = runCli(home_, collectArguments(list_, folder_.path() / "shop.csv"));
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.out.find("\n描述图片失败： " + std::to_string(lost) + "\n"), std::string::npos)
      << result.out;
}

TEST_F(CliTest, CollectOverAnOldPackageRemovesItsOldPicturesOnceReplaced) {
  const fs::path package = folder_.path() / "shop.csv";
  const fs::path pictures = folder_.path() / "shop";
  fs::create_directories(pictures);
  ASSERT_TRUE(writeFileAtomically(package, "old package"));
  // An old picture with a sixteen-hex-digit .tbi name is removed once the new package replaces the
  // old one. A file of any other name in the folder stays.
  ASSERT_TRUE(writeFileAtomically(pictures / "0123456789abcdef.tbi", "old picture"));
  ASSERT_TRUE(writeFileAtomically(pictures / "notes.txt", "the seller's own"));
  const CliResult result = runCli(home_, collectArguments(list_, package));
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(packageRows(package).size(), 6u);
  EXPECT_FALSE(fs::exists(pictures / "0123456789abcdef.tbi"));
  EXPECT_TRUE(fs::exists(pictures / "notes.txt"));
}

TEST_F(CliTest, CollectTakesTheLayoutFromTheOptionsFile) {
  // This options file holds only a layout, so picture download and the policy fall back to their
  // defaults.
  ASSERT_TRUE(writeFileAtomically(home_ / "options" / "options.ini", "[SAVE]\r\ntype=67\r\n"));
  const fs::path package = folder_.path() / "shop.csv";
  const CliResult result = runCli(home_, collectArguments(list_, package));
  EXPECT_EQ(result.exitCode, 0) << result.err;
  const auto records = readUtf16TabStrictly(package);
  ASSERT_TRUE(records.has_value());
  // The 67 layout is read as UTF-16 separated by tabs: three heading rows plus one row per item,
  // each item row with 67 fields.
  ASSERT_EQ(records->size(), 3u + 6u);
  for (size_t row = 1; row < records->size(); ++row) EXPECT_EQ((*records)[row].size(), 67u);
}

TEST_F(CliTest, PackagePathThatCannotBeWrittenIsRefusedAtStartAsAResultNotWritten) {
  // A file stands where a folder of the package path should be. The run must stop with exit code 1
  // before any gateway request and without the completion text.
  ASSERT_TRUE(writeFileAtomically(folder_.path() / "occupied", "a file, not a folder"));
  const fs::path package = folder_.path() / "occupied" / "shop.csv";
  const CliResult result = runCli(home_, collectArguments(list_, package));
  EXPECT_EQ(result.exitCode, 1) << result.err;
  EXPECT_NE(result.err.find("无法写入数据包：" + (folder_.path() / "occupied").string() +
                            "（路径中有一段是文件，不是文件夹）"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(result.out.find("复制已经完成"), std::string::npos) << result.out;
  EXPECT_TRUE(gatewayRequests(sim_).empty());
}

TEST_F(CliTest, FailedItemsListIsCollectedAgainAsItIs) {
  // The first row names an item the simulator does not have, and the second is a real item. The
  // first run collects one item and writes the failed row to shop.failed.txt beside the package.
  std::vector<ItemListRow> rows{
      {gbk("已下架的宝贝"), "9.90", "http://item.test/item.htm?id=1", "1"}};
  const sim::SimItem& good = sim_.catalogue().items.front();
  rows.push_back({good.title, good.price, sim_.itemPageAddress(good.id), good.id});
  ASSERT_TRUE(writeListFile(list_, rows));
  const fs::path package = folder_.path() / "shop.csv";
  const CliResult first = runCli(home_, collectArguments(list_, package));
  EXPECT_EQ(first.exitCode, 0) << first.err;
  EXPECT_NE(first.out.find("下载失败： 1\n"), std::string::npos) << first.out;
  const fs::path failedList = folder_.path() / "shop.failed.txt";
  EXPECT_NE(first.out.find("采集失败的宝贝列表：" + failedList.string()), std::string::npos)
      << first.out;
  EXPECT_EQ(readListFile(failedList), std::vector<ItemListRow>{rows.front()});

  // Collecting from the failed list collects nothing, so no package is written and the exit code
  // is 1. The failed list is written again with the same row.
  const CliResult again = runCli(home_, collectArguments(failedList, folder_.path() / "retry.csv"));
  // Nothing collected: no package, and the command says why.
  EXPECT_EQ(again.exitCode, 1) << again.err;
  EXPECT_NE(again.out.find("没有采集到任何宝贝：宝贝不存在或已下架：1"), std::string::npos)
      << again.out;
  EXPECT_FALSE(fs::exists(folder_.path() / "retry.csv"));
  EXPECT_NE(again.err.find("开始下载 第：1/1 个宝贝:已下架的宝贝"), std::string::npos) << again.err;
  EXPECT_EQ(readListFile(folder_.path() / "retry.failed.txt"),
            std::vector<ItemListRow>{rows.front()});
}

TEST_F(CliTest, StartUpFailuresExitWithTwo) {
  const std::vector<std::string> collect = collectArguments(list_, folder_.path() / "p.csv");
  std::vector<std::string> unknownOption = collect;
  unknownOption.push_back("--fast");
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string message;
  };
  // Each usage error prints the usage text and exits with 2, and so does a list that cannot be
  // read.
  const Case cases[] = {
      {"no command", {}, "用法："},
      {"unknown command", {"gather"}, "用法："},
      {"missing --out", {"collect", "--list", list_.string()}, "用法："},
      {"unknown option", unknownOption, "用法："},
      {"missing list", collectArguments("/nonexistent/list.txt", "x.csv"), "无法读取清单"},
  };
  for (const Case& c : cases) {
    const CliResult result = runCli(home_, c.arguments);
    EXPECT_EQ(result.exitCode, 2) << c.name;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << c.name << ": " << result.err;
  }

  // A configuration server that does not answer: the preset keys cannot load.
  ASSERT_TRUE(writeFileAtomically(home_ / "options" / "services.ini",
                                  "[services]\r\nconfig_server=http://127.0.0.1:1\r\n"
                                  "time_limit=2\r\n"));
  // With the configuration server not answering, standard error holds only the missing-keys
  // message, converted to UTF-8.
  const CliResult result = runCli(home_, collect);
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.err, gbkToUtf8(missingKeysMessage()) + "\n");
}

TEST_F(CliTest, CaFileThatCannotBeUsedStopsListAndCollectAtStart) {
  // A ca_file that cannot be used stops both commands at start with exit code 2. This happens
  // before any download and before either output file is created.
  ASSERT_TRUE(writeFileAtomically(home_ / "options" / "services.ini",
                                  sim_.servicesIni(2) + "ca_file=options/missing.pem\r\n"));
  const fs::path list = folder_.path() / "store.txt";
  const fs::path package = folder_.path() / "p.csv";
  const std::vector<std::string> commands[] = {
      {"list", "--mode", "store", sim_.storeAddress(), "--out", list.string()},
      collectArguments(list_, package),
  };
  for (const std::vector<std::string>& command : commands) {
    const CliResult result = runCli(home_, command);
    EXPECT_EQ(result.exitCode, 2) << command.front();
    EXPECT_NE(result.err.find("ca_file 指定的文件"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("请改正或删去这一行后再试"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("开始下载"), std::string::npos) << result.err;
  }
  EXPECT_FALSE(fs::exists(list));
  EXPECT_FALSE(fs::exists(package));
}

TEST_F(CliTest, WithoutKeysTheMessageNamesBothWaysOfProvidingThem) {
  // A [keys] section whose only line is refused: the configuration server,
  // which would have keys, is not asked.
  ASSERT_TRUE(writeFileAtomically(home_ / "options" / "services.ini",
                                  sim_.servicesIni(2) + "[keys]\r\nkey1=onlyakey\r\n"));
  const CliResult result = runCli(home_, collectArguments(list_, folder_.path() / "p.csv"));
  EXPECT_EQ(result.exitCode, 2);
  // The refused line is named, and the message gives both ways to provide keys: a
  // key1=APPKEY:SECRET line and config_server.
  EXPECT_NE(result.err.find("[keys] key1 "), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("预定信息 加载失败，请重新启动--\n"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("key1=APPKEY:SECRET"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("config_server"), std::string::npos) << result.err;
  // No request for /app3.xml reaches the simulator.
  for (const sim::ReceivedRequest& request : sim_.receivedRequests()) {
    EXPECT_NE(request.target, "/app3.xml");
  }
}

TEST_F(CliTest, CollectsWithTheSellersOwnKeysAndNoConfigurationServer) {
  // The configuration server points nowhere; the keys stand in services.ini,
  // the second one refused by the gateway so that the run rotates onto the
  // first (whose secret must never show).
  const sim::SimAppKey& key = sim_.catalogue().keys.front();
  std::string services = sim_.servicesIni(2);
  services =
      replaceAll(services, "config_server=" + sim_.baseUrl(), "config_server=http://127.0.0.1:1");
  services += "[keys]\r\nkey1=unknownkey:unknownsecret\r\nkey2=" + key.appKey + ":" +
              key.appSecret + "\r\n";
  // Only the two keys in [keys] are available. key1 is unknown to the gateway, so the run has to
  // move on to key2.
  ASSERT_TRUE(writeFileAtomically(home_ / "options" / "services.ini", services));
  const fs::path package = folder_.path() / "own" / "shop.csv";
  const CliResult result = runCli(home_, collectArguments(list_, package));
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.err.find("已从 options/services.ini 的 [keys] 载入 2 个应用密钥\n"),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.out.find("成功下载： 6\n"), std::string::npos) << result.out;
  // The secret must appear in neither output stream nor in the package.
  EXPECT_EQ(result.err.find(key.appSecret), std::string::npos);
  EXPECT_EQ(result.out.find(key.appSecret), std::string::npos);
  std::string packageBytes;
  ASSERT_TRUE(readWholeFile(package, packageBytes));
  EXPECT_EQ(packageBytes.find(key.appSecret), std::string::npos);
}

TEST_F(CliTest, KeysFromTheConfigurationServerAreCountedInTheLog) {
  const CliResult result =
      runCli(home_, collectArguments(list_, folder_.path() / "server" / "shop.csv"));
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // The count in the log must match the number of keys the simulator's catalogue holds.
  EXPECT_NE(result.err.find("已从配置服务器载入 " + std::to_string(sim_.catalogue().keys.size()) +
                            " 个应用密钥\n"),
            std::string::npos)
      << result.err;
}

TEST_F(CliTest, HelpAndVersionAnswerOnStandardOutputAndExitWithZero) {
  // Every form of help, whether for the whole program or for one command, prints the usage on
  // standard output and nothing on standard error. --version prints the program name and the
  // build's version string.
  const std::vector<std::string> asks[] = {
      {"--help"}, {"-h"}, {"list", "--help"}, {"collect", "-h"}};
  for (const std::vector<std::string>& arguments : asks) {
    const std::string asked = ::testing::PrintToString(arguments);
    const CliResult result = runCli(home_, arguments);
    EXPECT_EQ(result.exitCode, 0) << asked;
    EXPECT_TRUE(result.out.starts_with("用法：shopmover-cli")) << asked << ": " << result.out;
    EXPECT_NE(result.out.find("退出码：0 完成"), std::string::npos) << asked;
    EXPECT_EQ(result.err, "") << asked;
  }
  const CliResult version = runCli(home_, {"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, std::string("shopmover-cli ") + SHOPMOVER_VERSION + "\n");
}

TEST_F(CliTest, ListWritesTheStoreAsAnItemListFile) {
  const fs::path list = folder_.path() / "store.txt";
  // A store listing finds all six items. The ids are compared as a set, so their order is not
  // checked here.
  const CliResult result =
      runCli(home_, {"list", "--mode", "store", sim_.storeAddress(), "--out", list.string()});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.err.find("共搜索到：6 个商品\n"), std::string::npos) << result.err;
  EXPECT_NE(result.out.find("宝贝数：6\n"), std::string::npos) << result.out;
  const auto rows = readListFile(list);
  ASSERT_TRUE(rows);
  std::set<std::string> ids;
  for (const ItemListRow& row : *rows) ids.insert(row.id);
  std::set<std::string> expected;
  for (const sim::SimItem& item : sim_.catalogue().items) expected.insert(item.id);
  EXPECT_EQ(ids, expected);
}

TEST_F(CliTest, ListMakesAMissingFolderAndExitsWithOneWhenItCannotWrite) {
  const sim::SimItem& item = sim_.catalogue().items.front();
  const fs::path list = folder_.path() / u8"新建" / u8"清单" / "items.txt";
  // The folders have non-ASCII names and do not exist yet. The path is passed as UTF-8 through
  // utf8Argument, and the program creates the folders.
  const CliResult made = runCli(home_, {"list", "--mode", "item", sim_.itemPageAddress(item.id),
                                        "--out", utf8Argument(list)});
  EXPECT_EQ(made.exitCode, 0) << made.err;
  EXPECT_EQ(readListFile(list).value_or(std::vector<ItemListRow>{}).size(), 1u);

  ASSERT_TRUE(writeFileAtomically(folder_.path() / "occupied", "a file, not a folder"));
  const fs::path blocked = folder_.path() / "occupied" / "items.txt";
  // A path below a plain file cannot be written, so the list command exits with 1 and names the
  // list path.
  const CliResult refused = runCli(
      home_, {"list", "--mode", "item", sim_.itemPageAddress(item.id), "--out", blocked.string()});
  EXPECT_EQ(refused.exitCode, 1) << refused.err;
  EXPECT_NE(refused.err.find("清单 " + blocked.string() + " 无法写入："), std::string::npos)
      << refused.err;
}

TEST_F(CliTest, ListAddsWhatItRecognisesAndExitsWithTwoForTheRest) {
  const fs::path list = folder_.path() / "items.txt";
  const sim::SimItem& item = sim_.catalogue().items.front();
  // itemPageAddress("1") names an item the simulator lacks, so that address is not recognised. The
  // recognised item is still written, and the exit code is 2.
  const CliResult result = runCli(home_, {"list", "--mode", "item", sim_.itemPageAddress("1"),
                                          sim_.itemPageAddress(item.id), "--out", list.string()});
  EXPECT_EQ(result.exitCode, 2) << result.err;
  EXPECT_NE(result.out.find("宝贝数：1\n"), std::string::npos) << result.out;
  EXPECT_NE(result.err.find("地址输入不正确，未识别到宝贝！\n"), std::string::npos) << result.err;
  const auto rows = readListFile(list);
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ((*rows)[0].id, item.id);
}

TEST_F(CliTest, ListOfStoresExitsWithTwoWhenOneIsNotAStore) {
  const fs::path list = folder_.path() / "stores.txt";
  // A shop.htm page on the item host is not a store address. The real store's six items are still
  // listed, and the exit code is 2.
  const CliResult result =
      runCli(home_, {"list", "--mode", "store", "http://" + sim_.itemHost() + "/shop.htm",
                     sim_.storeAddress(), "--out", list.string()});
  EXPECT_EQ(result.exitCode, 2) << result.err;
  EXPECT_NE(result.err.find("店铺地址输入不正确，未识别到宝贝！\n"), std::string::npos)
      << result.err;
  EXPECT_NE(result.out.find("宝贝数：6\n"), std::string::npos) << result.out;
}

// The ids of a list file's rows, in its order.
std::vector<std::string> listedIds(const fs::path& list) {
  std::vector<std::string> ids;
  const auto rows = readListFile(list);
  // A list that cannot be read fails the test and gives no ids.
  EXPECT_TRUE(rows) << list;
  if (rows) {
    for (const ItemListRow& row : *rows) ids.push_back(row.id);
  }
  return ids;
}

TEST_F(CliTest, ListReadsAStoreThatLoadsItsGridInTheStoresOrder) {
  // A separate simulator of 500 items whose grid loads in pages. services.ini is rewritten to
  // point at it, so the fixture's simulator goes unused in this test.
  const sim::SimServer store({.seed = 4, .itemCount = 500, .pageTemplate = 5});
  ASSERT_TRUE(writeFileAtomically(home_ / "options" / "services.ini", store.servicesIni(5)));
  const sim::SimCategory& category = store.catalogue().categories[2];
  struct Case {
    const char* mode;
    std::string address;
    std::vector<const sim::SimItem*> items;
  };
  std::vector<const sim::SimItem*> everyItem;
  for (const sim::SimItem& item : store.catalogue().items) everyItem.push_back(&item);
  const Case cases[] = {
      {"store", store.storeAddress(), everyItem},
      {"list", store.listAddress(5, category.id), store.catalogue().itemsInCategory(category.id)},
  };
  for (const Case& c : cases) {
    const fs::path list = folder_.path() / (std::string(c.mode) + ".txt");
    const CliResult result =
        runCli(home_, {"list", "--mode", c.mode, c.address, "--out", list.string()});
    EXPECT_EQ(result.exitCode, 0) << c.mode << ": " << result.err;
    EXPECT_NE(result.out.find("宝贝数：" + std::to_string(c.items.size()) + "\n"),
              std::string::npos)
        << c.mode << ": " << result.out;
    std::vector<std::string> expected;
    for (const sim::SimItem* item : c.items) expected.push_back(item->id);
    // Order is checked here: the store's ids must follow the catalogue's order, and the category's
    // ids must follow the order that category gives.
    EXPECT_EQ(listedIds(list), expected) << c.mode;
  }
}

TEST_F(CliTest, ListSaysOnceThatTheStoreAsksForALoginAndReadsNoFurtherPage) {
  // Here the store asks for a login after three pages. The login message must appear exactly once,
  // no page read failure may be reported, and only the 20 items read before the login are listed.
  const sim::SimServer store({.itemCount = 500,
                              .pageTemplate = 5,
                              .pageRefusal = sim::PageRefusal::unreachableLogin,
                              .pagesBeforeRefusal = 3});
  ASSERT_TRUE(writeFileAtomically(home_ / "options" / "services.ini", store.servicesIni(5)));
  const fs::path list = folder_.path() / "store.txt";
  const CliResult result =
      runCli(home_, {"list", "--mode", "store", store.storeAddress(), "--out", list.string()});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  const std::string login = "淘宝要求先登录，本页未读取：";
  const size_t firstLogin = result.err.find(login);
  EXPECT_NE(firstLogin, std::string::npos) << result.err;
  EXPECT_EQ(result.err.find(login, firstLogin + 1), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find("页面读取失败"), std::string::npos) << result.err;
  EXPECT_NE(result.out.find("宝贝数：20\n"), std::string::npos) << result.out;
  // Three pages served (the store page and the grid's first page twice),
  // then only the pages already under way when the login came.
  size_t gridPages = 0;
  for (const sim::ReceivedRequest& request : store.receivedRequests()) {
    gridPages += request.target.starts_with("/i/asynSearch.htm");
  }
  // The limit counts the grid's first page twice, plus the at most five pages already under way.
  EXPECT_LE(gridPages, 2u + 5u);
}

TEST_F(CliTest, ListOfAStoreThatDoesNotExistSaysSoAndExitsWithTwo) {
  // For a store that does not exist the exit code is 2 and no item is counted. The list file is
  // still written, with no rows.
  const sim::SimServer store({.pageTemplate = 5, .noShop = true});
  ASSERT_TRUE(writeFileAtomically(home_ / "options" / "services.ini", store.servicesIni(5)));
  const fs::path list = folder_.path() / "none.txt";
  const CliResult result =
      runCli(home_, {"list", "--mode", "store", store.storeAddress(), "--out", list.string()});
  EXPECT_EQ(result.exitCode, 2) << result.err;
  EXPECT_NE(result.err.find("店铺不存在：" + store.storeAddress() + "\n"), std::string::npos)
      << result.err;
  EXPECT_NE(result.out.find("宝贝数：0\n"), std::string::npos) << result.out;
  EXPECT_EQ(listedIds(list), std::vector<std::string>{});
}

TEST_F(CliTest, ListUsageErrorsExitWithTwo) {
  const std::string out = (folder_.path() / "l.txt").string();
  // These cases in turn have no address, an unknown mode, no --out, an unknown option, and no
  // --mode.
  const std::vector<std::string> cases[] = {
      {"list", "--mode", "store", "--out", out},
      {"list", "--mode", "shop", "x", "--out", out},
      {"list", "x", "--mode", "store"},
      {"list", "--mode", "store", "x", "--fast", "--out", out},
      {"list", "x", "--out", out},
  };
  for (const std::vector<std::string>& arguments : cases) {
    const CliResult result = runCli(home_, arguments);
    EXPECT_EQ(result.exitCode, 2) << ::testing::PrintToString(arguments);
    EXPECT_NE(result.err.find("用法："), std::string::npos) << ::testing::PrintToString(arguments);
  }
}

}  // namespace
}  // namespace shopmover::e2e
