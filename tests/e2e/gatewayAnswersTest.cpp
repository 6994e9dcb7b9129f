// Runs against a gateway that limits calls, refuses keys, has lost items or
// is in trouble itself: each answer is taken for what it means.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <thread>

#include "cliRun.h"
#include "collect/CollectionRun.h"
#include "collect/journal/RunJournal.h"
#include "collect/package/PackageLocation.h"
#include "itemlist/listFile.h"
#include "net/curlGlobal.h"
#include "net/requestWithTimeLimit.h"
#include "platform/atomicFile.h"
#include "platform/codePage.h"
#include "platform/runDirectory.h"
#include "simRun.h"
#include "tests/support/testFolder.h"
#include "text/gbkText.h"

namespace shopmover::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class GatewayAnswersTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { initNetworking(); }

  void startSim(sim::SimOptions options) {
    sim_ = std::make_unique<sim::SimServer>(options);
    keys_ = loadPresetKeys(sim_->baseUrl());
  }

  std::string packagePath() const { return gbkFromPath(folder_.path() / "shop.csv"); }

  RunCompletion collect(RecordingHost& host,
                        std::chrono::nanoseconds gatewaySecond = kTestGatewaySecond) {
    CollectionRun run(host, keys_, servicesOf(*sim_), gatewaySecond);
    const RunStart start = run.startRun(run.planRun(packagePath()));
    EXPECT_TRUE(start.started) << gbkToUtf8(start.refusal);
    const std::optional<RunCompletion> completion = host.waitForEnd();
    EXPECT_TRUE(completion.has_value()) << "the run did not end";
    EXPECT_FALSE(run.running());
    return completion.value_or(RunCompletion{});
  }

  // How many gateway requests each key made, by the key's place in the list.
  std::map<size_t, int> requestsPerKey() const {
    std::map<size_t, int> requests;
    for (const sim::ReceivedRequest& request : gatewayRequests(*sim_)) {
      const std::string key = queryValue(request.target, "app_key");
      for (size_t place = 0; place < keys_.size(); ++place) {
        if (keys_[place].appKey == key) ++requests[place];
      }
    }
    return requests;
  }

  void expectNoKeyNamed(const std::vector<std::string>& lines) const {
    for (const std::string& line : lines) {
      for (const AppKeyPair& key : keys_) {
        EXPECT_FALSE(containsText(line, key.appKey)) << gbkToUtf8(line);
        EXPECT_FALSE(containsText(line, key.appSecret)) << gbkToUtf8(line);
      }
    }
  }

  TestFolder folder_;
  std::unique_ptr<sim::SimServer> sim_;
  AppKeyList keys_;
};

TEST_F(GatewayAnswersTest, CallLimitsAreWaitedOutWithOneLinePerBanAndFailNoItem) {
  // Four calls per key in each of the gateway's seconds, which last 200 ms
  // here, for the simulator and the run alike.
  startSim({.itemCount = 40, .keyCount = 2, .callLimit = 4, .gatewaySecondMs = 200});
  RecordingHost host(storeItems(*sim_, 40), Settings{});
  const RunCompletion completion = collect(host, 200ms);

  EXPECT_EQ(completion.succeeded, 40);
  EXPECT_EQ(completion.failed, 0);
  EXPECT_TRUE(completion.packageWritten);
  const std::vector<std::string> lines = host.lines();
  EXPECT_GT(sim_->callLimitBans(), 0);
  EXPECT_EQ(countLines(lines, "调用次数超限（App Call Limited），暂停使用 1 秒\r\n"),
            sim_->callLimitBans());
  EXPECT_EQ(
      countLines(lines, "  第1组App调用次数超限") + countLines(lines, "  第2组App调用次数超限"),
      sim_->callLimitBans());
  EXPECT_EQ(countLines(lines, "采集失败"), 0);
  expectNoKeyNamed(lines);
  EXPECT_EQ(packageRows(packagePath()).size(), 40u);
}

TEST_F(GatewayAnswersTest, GoneItemsFailAtOnceWithoutAskingAnotherKey) {
  startSim({.itemCount = 30, .goneShare = 0.1});
  RecordingHost host(storeItems(*sim_, 30), Settings{});
  const RunCompletion completion = collect(host);

  std::set<std::string> gone;
  for (const sim::SimItem& item : sim_->catalogue().items) {
    if (sim_->answersGone(item.id)) gone.insert(item.id);
    // Every item was asked for once: a gone one by no other key.
    EXPECT_EQ(sim_->gatewayCallsFor(item.id), 1) << item.id;
  }
  ASSERT_EQ(gone.size(), 3u);
  EXPECT_EQ(completion.failed, 3);
  EXPECT_EQ(completion.succeeded, 27);
  EXPECT_EQ(countLines(host.lines(), "原因：宝贝不存在或已下架\r\n"), 3);
  for (const std::string& id : gone) {
    EXPECT_EQ(countLines(host.lines(), "个宝贝 采集失败！ID：" + id + " 标题："), 1) << id;
  }
  EXPECT_EQ(countLines(host.lines(), "正在尝试下一组App"), 0);
  const auto failed = readListFile(folder_.path() / "shop.failed.txt");
  ASSERT_TRUE(failed.has_value());
  std::set<std::string> listed;
  for (const ItemListRow& row : *failed) listed.insert(row.id);
  EXPECT_EQ(listed, gone);
}

