#include <gtest/gtest.h>

#include <map>
#include <set>
#include <thread>

#include "collect/CollectionRun.h"
#include "net/curlGlobal.h"
#include "net/requestWithTimeLimit.h"
#include "platform/atomicFile.h"
#include "platform/codePage.h"
#include "platform/runDirectory.h"
#include "simRun.h"
#include "text/gbkText.h"

namespace shopmover::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class CollectionRunTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    initNetworking();
    setDefaultTimeLimitSeconds(2);
  }

  void startSim(sim::SimOptions options = {}) {
    sim_ = std::make_unique<sim::SimServer>(options);
    keys_ = loadPresetKeys(sim_->baseUrl());
  }

  std::string packagePath(const std::string& name = "shop.csv") const {
    return gbkFromPath(folder_.path() / name);
  }
  fs::path pictureFolder(const std::string& name = "shop") const { return folder_.path() / name; }

  // Runs the items to the end and returns the completion.
  RunCompletion collect(RecordingHost& host, const std::string& package) {
    CollectionRun run(host, keys_, servicesOf(*sim_));
    const RunStart start = run.startRun(package);
    EXPECT_TRUE(start.started) << gbkToUtf8(start.refusal);
    const std::optional<RunCompletion> completion = host.waitForEnd();
    EXPECT_TRUE(completion.has_value()) << "the run did not end";
    return completion.value_or(RunCompletion{});
  }

  static void waitForLines(const RecordingHost& host, size_t count) {
    for (int i = 0; i < 2000 && host.lines().size() < count; ++i) std::this_thread::sleep_for(5ms);
    ASSERT_GE(host.lines().size(), count);
  }

  TestFolder folder_;
  std::unique_ptr<sim::SimServer> sim_;
  AppKeyList keys_;
};

TEST_F(CollectionRunTest, EveryRowIsClaimedOnceAndThePackageHoldsEveryItem) {
  startSim({.itemCount = 12});
  RecordingHost host(storeItems(*sim_, 12), Settings{});
  const RunCompletion completion = collect(host, packagePath());

  EXPECT_EQ(completion.total, 12);
  EXPECT_EQ(completion.succeeded, 12);
  EXPECT_EQ(completion.failed, 0);
  EXPECT_TRUE(completion.packageWritten);
  const std::vector<std::string> lines = host.lines();
  std::map<std::string, int> lastRowOfWorker;
  for (int row = 1; row <= 12; ++row) {
    const std::string claim = "  开始下载 第：" + std::to_string(row) + "/12 个宝贝:";
    EXPECT_EQ(countLines(lines, claim), 1) << "row " << row;
    for (const std::string& line : lines) {
      if (containsText(line, gbk(claim))) {
        lastRowOfWorker[fieldBetween(line, gbk("线程："), " ")] =
            std::max(lastRowOfWorker[fieldBetween(line, gbk("线程："), " ")], row);
      }
    }
  }
  ASSERT_GE(lines.size(), 2u);
  // The final line quotes the last row of the worker that ended the run.
  const std::string& finalLine = lines[lines.size() - 2];
  EXPECT_TRUE(containsText(finalLine, gbk("个宝贝 下载完成！成功： 12 失败：0 正在写文件...\r\n")));
  const std::string worker = fieldBetween(finalLine, gbk(" 线程："), " ");
  EXPECT_TRUE(
      containsText(finalLine, gbk(" 第：") + std::to_string(lastRowOfWorker[worker]) + "/12 "))
      << "worker " << worker;
  EXPECT_TRUE(lines.back().ends_with(gbk(" 文件写成功！\r\n")));

  const auto rows = packageRows(pictureFolder().string() + ".csv");
  ASSERT_EQ(rows.size(), 12u);
  std::set<std::string> ids;
  size_t pictureCount = 0;
  for (const auto& row : rows) {
    ids.insert(row[kItemIdColumn]);
    for (const std::string& entry : splitText(row[kPicturesColumn], "|;")) {
      if (entry.empty()) continue;
      ++pictureCount;
      EXPECT_TRUE(fs::exists(pictureFolder() / (entry.substr(0, 32) + ".tbi"))) << entry;
    }
  }
  size_t expectedPictures = 0;
  std::set<std::string> expectedIds;
  for (const sim::SimItem& item : sim_->catalogue().items) {
    expectedIds.insert(item.id);
    expectedPictures += item.itemImages.size() + item.propImages.size();
  }
  EXPECT_EQ(ids, expectedIds);
  EXPECT_EQ(pictureCount, expectedPictures);

  // The application secrets appear nowhere: not in a line, the package or an address.
  std::string package;
  ASSERT_TRUE(readWholeFile(pictureFolder().string() + ".csv", package));
  for (const AppKeyPair& key : keys_) {
    for (const std::string& line : lines) EXPECT_FALSE(containsText(line, key.appSecret));
    EXPECT_FALSE(containsText(package, key.appSecret));
    for (const sim::ReceivedRequest& request : sim_->receivedRequests()) {
      EXPECT_FALSE(containsText(request.target, key.appSecret));
    }
  }
}

