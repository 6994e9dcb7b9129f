/*
 * End-to-end tests that drive CollectionRun against a sim::SimServer standing in for both the
 * gateway and the picture store. A RecordingHost captures every log line and the final
 * RunCompletion. Each test starts a fresh sim with the options it needs, which reloads keys_. It
 * then plans and starts a run on a package path inside the per-test TestFolder and waits on the
 * host for the end. The checks compare the completion's counts with the lines shown, the CSV rows,
 * the .tbi files beside the package, the journal, log and failed list, and the requests the sim
 * received. Pause, continue and stop are called from the test thread while the workers run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <thread>

#include "collect/CollectionRun.h"
#include "collect/item/contentRules.h"
#include "collect/journal/RunJournal.h"
#include "itemlist/listFile.h"
#include "net/curlGlobal.h"
#include "platform/atomicFile.h"
#include "platform/codePage.h"
#include "platform/runDirectory.h"
#include "sim/heavyDescription.h"
#include "simRun.h"
#include "tests/support/testFolder.h"
#include "text/gbkText.h"

namespace shopmover::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Short, so that a stalled request does not hold a test up.

class CollectionRunTest : public ::testing::Test {
 protected:
  // Networking is set up once for the whole suite, before any test makes a sim or a run.
  static void SetUpTestSuite() { initNetworking(); }

  // Each call replaces the earlier sim and reloads keys_ from the new base URL. A test that edits
  // keys_ must do so after this call, as KeyWithoutSecretCountsAsRefusedWithoutARequest does.
  void startSim(sim::SimOptions options = {}) {
    sim_ = std::make_unique<sim::SimServer>(options);
    keys_ = loadPresetKeys(sim_->baseUrl());
  }

  // The run takes its package path as GBK text. The default "shop.csv" matches pictureFolder's
  // default "shop", so tests rebuild the package path as pictureFolder().string() + ".csv".
  std::string packagePath(const std::string& name = "shop.csv") const {
    return gbkFromPath(folder_.path() / name);
  }
  // The picture folder sits beside the package and is named after the package's stem.
  fs::path pictureFolder(const std::string& name = "shop") const { return folder_.path() / name; }

  // Runs the items to the end and returns the completion.
  RunCompletion collect(RecordingHost& host, const std::string& package) {
    // planRun turns the path into a plan and startRun either starts it or returns a refusal, which
    // is printed as UTF-8 on failure. If waitForEnd yields nothing, value_or hands back an empty
    // completion, so the caller's count checks fail instead of crashing.
    CollectionRun run(host, keys_, servicesOf(*sim_), kTestGatewaySecond);
    const RunStart start = run.startRun(run.planRun(package));
    EXPECT_TRUE(start.started) << gbkToUtf8(start.refusal);
    const std::optional<RunCompletion> completion = host.waitForEnd();
    EXPECT_TRUE(completion.has_value()) << "the run did not end";
    return completion.value_or(RunCompletion{});
  }

  // Polls every 5 ms, at most 2000 times, which is about ten seconds. Because ASSERT_GE sits in a
  // helper, it ends only the helper and the calling test carries on.
  static void waitForLines(const RecordingHost& host, size_t count) {
    for (int i = 0; i < 2000 && host.lines().size() < count; ++i) std::this_thread::sleep_for(5ms);
    ASSERT_GE(host.lines().size(), count);
  }

  // A fresh folder for each test, so packages, journals and logs never leak between tests.
  TestFolder folder_;
  std::unique_ptr<sim::SimServer> sim_;
  AppKeyList keys_;
};

// Twelve rows and twelve workers' claims: each row is claimed exactly once, the summary line
// agrees with the completion, and the package names every item and every good picture.
TEST_F(CollectionRunTest, EveryRowIsClaimedOnceAndThePackageHoldsEveryItem) {
  startSim({.itemCount = 12});
  RecordingHost host(storeItems(*sim_, 12), Settings{});
  const RunCompletion completion = collect(host, packagePath());

  EXPECT_EQ(completion.total, 12);
  EXPECT_EQ(completion.succeeded, 12);
  EXPECT_EQ(completion.failed, 0);
  EXPECT_TRUE(completion.packageWritten);
  const std::vector<std::string> lines = host.lines();
  // Maps each worker's field, the text between the worker marker and the next space, to the
  // highest row that worker claimed.
  std::map<std::string, int> lastRowOfWorker;
  for (int row = 1; row <= 12; ++row) {
    // The claim line quotes the row and the total, so "1/12" cannot also match "11/12".
    const std::string claim = "  开始下载 第：" + std::to_string(row) + "/12 个宝贝:";
    EXPECT_EQ(countLines(lines, claim), 1) << "row " << row;
    for (const std::string& line : lines) {
      if (containsText(line, gbk(claim))) {
        // operator[] inserts 0 on first sight, so std::max makes the first claim set the row and
        // later claims raise it.
        lastRowOfWorker[fieldBetween(line, gbk("线程："), " ")] =
            std::max(lastRowOfWorker[fieldBetween(line, gbk("线程："), " ")], row);
      }
    }
  }
  // The summary line is second to last, because the write-success line checked below follows it.
  ASSERT_GE(lines.size(), 2u);
  // The final line quotes the last row of the worker that ended the run.
  const std::string& finalLine = lines[lines.size() - 2];
  // Every picture address, main and property, is looked up by its path after the base URL.
  // Pictures served empty or as an HTML error are expected to fail; the rest are expected in the
  // package.
  size_t expectedPictures = 0;
  int emptyPictures = 0;
  std::set<std::string> expectedIds;
  for (const sim::SimItem& item : sim_->catalogue().items) {
    expectedIds.insert(item.id);
    std::vector<std::string> addresses = item.itemImages;
    for (const sim::SimPropImage& picture : item.propImages) addresses.push_back(picture.url);
    for (const std::string& address : addresses) {
      const sim::SimPicture* picture =
          sim_->catalogue().findPicture(address.substr(sim_->baseUrl().size()));
      ASSERT_NE(picture, nullptr) << address;
      if (picture->kind == sim::PictureKind::empty ||
          picture->kind == sim::PictureKind::htmlError) {
        ++emptyPictures;
      } else {
        ++expectedPictures;
      }
    }
  }
  // Guards that the twelve-item catalogue holds at least one bad picture, so the failure count is
  // really exercised.
  EXPECT_GT(emptyPictures, 0);
  // Failed description pictures count among the failed pictures too.
  const int picturesFailed = emptyPictures + completion.descriptionPicturesFailed;
  // For example, 3 empty main or property pictures and 2 failed description pictures must give
  // picturesFailed 5, and the summary must quote 5.
  EXPECT_EQ(completion.picturesFailed, picturesFailed);
  EXPECT_TRUE(containsText(finalLine, gbk("个宝贝 下载完成！成功： 12 失败：0 图片失败：") +
                                          std::to_string(picturesFailed) +
                                          gbk(" 正在写文件...\r\n")))
      << gbkToUtf8(finalLine);
  // The summary is written by whichever worker ended the run, and it quotes that worker's highest
  // claimed row.
  const std::string worker = fieldBetween(finalLine, gbk(" 线程："), " ");
  EXPECT_TRUE(
      containsText(finalLine, gbk(" 第：") + std::to_string(lastRowOfWorker[worker]) + "/12 "))
      << "worker " << worker;
  EXPECT_TRUE(lines.back().ends_with(gbk(" 文件写成功！\r\n")));

  // Each picture entry's first 32 characters name a .tbi file in the picture folder. The empty
  // entry left by the trailing separator is skipped.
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

// Case {3, {0,1,2,0}}: three refused keys are each tried once in list order, then the first is
// asked again and the busy line ends the item. Case {1, {0,0}}: the single key is tried, rotation
// comes back to it, then the busy line.
TEST_F(CollectionRunTest, RefusedKeysAreRotatedOnceThenTheBusyLineEndsTheItem) {
  struct Case {
    int refusedKeys;
    std::vector<int> keyOrder;  // positions in the key list of the requests made
  };
  for (const Case& c : {Case{3, {0, 1, 2, 0}}, Case{1, {0, 0}}}) {
    SCOPED_TRACE(c.refusedKeys);
    // Refused with an error that names neither the key nor the item.
    startSim({.itemCount = 8,
              .keyCount = 0,
              .refusedKeyCount = c.refusedKeys,
              .refusedKeyAnswer = sim::KeyRefusal::unclassified});
    // keyCount 0 means only the refused keys are loaded, so their positions index keys_ directly.
    ASSERT_EQ(keys_.size(), static_cast<size_t>(c.refusedKeys));
    RecordingHost host(storeItems(*sim_, 1), Settings{});
    // A run that collected nothing keeps its journal: each case has its own package.
    const RunCompletion completion =
        collect(host, packagePath("shop" + std::to_string(c.refusedKeys) + ".csv"));

    std::vector<std::string> keysUsed;
    // The app_key of each gateway request, in the order received, is compared with the expected
    // rotation.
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
    // Whatever the number of refused keys, the busy line appears exactly once and the item counts
    // as failed.
    EXPECT_EQ(countLines(lines,
                         " ####################淘宝接口忙,请点'暂停'按钮，"
                         "停五分钟后点'继续'按钮接着处理\r\n"),
              1);
    EXPECT_EQ(completion.succeeded, 0);
    EXPECT_EQ(completion.failed, 1);
  }
}

// Keys with an empty secret are skipped as refused without any request being sent. Only the third,
// good key reaches the gateway, giving two rotation lines, no busy line and one success.
TEST_F(CollectionRunTest, KeyWithoutSecretCountsAsRefusedWithoutARequest) {
  startSim({.itemCount = 8, .keyCount = 1});
  const AppKeyPair good = keys_.front();
  // The order matters: the two secretless keys come first, so both are passed over before the good
  // one.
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
  // The item with id "1" is placed second, so the failure falls between two successes: rows 1 and
  // 3 succeed and row 2 fails.
  items.insert(items.begin() + 1, ListedItem{gbk("已下架的宝贝"), "1"});  // unknown to the gateway
  RecordingHost host(items, Settings{});
  const RunCompletion completion = collect(host, packagePath());
  EXPECT_EQ(completion.total, 3);
  EXPECT_EQ(completion.succeeded, 2);
  EXPECT_EQ(completion.failed, 1);
  EXPECT_EQ(countLines(host.lines(), "成功： 2 失败：1 图片失败："), 1);
  // Only the two items with a titled reply reach the package.
  EXPECT_EQ(packageRows(pictureFolder().string() + ".csv").size(), 2u);
}

// A reply that is not XML is the gateway in trouble: asked again with the same
// key, never with the next one, and the item fails in the end.
TEST_F(CollectionRunTest, RepliesThatAreNotXmlAreAskedAgainWithTheSameKeyAndFail) {
  // nonXmlShare 1.0 makes every gateway reply non-XML.
  startSim({.itemCount = 8, .nonXmlShare = 1.0});
  RecordingHost host(storeItems(*sim_, 3), Settings{});
  const RunCompletion completion = collect(host, packagePath());
  EXPECT_EQ(completion.succeeded, 0);
  EXPECT_EQ(completion.failed, 3);
  // No rotation line appears, which shows the next key was never tried.
  EXPECT_EQ(countLines(host.lines(), "正在尝试下一组App"), 0);
  // Nothing collected: no package, no picture folder, the journal kept.
  EXPECT_FALSE(completion.packageWritten);
  // writeError and failureReasons are GBK and are converted before comparison. The reason counts
  // the three failed items.
  EXPECT_EQ(gbkToUtf8(completion.writeError), "没有采集到任何宝贝");
  EXPECT_EQ(gbkToUtf8(completion.failureReasons), "淘宝接口出错或没有应答：3");
  EXPECT_EQ(
      countLines(host.lines(), " 没有采集到任何宝贝：淘宝接口出错或没有应答：3，数据包没有写入"),
      1);
  // The package and the picture folder are absent, but "shop.csv.journal" remains.
  EXPECT_FALSE(fs::exists(pictureFolder().string() + ".csv"));
  EXPECT_FALSE(fs::exists(pictureFolder()));
  EXPECT_TRUE(fs::exists(pictureFolder().string() + ".csv.journal"));
}

TEST_F(CollectionRunTest, PauseHoldsEveryWorkerUntilContinue) {
  // A 20 ms latency keeps the run busy after eight lines, so the pause lands mid-run.
  startSim({.itemCount = 12, .latencyMs = 20});
  RecordingHost host(storeItems(*sim_, 12), Settings{});
  CollectionRun run(host, keys_, servicesOf(*sim_));
  ASSERT_TRUE(run.startRun(run.planRun(packagePath())).started);
  waitForLines(host, 8);

  // togglePause returns the new state: true when it pauses, false when it continues.
  EXPECT_TRUE(run.togglePause());
  EXPECT_TRUE(run.paused());
  const size_t linesWhenPaused = host.lines().size();
  const int itemsDoneWhenPaused = run.itemsDone();
  // Over 400 ms no line is added and no item is finished, and no completion is reported, so every
  // worker is held.
  std::this_thread::sleep_for(400ms);
  EXPECT_EQ(host.lines().size(), linesWhenPaused);
  EXPECT_EQ(run.itemsDone(), itemsDoneWhenPaused);
  EXPECT_EQ(host.finishedRuns(), 0);

  EXPECT_FALSE(run.togglePause());
  const std::optional<RunCompletion> completion = host.waitForEnd();
  ASSERT_TRUE(completion.has_value());
  EXPECT_EQ(completion->succeeded, 12);
  // After continuing, the same run finishes all twelve items.
  EXPECT_EQ(run.itemsDone(), 12);
}

TEST_F(CollectionRunTest, StopEndsTheRunAtOnceAndTheNextRunStartsClean) {
  startSim({.itemCount = 12, .latencyMs = 20});
  RecordingHost host(storeItems(*sim_, 12), Settings{});
  CollectionRun run(host, keys_, servicesOf(*sim_));
  ASSERT_TRUE(run.startRun(run.planRun(packagePath("first.csv"))).started);
  waitForLines(host, 8);

  // stopRun returns with running() false. No line follows within 400 ms, no completion is reported
  // and first.csv is never written.
  run.stopRun();
  EXPECT_FALSE(run.running());
  const size_t linesWhenStopped = host.lines().size();
  std::this_thread::sleep_for(400ms);
  EXPECT_EQ(host.lines().size(), linesWhenStopped);
  EXPECT_EQ(host.finishedRuns(), 0);
  EXPECT_FALSE(fs::exists(folder_.path() / "first.csv"));

  // A new run while the stopped workers may still be ending: it claims every
  // row itself, once.
  ASSERT_TRUE(run.startRun(run.planRun(packagePath("second.csv"))).started);
  const std::optional<RunCompletion> completion = host.waitForEnd();
  ASSERT_TRUE(completion.has_value());
  EXPECT_EQ(completion->total, 12);
  EXPECT_EQ(completion->succeeded, 12);
  const std::vector<std::string> all = host.lines();
  // Only the lines after the stop are examined. The cast to long is for iterator arithmetic.
  const std::vector<std::string> secondRun(all.begin() + static_cast<long>(linesWhenStopped),
                                           all.end());
  for (int row = 1; row <= 12; ++row) {
    // Each row is claimed exactly once by the second run, even if workers of the first run are
    // still ending.
    EXPECT_EQ(countLines(secondRun, "开始下载 第：" + std::to_string(row) + "/12 个宝贝:"), 1);
  }
  // first.csv is still absent after the second run, so nothing from the stopped run wrote it late.
  EXPECT_EQ(packageRows(folder_.path() / "second.csv").size(), 12u);
  EXPECT_FALSE(fs::exists(folder_.path() / "first.csv"));
}

TEST_F(CollectionRunTest, TheLogBesideThePackageHoldsEveryLineOfTheRunAndOfItsResumption) {
  startSim({.itemCount = 12, .latencyMs = 20});
  RecordingHost host(storeItems(*sim_, 12), Settings{});
  CollectionRun run(host, keys_, servicesOf(*sim_), kTestGatewaySecond);
  ASSERT_TRUE(run.startRun(run.planRun(packagePath())).started);
  waitForLines(host, 8);
  // The stop leaves the journal at the same package path. The second start resumes it with
  // JournalChoice::resume.
  run.stopRun();
  ASSERT_TRUE(run.startRun(run.planRun(packagePath()), JournalChoice::resume).started);
  const std::optional<RunCompletion> completion = host.waitForEnd();
  ASSERT_TRUE(completion.has_value());

  // The resume line is shown exactly once.
  EXPECT_EQ(countLines(host.lines(), "接着上次的采集"), 1);
  std::string shown;
  for (const std::string& line : host.lines()) shown += line;
  std::string logged;
  ASSERT_TRUE(readWholeFile(folder_.path() / "shop.csv.log", logged));
  // The log file "shop.csv.log" must equal the concatenation of every line the host saw across
  // both runs.
  EXPECT_EQ(logged, shown);
  EXPECT_EQ(completion->logPath, packagePath() + ".log");
}

TEST_F(CollectionRunTest, RunThatCannotProduceAPackageDoesNotStart) {
  startSim({.itemCount = 8});
  // badPercent sets pricePercent to a non-number. The decimals variants below reuse it with a
  // valid percent of "120", so only the decimals are wrong.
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
  // The empty list is the one refusal with no message. The others each name their reason: no path,
  // a path with no extension, and a bad percent.
  const Case cases[] = {
      {"empty list", Settings{}, packagePath(), {}, false},
      {"no package path", Settings{}, "", storeItems(*sim_, 1), true},
      {"no file name", Settings{}, gbkFromPath(folder_.path()) + "/noextension",
       storeItems(*sim_, 1), true},
      {"price percent not a number", badPercent, packagePath(), storeItems(*sim_, 1), true},
  };
  std::vector<Case> refused(std::begin(cases), std::end(cases));
  // Each of "2.5", "-1", "3", "abc" and "" is refused, because only 0, 1 or 2 decimals are
  // accepted.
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
    const RunStart start = run.startRun(run.planRun(c.path));
    EXPECT_FALSE(start.started) << c.name;
    // A refusal must carry a message exactly when the case says so.
    EXPECT_EQ(!start.refusal.empty(), c.withMessage) << c.name;
    EXPECT_FALSE(run.running()) << c.name;
  }
  // No refused start reached the gateway, and the test folder is still empty.
  EXPECT_TRUE(gatewayRequests(*sim_).empty());
  // Neither the package nor its picture folder was made.
  EXPECT_TRUE(fs::is_empty(folder_.path()));
}

TEST_F(CollectionRunTest, PackagePathThatCannotBeWrittenRefusesTheRunBeforeAnyFetch) {
  startSim({.itemCount = 8});
  // "occupied" is a plain file, so any package path through it cannot be written.
  ASSERT_TRUE(writeFileAtomically(folder_.path() / "occupied", "a file, not a folder"));
  // Both the direct child and a deeper path under the file are tried. The refusal names the
  // package's parent folder, then an opening bracket and the reason.
  for (const fs::path& package : {folder_.path() / "occupied" / "shop.csv",
                                  folder_.path() / "occupied" / "sub" / "shop.csv"}) {
    RecordingHost host(storeItems(*sim_, 2), Settings{});
    CollectionRun run(host, keys_, servicesOf(*sim_));
    const RunStart start = run.startRun(run.planRun(gbkFromPath(package)));
    EXPECT_FALSE(start.started);
    EXPECT_TRUE(startsWithText(
        start.refusal, gbk("无法写入数据包：") + gbkFromPath(package.parent_path()) + gbk("（")))
        << gbkToUtf8(start.refusal);
    EXPECT_TRUE(containsText(start.refusal, gbk("路径中有一段是文件"))) << gbkToUtf8(start.refusal);
    EXPECT_FALSE(run.running());
    // A refusal shows no line at all.
    EXPECT_TRUE(host.lines().empty());
  }
  EXPECT_TRUE(sim_->receivedRequests().size() <= 1u);  // at most the keys, never an item
  EXPECT_TRUE(gatewayRequests(*sim_).empty());
}

TEST_F(CollectionRunTest, MissingPackageFolderIsMadeAtStart) {
  startSim({.itemCount = 8});
  RecordingHost host(storeItems(*sim_, 2), Settings{});
  // The folder "new" does not exist when the run starts. It is made, and the "shop" picture folder
  // inside it.
  const RunCompletion completion = collect(host, gbkFromPath(folder_.path() / "new" / "shop.csv"));
  EXPECT_TRUE(completion.packageWritten);
  EXPECT_EQ(packageRows(folder_.path() / "new" / "shop.csv").size(), 2u);
  EXPECT_TRUE(fs::is_directory(folder_.path() / "new" / "shop"));
}

// The text of HTML, its tags left out (in GBK no byte of a double-byte
// character is "<" or ">").
std::string textOutsideTags(std::string_view html) {
  std::string text;
  bool inTag = false;
  for (const char c : html) {
    if (c == '<' || c == '>') {
      inTag = c == '<';
    } else if (!inTag) {
      text += c;
    }
  }
  return text;
}

TEST_F(CollectionRunTest, ADescriptionOf200KbGoesIntoThePackageWhole) {
  constexpr int kKilobytes = 200;
  // The sim serves each item a description of at least 200 KB. With downloadDescPictures set, its
  // pictures are fetched too.
  startSim({.itemCount = 2, .descriptionKb = kKilobytes});
  Settings settings;
  settings.downloadDescPictures = true;
  RecordingHost host(storeItems(*sim_, 2), settings);
  const RunCompletion completion = collect(host, packagePath());
  EXPECT_EQ(completion.succeeded, 2);
  ASSERT_TRUE(completion.packageWritten);
  // Read as a CSV reader reads once its field limit is raised past 128 K characters.
  const std::vector<std::vector<std::string>> rows =
      packageRows(folder_.path() / "shop.csv", 1 << 20);
  ASSERT_EQ(rows.size(), 2u);
  for (const std::vector<std::string>& row : rows) {
    const sim::SimItem* item = sim_->catalogue().findItem(row[kItemIdColumn]);
    ASSERT_NE(item, nullptr);
    const std::string sent = sim::heavyDescription(*item, kKilobytes, sim_->baseUrl());
    const std::string& desc = row[kDescriptionColumn];
    // At least 200 × 1024 = 204,800 bytes must reach the package.
    EXPECT_GE(desc.size(), size_t(kKilobytes) * 1024);
    // The package must keep all of the description's text, compared with tags stripped. The text
    // sent is cleaned the same way cleanDescription cleans it.
    EXPECT_EQ(textOutsideTags(desc), textOutsideTags(cleanDescription(sent)));
    // Every picture is stored beside the package and named in its place.
    const std::vector<std::string> files = referencedFiles(desc);
    // Every "<img" in the sent description becomes a referenced local file that exists. No address
    // still points at the sim.
    EXPECT_EQ(files.size(), size_t(occurrences(sent, "<img")));
    for (const std::string& file : files) EXPECT_TRUE(fs::exists(pathFromGbk(file))) << file;
    EXPECT_EQ(occurrences(desc, sim_->baseUrl()), 0);
  }
}

TEST_F(CollectionRunTest, PackageThatCannotBeWrittenAtTheEndKeepsItsRowsInTheJournal) {
  startSim({.itemCount = 8});
  RecordingHost host(storeItems(*sim_, 2), Settings{});
  CollectionRun run(host, keys_, servicesOf(*sim_));
  // Paused at once, so that the package path is taken before any item ends.
  ASSERT_TRUE(run.startRun(run.planRun(packagePath())).started);
  ASSERT_TRUE(run.togglePause());
  // While paused, a folder is made at the package path, so the final write hits a folder of the
  // same name.
  fs::create_directories(folder_.path() / "shop.csv");
  // Continuing; the returned state is not needed here.
  run.togglePause();
  const std::optional<RunCompletion> completion = host.waitForEnd();
  ASSERT_TRUE(completion.has_value());
  EXPECT_EQ(completion->succeeded, 2);
  EXPECT_FALSE(completion->packageWritten);
  EXPECT_EQ(completion->writeError, gbk("同名的文件夹已经存在"));
  EXPECT_EQ(completion->rowsKeptAt, packagePath() + ".journal");
  // The journal stays, so that a later run can take the rows up and write again.
  EXPECT_EQ(readJournal(packageLocation(packagePath(), PackageFormat::assistant5).journal.path)
                .records.size(),
            2u);
  const std::vector<std::string> lines = host.lines();
  ASSERT_FALSE(lines.empty());
  // The last line names the package, the reason and where the rows were kept. No success line
  // appears.
  EXPECT_TRUE(containsText(lines.back(), gbk(" 文件写入失败！") + packagePath() + gbk("：") +
                                             gbk("同名的文件夹已经存在 已采集的宝贝保存在：") +
                                             completion->rowsKeptAt))
      << gbkToUtf8(lines.back());
  EXPECT_EQ(countLines(lines, "文件写成功"), 0);
}

TEST_F(CollectionRunTest, EmptyMainPictureIsReadTwiceLeftOutCountedAndLogged) {
  startSim({.itemCount = 8});
  // The fourth item's first main picture is served empty.
  const sim::SimItem& item = sim_->catalogue().items[3];
  // The picture's path without the base URL is what the sim records as the request target.
  const std::string emptyPath = item.itemImages.front().substr(sim_->baseUrl().size());
  ASSERT_EQ(sim_->catalogue().findPicture(emptyPath)->kind, sim::PictureKind::empty);
  RecordingHost host({{item.title, item.id}}, Settings{});
  const RunCompletion completion = collect(host, packagePath());

  int reads = 0;
  for (const sim::ReceivedRequest& request : sim_->receivedRequests()) {
    reads += request.target == emptyPath ? 1 : 0;
  }
  // Two reads mean the empty picture is fetched once more before it is left out.
  EXPECT_EQ(reads, 2);
  EXPECT_EQ(completion.succeeded, 1);
  EXPECT_EQ(completion.picturesFailed, 1);
  EXPECT_EQ(countLines(host.lines(), "  第：1/1 个宝贝（ID：" + item.id +
                                         "） 第 1 张宝贝主图数据下载失败，已从数据包中略去\r\n"),
            1);
  EXPECT_EQ(countLines(host.lines(), " 图片失败：1 正在写文件..."), 1);
  const auto rows = packageRows(packagePath());
  ASSERT_EQ(rows.size(), 1u);
  // The first good picture is the item's main picture; every entry has its file.
  const std::vector<std::string> entries = splitText(rows[0][kPicturesColumn], "|;");
  // With one main picture left out, the good entries number itemImages + propImages - 1, plus the
  // empty end entry. For 3 main and 2 property pictures that is 4 + 1 = 5.
  ASSERT_EQ(entries.size(),
            item.itemImages.size() + item.propImages.size());  // one left out, plus the end
  if (item.itemImages.size() > 1) {
    // Once the first main picture is dropped, the next one carries the main-picture suffix. This
    // is checked only if a second main picture exists.
    EXPECT_EQ(entries[0].substr(32), ":1:0:");
  }
  for (const std::string& entry : entries) {
    if (entry.empty()) continue;
    EXPECT_GT(fs::file_size(pictureFolder() / (entry.substr(0, 32) + ".tbi")), 0u) << entry;
  }
  // The folder holds one file per non-empty entry, so the empty picture left no file behind.
  EXPECT_EQ(static_cast<size_t>(
                std::distance(fs::directory_iterator(pictureFolder()), fs::directory_iterator())),
            entries.size() - 1);
}

TEST_F(CollectionRunTest, DroppingStoreRunCountsAgreeWithTheFilesOnDisk) {
  // dropShare 0.3 makes the sim drop a share of requests, so which items and pictures fail depends
  // on timing. The checks therefore relate counts to each other rather than to fixed numbers.
  startSim({.itemCount = 12, .dropShare = 0.3});
  RecordingHost host(storeItems(*sim_, 12), Settings{});
  const RunCompletion completion = collect(host, packagePath());
  ASSERT_TRUE(completion.packageWritten);
  const auto rows = packageRows(packagePath());
  EXPECT_EQ(static_cast<int>(rows.size()), completion.succeeded);
  EXPECT_EQ(completion.succeeded + completion.failed, 12);
  const std::vector<std::string> lines = host.lines();
  // Counts the lines that name this id and say a picture was left out of the package.
  const auto leftOutLines = [&lines](const std::string& id) {
    return static_cast<int>(std::ranges::count_if(lines, [&id](const std::string& line) {
      return containsText(line, gbk("（ID：") + id + gbk("）")) &&
             containsText(line, gbk("已从数据包中略去"));
    }));
  };
  size_t entries = 0;
  int leftOutOfRows = 0;
  for (const auto& row : rows) {
    const sim::SimItem* item = sim_->catalogue().findItem(row[kItemIdColumn]);
    ASSERT_NE(item, nullptr) << row[kItemIdColumn];
    size_t rowEntries = 0;
    for (const std::string& entry : splitText(row[kPicturesColumn], "|;")) {
      if (entry.empty()) continue;
      ++rowEntries;
      const fs::path file = pictureFolder() / (entry.substr(0, 32) + ".tbi");
      ASSERT_TRUE(fs::exists(file)) << entry;
      EXPECT_GT(fs::file_size(file), 0u) << entry;
    }
    // Every picture the reply names is in the row or left out with a line.
    const int leftOut = leftOutLines(item->id);
    // For each written row, the pictures in the row plus those left out with a line equal all of
    // the item's main and property pictures.
    EXPECT_EQ(rowEntries + static_cast<size_t>(leftOut),
              item->itemImages.size() + item->propImages.size())
        << item->id;
    entries += rowEntries;
    leftOutOfRows += leftOut;
  }
  // The picture folder holds exactly the files the rows name, so failed items left no files.
  EXPECT_EQ(static_cast<size_t>(
                std::distance(fs::directory_iterator(pictureFolder()), fs::directory_iterator())),
            entries);
  // The summary counts the pictures left out of the package's rows.
  EXPECT_EQ(leftOutOfRows, completion.picturesFailed - completion.descriptionPicturesFailed);
  EXPECT_EQ(countLines(lines, "个宝贝 采集失败！"), completion.failed);
  int leftOutOfFailedItems = 0;
  if (completion.failed > 0) {
    // Failed items are listed in "shop.failed.txt", one row per failed item.
    const auto failedRows = readListFile(folder_.path() / "shop.failed.txt");
    ASSERT_TRUE(failedRows.has_value());
    EXPECT_EQ(static_cast<int>(failedRows->size()), completion.failed);
    // Whether an item's every main picture fails twice, and so the item as a
    // whole, depends on the order in which the workers' requests meet the
    // drops. Such an item has a line for each main picture; the item counts
    // as failed, its pictures not again as failed pictures.
    for (const ItemListRow& row : *failedRows) {
      const sim::SimItem* item = sim_->catalogue().findItem(row.id);
      ASSERT_NE(item, nullptr) << row.id;
      const bool noMainPicture = std::ranges::any_of(lines, [&row](const std::string& line) {
        return containsText(line, gbk("采集失败！ID：") + row.id + " ") &&
               containsText(line, gbk("原因：没有可用的主图"));
      });
      const int leftOut = leftOutLines(row.id);
      // An item failed for lack of any main picture has one left-out line per main picture. Any
      // other failure has none.
      EXPECT_EQ(leftOut, noMainPicture ? static_cast<int>(item->itemImages.size()) : 0) << row.id;
      leftOutOfFailedItems += leftOut;
    }
  }
  // Every left-out line belongs either to a written row or to such a failed item.
  EXPECT_EQ(countLines(lines, "已从数据包中略去"), leftOutOfRows + leftOutOfFailedItems);
}

TEST_F(CollectionRunTest, FailedItemsAreNamedAndKeptBesideThePackage) {
  startSim({.itemCount = 8});
  std::vector<ListedItem> items = storeItems(*sim_, 2);
  // The item with id "1" carries a price and a link, which the failed list must keep. Its rows
  // read back as title, price, link and id.
  const ListedItem gone{gbk("已下架的宝贝"), "1", "9.90", "http://item.test/item.htm?id=1"};
  items.insert(items.begin() + 1, gone);  // unknown to the gateway
  RecordingHost host(items, Settings{});
  const RunCompletion completion = collect(host, packagePath());
  EXPECT_EQ(completion.failed, 1);
  EXPECT_EQ(countLines(host.lines(), "个宝贝 采集失败！"), 1);
  EXPECT_EQ(countLines(host.lines(),
                       "第：2/3 个宝贝 采集失败！ID：1 标题：已下架的宝贝 "
                       "原因：宝贝不存在或已下架\r\n"),
            1);
  EXPECT_EQ(countLines(host.lines(), "下载完成！\r\n"), 2);
  const fs::path failedList = folder_.path() / "shop.failed.txt";
  // failedListPath is reported in GBK.
  EXPECT_EQ(completion.failedListPath, gbkFromPath(failedList));
  EXPECT_EQ(readListFile(failedList),
            (std::vector<ItemListRow>{{gone.title, gone.price, gone.link, gone.itemId}}));

  // A run in which nothing fails takes the old list away.
  RecordingHost again(storeItems(*sim_, 2), Settings{});
  const RunCompletion second = collect(again, packagePath());
  EXPECT_EQ(second.failed, 0);
  EXPECT_TRUE(second.failedListPath.empty());
  EXPECT_FALSE(fs::exists(failedList));
}

TEST_F(CollectionRunTest, UnreadableRepliesAreNamedAsGatewayErrors) {
  startSim({.itemCount = 8, .nonXmlShare = 1.0});
  RecordingHost host(storeItems(*sim_, 2), Settings{});
  const RunCompletion completion = collect(host, packagePath());
  EXPECT_EQ(completion.failed, 2);
  // Each of the two items names the unreadable-reply reason in its failure line.
  EXPECT_EQ(countLines(host.lines(), "原因：淘宝接口没有应答或应答无法读取"), 2);
}

TEST_F(CollectionRunTest, PauseContinueAndStopWriteOneLineEach) {
  startSim({.itemCount = 12, .latencyMs = 20});
  RecordingHost host(storeItems(*sim_, 12), Settings{});
  CollectionRun run(host, keys_, servicesOf(*sim_));
  ASSERT_TRUE(run.startRun(run.planRun(packagePath())).started);
  waitForLines(host, 8);
  run.togglePause();
  // The pause line is already the last line when togglePause returns.
  EXPECT_TRUE(containsText(host.lines().back(), gbk("  已暂停：")));
  run.togglePause();
  EXPECT_EQ(countLines(host.lines(), "  继续采集\r\n"), 1);
  // Four more lines after continuing show the run went on before it is stopped.
  waitForLines(host, host.lines().size() + 4);
  run.stopRun();
  const std::vector<std::string> lines = host.lines();
  EXPECT_EQ(countLines(lines, "  已暂停："), 1);
  // The stop line comes last and says how many of the 12 items were done, and that no package was
  // written.
  EXPECT_TRUE(containsText(lines.back(), gbk("  采集已停止：完成了 ")));
  EXPECT_TRUE(lines.back().ends_with(gbk("/12 个宝贝，数据包没有写入\r\n")));
  // The items in hand are named as stopped, just before the stop line.
  const int inHand = countLines(lines, "原因：采集已停止");
  // Between one and kWorkers items were in hand when the stop came, each named with the stopped
  // reason.
  EXPECT_GE(inHand, 1);
  EXPECT_LE(inHand, CollectionRun::kWorkers);
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(host.lines().size(), lines.size());
  // A stop on a run that has already stopped adds no line.
  run.stopRun();  // a second stop says nothing more
  EXPECT_EQ(host.lines().size(), lines.size());
}

}  // namespace
}  // namespace shopmover::e2e