TEST_F(GatewayAnswersTest, ARefusedKeyLeavesTheRunWithOneLineAndTheItemsGoOn) {
  struct Case {
    sim::KeyRefusal refusal;
    std::string msg;
  };
  for (const Case& c : {Case{sim::KeyRefusal::unknownKey, "Invalid app Key"},
                        Case{sim::KeyRefusal::apiPackageLimit, "Insufficient isv permissions"}}) {
    SCOPED_TRACE(c.msg);
    // The accepted key first, then the two refused ones.
    startSim({.itemCount = 12, .keyCount = 1, .refusedKeyCount = 2, .refusedKeyAnswer = c.refusal});
    RecordingHost host(storeItems(*sim_, 12), Settings{});
    const RunCompletion completion = collect(host);

    EXPECT_EQ(completion.succeeded, 12);
    for (const std::string place : {"2", "3"}) {
      EXPECT_EQ(countLines(host.lines(), "  第" + place + "组App被淘宝接口拒绝（" + c.msg +
                                             "），本次采集不再使用\r\n"),
                1);
    }
    EXPECT_EQ(countLines(host.lines(), "被淘宝接口拒绝"), 2);
    // A refused key is not asked again once one worker met the refusal; only
    // the workers that asked with it meanwhile met it too.
    const std::map<size_t, int> requests = requestsPerKey();
    for (size_t refused : {1u, 2u}) {
      EXPECT_GE(requests.count(refused) ? requests.at(refused) : 0, 1);
      EXPECT_LE(requests.count(refused) ? requests.at(refused) : 0, CollectionRun::kWorkers);
    }
  }
}

TEST_F(GatewayAnswersTest, WhenNoKeyIsAcceptedTheRunStopsAndKeepsItsJournal) {
  startSim({.itemCount = 8,
            .keyCount = 0,
            .refusedKeyCount = 2,
            .refusedKeyAnswer = sim::KeyRefusal::apiPackageLimit});
  RecordingHost host(storeItems(*sim_, 8), Settings{});
  const RunCompletion completion = collect(host);

  EXPECT_EQ(completion.halt, RunHalt::noKeyAccepted);
  EXPECT_FALSE(completion.packageWritten);
  EXPECT_EQ(completion.writeError,
            gbk("没有一组App被淘宝接口接受（Insufficient isv permissions）"));
  EXPECT_EQ(completion.rowsKeptAt, packagePath() + ".journal");
  // Each key was asked until one worker met its refusal.
  for (const auto& [key, requests] : requestsPerKey()) {
    EXPECT_GE(requests, 1) << key;
    EXPECT_LE(requests, CollectionRun::kWorkers) << key;
  }
  const std::vector<std::string> lines = host.lines();
  EXPECT_EQ(countLines(lines, "  采集已停止：完成了 0/8 个宝贝，数据包没有写入\r\n"), 1);
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(containsText(lines.back(), gbk("  没有一组App被淘宝接口接受（Insufficient isv "
                                             "permissions），采集已停止，采集记录已保留：") +
                                             packagePath() + ".journal"))
      << gbkToUtf8(lines.back());
  EXPECT_TRUE(fs::exists(pathFromGbk(packagePath() + ".journal")));
  EXPECT_FALSE(fs::exists(pathFromGbk(packagePath())));
  EXPECT_FALSE(fs::exists(pathFromGbk(packagePath()).replace_extension()))
      << "no empty picture folder";
  expectNoKeyNamed(lines);
}

TEST_F(GatewayAnswersTest, GatewayTroubleIsAskedAgainWithTheSameKeyThenNamed) {
  startSim({.itemCount = 8, .troubleShare = 1.0});
  RecordingHost host(storeItems(*sim_, 2), Settings{});
  const RunCompletion completion = collect(host);

  EXPECT_EQ(completion.failed, 2);
  EXPECT_EQ(
      countLines(host.lines(),
                 "原因：淘宝接口出错（错误码 520，Remote service error，远程服务调用超时）\r\n"),
      2);
  std::map<std::string, std::set<std::string>> keysPerItem;
  std::map<std::string, int> requestsPerItem;
  for (const sim::ReceivedRequest& request : gatewayRequests(*sim_)) {
    const std::string item = queryValue(request.target, "num_iid");
    keysPerItem[item].insert(queryValue(request.target, "app_key"));
    ++requestsPerItem[item];
  }
  ASSERT_EQ(requestsPerItem.size(), 2u);
  for (const auto& [item, requests] : requestsPerItem) {
    EXPECT_EQ(requests, 4) << item;
    EXPECT_EQ(keysPerItem[item].size(), 1u) << item;
  }
}