TEST_F(CollectionRunTest, RefusedKeysAreRotatedOnceThenTheBusyLineEndsTheItem) {
  struct Case {
    int refusedKeys;
    std::vector<int> keyOrder;  // positions in the key list of the requests made
  };
  for (const Case& c : {Case{3, {0, 1, 2, 0}}, Case{1, {0, 0}}}) {
    SCOPED_TRACE(c.refusedKeys);
    startSim({.itemCount = 8, .keyCount = 0, .refusedKeyCount = c.refusedKeys});
    ASSERT_EQ(keys_.size(), static_cast<size_t>(c.refusedKeys));
    RecordingHost host(storeItems(*sim_, 1), Settings{});
    const RunCompletion completion = collect(host, packagePath());

    std::vector<std::string> keysUsed;
    for (const sim::ReceivedRequest& request : gatewayRequests(*sim_)) {
      keysUsed.push_back(queryValue(request.target, "app_key"));
    }
    std::vector<std::string> expected;
    for (int position : c.keyOrder) expected.push_back(keys_[static_cast<size_t>(position)].appKey);
    EXPECT_EQ(keysUsed, expected);
    const std::vector<std::string> lines = host.lines();
    // Whichever worker claimed the one row wrote these lines.
    EXPECT_EQ(countLines(lines, "  通过当前App参数调用'淘宝官方接口'失败！正在尝试下一组App\r\n"),
              c.refusedKeys);
    EXPECT_EQ(countLines(lines,
                         " ####################淘宝接口忙,请点'暂停'按钮，"
                         "停五分钟后点'继续'按钮接着处理\r\n"),
              1);
    EXPECT_EQ(completion.succeeded, 0);
    EXPECT_EQ(completion.failed, 1);
  }
}

TEST_F(CollectionRunTest, KeyWithoutSecretCountsAsRefusedWithoutARequest) {
  startSim({.itemCount = 8, .keyCount = 1});
  const AppKeyPair good = keys_.front();
  keys_ = {{"", ""}, {good.appKey, ""}, good};
  RecordingHost host(storeItems(*sim_, 1), Settings{});
  const RunCompletion completion = collect(host, packagePath());

  EXPECT_EQ(gatewayRequests(*sim_).size(), 1u);
  EXPECT_EQ(countLines(host.lines(), "失败！正在尝试下一组App"), 2);
  EXPECT_EQ(countLines(host.lines(), "淘宝接口忙"), 0);
  EXPECT_EQ(completion.succeeded, 1);
}

TEST_F(CollectionRunTest, RepliesWithoutATitleCountAsFailed) {
  startSim({.itemCount = 8});
  std::vector<ListedItem> items = storeItems(*sim_, 2);
  items.insert(items.begin() + 1, ListedItem{gbk("已下架的宝贝"), "1"});  // unknown to the gateway
  RecordingHost host(items, Settings{});
  const RunCompletion completion = collect(host, packagePath());
  EXPECT_EQ(completion.total, 3);
  EXPECT_EQ(completion.succeeded, 2);
  EXPECT_EQ(completion.failed, 1);
  EXPECT_EQ(countLines(host.lines(), "成功： 2 失败：1 正在写文件..."), 1);
  EXPECT_EQ(packageRows(pictureFolder().string() + ".csv").size(), 2u);
}

TEST_F(CollectionRunTest, RepliesThatAreNotXmlPassAsGoodRepliesAndFail) {
  startSim({.itemCount = 8, .nonXmlShare = 1.0});
  RecordingHost host(storeItems(*sim_, 3), Settings{});
  const RunCompletion completion = collect(host, packagePath());
  EXPECT_EQ(completion.succeeded, 0);
  EXPECT_EQ(completion.failed, 3);
  EXPECT_EQ(countLines(host.lines(), "正在尝试下一组App"), 0);
  EXPECT_TRUE(completion.packageWritten);
  EXPECT_TRUE(packageRows(pictureFolder().string() + ".csv").empty());
}

TEST_F(CollectionRunTest, PauseHoldsEveryWorkerUntilContinue) {
  startSim({.itemCount = 12, .latencyMs = 20});
  RecordingHost host(storeItems(*sim_, 12), Settings{});
  CollectionRun run(host, keys_, servicesOf(*sim_));
  ASSERT_TRUE(run.startRun(packagePath()).started);
  waitForLines(host, 8);

  EXPECT_TRUE(run.togglePause());
  EXPECT_TRUE(run.paused());
  const size_t linesWhenPaused = host.lines().size();
  const int itemsDoneWhenPaused = run.itemsDone();
  std::this_thread::sleep_for(400ms);
  EXPECT_EQ(host.lines().size(), linesWhenPaused);
  EXPECT_EQ(run.itemsDone(), itemsDoneWhenPaused);
  EXPECT_EQ(host.finishedRuns(), 0);

  EXPECT_FALSE(run.togglePause());
  const std::optional<RunCompletion> completion = host.waitForEnd();
  ASSERT_TRUE(completion.has_value());
  EXPECT_EQ(completion->succeeded, 12);
  EXPECT_EQ(run.itemsDone(), 12);
}