TEST_F(GatewayAnswersTest, AStopWhileEveryKeyRestsEndsTheWorkersAtOnce) {
  // One call a second on the only key, and a run whose seconds last five
  // minutes: after the first item every worker waits on the key's rest.
  startSim({.itemCount = 12, .keyCount = 1, .callLimit = 1});
  RecordingHost host(storeItems(*sim_, 12), Settings{});
  const auto started = std::chrono::steady_clock::now();
  {
    CollectionRun run(host, keys_, servicesOf(*sim_), 300s);
    ASSERT_TRUE(run.startRun(run.planRun(packagePath())).started);
    for (int i = 0; i < 2000 && countLines(host.lines(), "调用次数超限") == 0; ++i) {
      std::this_thread::sleep_for(5ms);
    }
    ASSERT_EQ(countLines(host.lines(), "  第1组App调用次数超限（App Call Limited），暂停使用 1 秒"),
              1);
    EXPECT_TRUE(run.togglePause());
    EXPECT_FALSE(run.togglePause());
    run.stopRun();
    // Leaving the scope joins the workers.
  }
  // Far less than the five minutes the workers were to wait.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 60s);
  EXPECT_EQ(host.finishedRuns(), 0);
  EXPECT_TRUE(host.lines().back().ends_with(gbk("/12 个宝贝，数据包没有写入\r\n")));
}

// The command line against a gateway whose keys are all banned for the rest
// of the day: the run stops with its journal and exits with its own code; the
// next day's run goes on with it.
TEST(GatewayAnswersCli, EveryKeyBannedForADayStopsTheRunAndResumeWritesTheWholePackage) {
  TestFolder folder;
  const fs::path home = folder.path() / "run";
  const fs::path package = folder.path() / "out" / "shop.csv";
  auto banned = std::make_unique<sim::SimServer>(sim::SimOptions{.itemCount = 12, .keyQuota = 2});
  const uint16_t port = banned->port();
  fs::create_directories(home / "options");
  ASSERT_TRUE(writeFileAtomically(home / "options" / "services.ini", banned->servicesIni(2)));
  std::vector<ItemListRow> rows;
  for (const sim::SimItem& item : banned->catalogue().items) {
    rows.push_back({item.title, item.price, banned->itemPageAddress(item.id), item.id});
  }
  ASSERT_TRUE(writeListFile(home / "list.txt", rows));
  const std::vector<std::string> arguments = {"collect", "--list", (home / "list.txt").string(),
                                              "--out", package.string()};

  const CliResult first = runCli(home, arguments);
  EXPECT_EQ(first.exitCode, 3) << first.err;
  EXPECT_NE(first.err.find("  每一组App的调用次数都已用完，采集已停止，"
                           "采集记录已保留：" +
                           package.string() + ".journal"),
            std::string::npos)
      << first.err;
  EXPECT_NE(first.err.find("--resume"), std::string::npos);
  EXPECT_NE(first.err.find("暂停使用 71968 秒"), std::string::npos) << first.err;
  EXPECT_NE(first.out.find("没有写入数据包：" + package.string()), std::string::npos) << first.out;
  EXPECT_FALSE(fs::exists(package));
  const fs::path journal =
      packageLocation(gbkFromPath(package), PackageFormat::assistant5).journal.path;
  const JournalReading reading = readJournal(journal);
  ASSERT_EQ(reading.state, JournalReading::State::read);
  // Three keys of two calls each served six items; those that were still
  // fetching their pictures when the run stopped are not recorded.
  const size_t done = reading.records.size();
  EXPECT_GE(done, 1u);
  EXPECT_LE(done, 6u);
  for (const ItemOutcome& outcome : reading.records) EXPECT_TRUE(outcome.succeeded);

  // The next day: the same marketplace at the same address, without the ban.
  banned.reset();
  sim::SimServer unbanned({.itemCount = 12, .port = port});
  const std::vector<std::string> resume = {
      "collect", "--list", (home / "list.txt").string(), "--out", package.string(), "--resume"};
  const CliResult resumed = runCli(home, resume);
  EXPECT_EQ(resumed.exitCode, 0) << resumed.err;
  EXPECT_NE(resumed.err.find("从采集记录取回 " + std::to_string(done) + " 个宝贝，还剩 " +
                             std::to_string(12 - done) + " 个待采集"),
            std::string::npos)
      << resumed.err;
  EXPECT_NE(resumed.out.find("下载总数： 12\n成功下载： 12\n下载失败： 0\n"), std::string::npos)
      << resumed.out;
  EXPECT_EQ(gatewayRequests(unbanned).size(), 12 - done);
  EXPECT_EQ(packageRows(package).size(), 12u);
  EXPECT_FALSE(fs::exists(journal));
}

}  // namespace
}  // namespace shopmover::e2e