TEST_F(CollectionRunTest, StopEndsTheRunAtOnceAndTheNextRunStartsClean) {
  startSim({.itemCount = 12, .latencyMs = 20});
  RecordingHost host(storeItems(*sim_, 12), Settings{});
  CollectionRun run(host, keys_, servicesOf(*sim_));
  ASSERT_TRUE(run.startRun(packagePath("first.csv")).started);
  waitForLines(host, 8);

  run.stopRun();
  EXPECT_FALSE(run.running());
  const size_t linesWhenStopped = host.lines().size();
  std::this_thread::sleep_for(400ms);
  EXPECT_EQ(host.lines().size(), linesWhenStopped);
  EXPECT_EQ(host.finishedRuns(), 0);
  EXPECT_FALSE(fs::exists(folder_.path() / "first.csv"));

  // A new run while the stopped workers may still be ending: it claims every
  // row itself, once.
  ASSERT_TRUE(run.startRun(packagePath("second.csv")).started);
  const std::optional<RunCompletion> completion = host.waitForEnd();
  ASSERT_TRUE(completion.has_value());
  EXPECT_EQ(completion->total, 12);
  EXPECT_EQ(completion->succeeded, 12);
  const std::vector<std::string> all = host.lines();
  const std::vector<std::string> secondRun(all.begin() + static_cast<long>(linesWhenStopped),
                                           all.end());
  for (int row = 1; row <= 12; ++row) {
    EXPECT_EQ(countLines(secondRun, "开始下载 第：" + std::to_string(row) + "/12 个宝贝:"), 1);
  }
  EXPECT_EQ(packageRows(folder_.path() / "second.csv").size(), 12u);
  EXPECT_FALSE(fs::exists(folder_.path() / "first.csv"));
}

TEST_F(CollectionRunTest, RunThatCannotProduceAPackageDoesNotStart) {
  startSim({.itemCount = 8});
  Settings badPercent;
  badPercent.adjustPrice = true;
  badPercent.pricePercent = "abc";
  badPercent.priceDecimals = "2";
  struct Case {
    const char* name;
    Settings settings;
    std::string path;
    std::vector<ListedItem> items;
    bool withMessage;
  };
  const Case cases[] = {
      {"empty list", Settings{}, packagePath(), {}, false},
      {"no package path", Settings{}, "", storeItems(*sim_, 1), true},
      {"no file name", Settings{}, gbkFromPath(folder_.path()) + "/noextension",
       storeItems(*sim_, 1), true},
      {"price percent not a number", badPercent, packagePath(), storeItems(*sim_, 1), true},
  };
  std::vector<Case> refused(std::begin(cases), std::end(cases));
  for (const std::string decimals : {"2.5", "-1", "3", "abc", ""}) {
    Settings badDecimals = badPercent;
    badDecimals.pricePercent = "120";
    badDecimals.priceDecimals = decimals;
    refused.push_back(
        {"decimals not 0, 1 or 2", badDecimals, packagePath(), storeItems(*sim_, 1), true});
  }
  for (const Case& c : refused) {
    RecordingHost host(c.items, c.settings);
    CollectionRun run(host, keys_, servicesOf(*sim_));
    const RunStart start = run.startRun(c.path);
    EXPECT_FALSE(start.started) << c.name;
    EXPECT_EQ(!start.refusal.empty(), c.withMessage) << c.name;
    EXPECT_FALSE(run.running()) << c.name;
  }
  EXPECT_TRUE(gatewayRequests(*sim_).empty());
  // Neither the package nor its picture folder was made.
  EXPECT_TRUE(fs::is_empty(folder_.path()));
}

TEST_F(CollectionRunTest, PackageThatCannotBeWrittenIsReported) {
  startSim({.itemCount = 8});
  // A folder stands where the package file would go; the journal beside it
  // can be written, so the run goes and only the package fails.
  fs::create_directories(folder_.path() / "shop.csv");
  const std::string unwritable = gbkFromPath(folder_.path() / "shop.csv");
  RecordingHost host(storeItems(*sim_, 2), Settings{});
  const RunCompletion completion = collect(host, unwritable);
  EXPECT_EQ(completion.succeeded, 2);
  EXPECT_FALSE(completion.packageWritten);
  EXPECT_FALSE(completion.writeError.empty());
  ASSERT_FALSE(host.lines().empty());
  EXPECT_TRUE(containsText(host.lines().back(), gbk(" 文件写入失败！") + unwritable + gbk("：")))
      << gbkToUtf8(host.lines().back());
  EXPECT_EQ(countLines(host.lines(), "文件写成功"), 0);
  // The journal stays, so that a later run can take the rows up and write again.
  EXPECT_EQ(readJournal(journalPath(unwritable)).records.size(), 2u);
}

}  // namespace
}  // namespace shopmover::e2e
