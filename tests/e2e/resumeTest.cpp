// Runs of shopmover-cli that are cut short and taken up again, against a
// marketplace with 20 ms on every request.

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <regex>
#include <set>
#include <thread>

#include "cliRun.h"
#include "collect/journal/RunJournal.h"
#include "collect/package/PackageLocation.h"
#include "itemlist/listFile.h"
#include "platform/atomicFile.h"
#include "platform/codePage.h"
#include "platform/fileLock.h"
#include "platform/runDirectory.h"
#include "simRun.h"
#include "tests/support/onWindows.h"
#include "tests/support/testFolder.h"
#include "text/gbkText.h"

namespace shopmover::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Matches the totals the command-line run prints and the journal's record counts below.
constexpr int kItems = 30;

// The rows of a package by item id, with what differs between two runs of
// the same list masked: the pictures' fresh names and the package's folder.
std::map<std::string, std::string> maskedRows(const fs::path& package) {
  // Fresh picture names are 32 lowercase hex digits; each is replaced by '#' so two runs of the
  // same list compare equal. Static, so the regex is built once.
  static const std::regex kPictureName("[0-9a-f]{32}");
  std::map<std::string, std::string> rows;
  for (const std::vector<std::string>& row : packageRows(package)) {
    std::string joined;
    // Fields are joined with the 0x1f separator, so text cannot move between neighbouring fields
    // and still compare equal.
    for (const std::string& field : row) joined += field + "\x1f";
    // The package's folder differs between runs and is replaced before the names are masked.
    joined = replaceAll(joined, gbkFromPath(package.parent_path()), "<folder>");
    const bool added =
        rows.emplace(row[kItemIdColumn], std::regex_replace(joined, kPictureName, "#")).second;
    EXPECT_TRUE(added) << "item " << row[kItemIdColumn] << " twice in " << package;
  }
  return rows;
}

// Every picture a row of the package names is on the disk.
void expectEveryPictureThere(const fs::path& package) {
  for (const std::vector<std::string>& row : packageRows(package)) {
    // The pictures column is split on both '|' and ';'; the first 32 characters of an entry name
    // the .tbi file in the "shop" folder beside the package.
    for (const std::string& entry : splitText(row[kPicturesColumn], "|;")) {
      if (entry.empty()) continue;
      EXPECT_TRUE(fs::exists(package.parent_path() / "shop" / (entry.substr(0, 32) + ".tbi")))
          << entry;
    }
    for (const std::string& file : referencedFiles(row[kDescriptionColumn])) {
      EXPECT_TRUE(fs::exists(pathFromGbk(file))) << file;
    }
  }
}

// A package of layout 67 (UTF-16LE) as text, with the pictures' fresh names
// (32 hex digits) masked.
std::u16string maskedUtf16Package(const fs::path& package) {
  std::string bytes;
  EXPECT_TRUE(readWholeFile(package, bytes)) << package;
  std::u16string text;
  // Bytes pair up little-endian: 0x41 then 0x00 gives u'A'. A lone last byte is dropped.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                  static_cast<unsigned char>(bytes[i + 1]) << 8);
  }
  const auto isHex = [](char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
  };
  std::u16string masked;
  // Walks runs of hex characters: a run of exactly 32 becomes '#', any other run is kept as it is
  // (a 33-digit run stays whole), and every other character is copied.
  for (size_t at = 0; at < text.size();) {
    size_t end = at;
    while (end < text.size() && isHex(text[end])) ++end;
    if (end == at) {
      masked += text[at++];
      continue;
    }
    masked += end - at == 32 ? std::u16string(u"#") : text.substr(at, end - at);
    at = end;
  }
  return masked;
}

// Where a run into `package` keeps its journal and the lock on it.
PackageLocation locationOf(const fs::path& package) {
  // Worked out with the assistant5 format for every package here, the layout-67 one included.
  return packageLocation(gbkFromPath(package), PackageFormat::assistant5);
}

// The ids of the items whose last record in the journal is a success.
std::set<std::string> recordedDone(const fs::path& journal) {
  // Keyed by position, so a later record for the same position replaces an earlier one: a failure
  // followed by a success counts as done.
  std::map<int, const ItemOutcome*> last;
  const JournalReading reading = readJournal(journal);
  for (const ItemOutcome& outcome : reading.records) last[outcome.position] = &outcome;
  std::set<std::string> done;
  for (const auto& [position, outcome] : last) {
    if (outcome->succeeded) done.insert(outcome->itemId);
  }
  return done;
}

class ResumeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // One server for the whole suite, so its request log grows across tests and each test measures
    // from a snapshot of its size.
    sim_ = new sim::SimServer({.itemCount = kItems, .latencyMs = 20});
    // Named by process id, so test processes running at the same time do not share a folder.
    shared_ = new fs::path(fs::temp_directory_path() / ("resume-test-" + std::to_string(getpid())));
    fs::remove_all(*shared_);
    writeHome(*shared_ / "run");
    reference_ = *shared_ / "reference" / "shop.csv";
    // The reference run collects the whole list once, uninterrupted; later packages are compared
    // with it.
    const CliResult result = runCli(*shared_ / "run", collectArguments(reference_));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // A run that finishes leaves no journal behind.
    ASSERT_FALSE(fs::exists(locationOf(reference_).journal.path));
  }
  static void TearDownTestSuite() {
    fs::remove_all(*shared_);
    delete shared_;
    delete sim_;
  }

  // A run directory with the store's list; `moreOptions` go on after the
  // options every run here takes.
  static void writeHome(const fs::path& home, const std::string& moreOptions = "") {
    fs::create_directories(home / "options");
    ASSERT_TRUE(writeFileAtomically(home / "options" / "services.ini", sim_->servicesIni(2)));
    ASSERT_TRUE(
        writeFileAtomically(home / "options" / "options.ini",
                            "[DL_PIC]\r\ndownload=" + gbk("真") + "\r\nfall=3\r\n" + moreOptions));
    std::vector<ItemListRow> rows;
    for (const sim::SimItem& item : sim_->catalogue().items) {
      // The list holds every catalogue item in catalogue order.
      rows.push_back({item.title, item.price, sim_->itemPageAddress(item.id), item.id});
    }
    ASSERT_TRUE(writeListFile(home / "list.txt", rows));
  }

  // The whole list into `package`, with the choice given, if any.
  static std::vector<std::string> collectArguments(const fs::path& package,
                                                   const std::string& choice = "") {
    std::vector<std::string> arguments = {
        "collect", "--list", (*shared_ / "run" / "list.txt").string(), "--out", package.string()};
    if (!choice.empty()) arguments.push_back(choice);
    return arguments;
  }

  CliResult collect(const fs::path& package, const std::string& choice = "") {
    return runCli(*shared_ / "run", collectArguments(package, choice));
  }

  // Ids of the gateway requests from index `first` on, that is those made since an earlier
  // snapshot of the log's size.
  static std::set<std::string> gatewayItemsFrom(size_t first) {
    std::set<std::string> ids;
    const std::vector<sim::ReceivedRequest> requests = gatewayRequests(*sim_);
    for (size_t i = first; i < requests.size(); ++i)
      ids.insert(queryValue(requests[i].target, "num_iid"));
    return ids;
  }

  // A journal left by an unfinished run over the whole list into `package`.
  fs::path leaveJournal(const fs::path& package, int records) {
    fs::create_directories(package.parent_path());
    std::vector<ListedItem> items;
    for (const sim::SimItem& item : sim_->catalogue().items) items.push_back({item.title, item.id});
    Settings settings;
    settings.downloadDescPictures = true;
    settings.pictureFailurePolicy = PictureFailurePolicy::retryThenRemove;
    // The header's identity is built from the items, these settings and the mall host; each record
    // then marks position p, from 1, as the p-th item, not succeeded.
    std::string bytes = journalStart(runIdentity(items, settings, sim_->mallHost()), items);
    for (int position = 1; position <= records; ++position) {
      bytes += journalRecord({position, items[size_t(position - 1)].itemId, false, "", {}});
    }
    const fs::path journal = locationOf(package).journal.path;
    // Written atomically where a run into `package` looks for its journal.
    EXPECT_TRUE(writeFileAtomically(journal, bytes));
    return journal;
  }

  // Static pointers so the server and folders live across all the suite's tests; TearDownTestSuite
  // deletes them.
  inline static sim::SimServer* sim_ = nullptr;
  inline static fs::path* shared_ = nullptr;  // the reference run and the run directory
  inline static fs::path reference_;
  TestFolder folder_;
};

TEST_F(ResumeTest, AKilledRunTakenUpAgainLeavesThePackageOfAnUninterruptedOne) {
  struct Case {
    const char* name;
    int recordsBeforeKill;  // 0: kill once the package is being written
    bool cutLastRecord;     // the journal then also ends inside its last record
  };
  const Case cases[] = {
      {"early", 2, false},
      {"mid-run", kItems / 2, false},
      {"mid-run, last record torn", kItems / 2, true},
      {"during the package write", 0, false},
  };
  // Every case's package must equal the reference rows once masked.
  const std::map<std::string, std::string> expected = maskedRows(reference_);
  ASSERT_EQ(expected.size(), size_t(kItems));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path package = folder_.path() / c.name / "shop.csv";
    const fs::path journal = locationOf(package).journal.path;
    const fs::path errFile = folder_.path() / "killed.txt";
    // The child's error output goes to errFile so the loop can watch it for the package-write
    // message.
    ChildProcess child = startCli(*shared_ / "run", collectArguments(package), errFile);
    ASSERT_TRUE(child.started());
    bool exitedBeforeKill = false;
    // Polls every millisecond: stop if the child exits, otherwise kill it once the journal has
    // enough records or, for 0, once the package write has begun.
    for (;;) {
      if (child.waitFor(1ms)) {
        exitedBeforeKill = true;
        break;
      }
      std::string err;
      readWholeFile(errFile, err);
      const bool due = c.recordsBeforeKill > 0
                           ? readJournal(journal).records.size() >= size_t(c.recordsBeforeKill)
                           : err.find("正在写文件") != std::string::npos;
      if (due) {
        child.kill();
        break;
      }
    }
    // Requests from here on belong to the resumed run.
    const size_t requestsAtKill = gatewayRequests(*sim_).size();
    if (c.recordsBeforeKill > 0) {
      ASSERT_FALSE(exitedBeforeKill);
      // Killed while collecting, so no package may exist yet.
      EXPECT_FALSE(fs::exists(package));
    }
    if (c.cutLastRecord) {
      std::string bytes;
      ASSERT_TRUE(readWholeFile(journal, bytes));
      // Dropping the last 5 bytes leaves the last record torn; it must not count as done.
      ASSERT_TRUE(writeFileAtomically(journal, bytes.substr(0, bytes.size() - 5)));
    }

    if (fs::exists(journal)) {
      // Read after any tearing, so `done` is what the resumed run should take back.
      const std::set<std::string> done = recordedDone(journal);
      const CliResult resumed = collect(package, "--resume");
      ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
      EXPECT_NE(
          resumed.err.find("接着上次的采集：从采集记录取回 " + std::to_string(done.size()) +
                           " 个宝贝，还剩 " + std::to_string(kItems - done.size()) + " 个待采集"),
          std::string::npos)
          << resumed.err;
      EXPECT_NE(resumed.out.find("下载总数： 30\n成功下载： 30\n下载失败： 0\n"), std::string::npos)
          << resumed.out;
      const std::set<std::string> requestedAgain = gatewayItemsFrom(requestsAtKill);
      for (const sim::SimItem& item : sim_->catalogue().items) {
        // A set holds an id once: every item not done must have been asked for again, and no done
        // item.
        EXPECT_EQ(requestedAgain.count(item.id), done.count(item.id) ? 0u : 1u) << item.id;
      }
    } else {
      // The run got past its package write before the kill landed.
      EXPECT_TRUE(exitedBeforeKill || c.recordsBeforeKill == 0);
    }
    // Whichever way the run ended, the package must match the reference with every picture on disk
    // and the journal removed.
    EXPECT_EQ(maskedRows(package), expected);
    expectEveryPictureThere(package);
    EXPECT_FALSE(fs::exists(journal));
  }
}

TEST_F(ResumeTest, WithAJournalAndNeitherChoiceNothingIsTouched) {
  const fs::path package = folder_.path() / "out" / "shop.csv";
  const fs::path journal = leaveJournal(package, 3);
  std::string before;
  ASSERT_TRUE(readWholeFile(journal, before));
  const size_t requests = gatewayRequests(*sim_).size();

  // Without --resume or --restart the run exits with 2 and touches neither the journal nor the
  // gateway.
  const CliResult result = collect(package);
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_NE(result.err.find("的采集没有完成（已采集 0 个，共 30 个宝贝）"), std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("--resume"), std::string::npos);
  EXPECT_NE(result.err.find("--restart"), std::string::npos);
  std::string after;
  ASSERT_TRUE(readWholeFile(journal, after));
  EXPECT_EQ(after, before);
  EXPECT_EQ(gatewayRequests(*sim_).size(), requests);
  // The package's folder holds only the journal.
  EXPECT_EQ(std::distance(fs::directory_iterator(package.parent_path()), fs::directory_iterator()),
            1);
}

TEST_F(ResumeTest, AJournalOfAnotherListIsNotResumedButCanBeRestarted) {
  const fs::path package = folder_.path() / "out" / "shop.csv";
  const fs::path journal = leaveJournal(package, 3);
  std::string bytes;
  ASSERT_TRUE(readWholeFile(journal, bytes));
  const std::string firstId = sim_->catalogue().items.front().id;
  ASSERT_TRUE(
      writeFileAtomically(journal, journalStart({}, std::vector<ListedItem>{{"", firstId}})));
  const size_t requests = gatewayRequests(*sim_).size();

  const CliResult refused = collect(package, "--resume");
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(
      refused.err.find("的采集无法接着进行：宝贝列表与上次采集时不同（上次 1 个宝贝，现在 30 个）"),
      std::string::npos)
      << refused.err;
  EXPECT_EQ(gatewayRequests(*sim_).size(), requests);

  // --restart drops that journal and collects all 30 items anew.
  const CliResult restarted = collect(package, "--restart");
  EXPECT_EQ(restarted.exitCode, 0) << restarted.err;
  EXPECT_EQ(restarted.err.find("接着上次的采集"), std::string::npos);
  EXPECT_EQ(gatewayItemsFrom(requests).size(), size_t(kItems));
  EXPECT_EQ(maskedRows(package), maskedRows(reference_));
  EXPECT_FALSE(fs::exists(journal));
}

TEST_F(ResumeTest, ARecordedItemWhosePictureIsGoneIsCollectedAgain) {
  const fs::path package = folder_.path() / "out" / "shop.csv";
  const fs::path journal = locationOf(package).journal.path;
  // A run that ended without its package: a folder took the package's place
  // while it ran, so the journal holds every item.
  ChildProcess child =
      startCli(*shared_ / "run", collectArguments(package), folder_.path() / "unwritten.txt");
  ASSERT_TRUE(child.started());
  // Once the first record is written a folder is put at the package path, so the run collects
  // every item and then fails to write the package, exiting with 1.
  while (readJournal(journal).records.empty()) {
    std::this_thread::sleep_for(1ms);
  }
  fs::create_directories(package);
  ASSERT_EQ(child.wait(), 1);
  // Removes that empty folder before resuming.
  fs::remove(package);
  const JournalReading reading = readJournal(journal);
  ASSERT_EQ(reading.records.size(), size_t(kItems));
  const ItemOutcome& withPicture =
      *std::find_if(reading.records.begin(), reading.records.end(),
                    [](const ItemOutcome& outcome) { return !outcome.pictureFiles.empty(); });
  // Deletes one stored picture of a recorded item; resuming must notice and collect that item
  // again, so 29 are taken back, 1 is left, and only its id reaches the gateway.
  fs::remove(pathFromGbk(withPicture.pictureFiles.back()));
  const size_t requests = gatewayRequests(*sim_).size();

  const CliResult resumed = collect(package, "--resume");
  EXPECT_EQ(resumed.exitCode, 0) << resumed.err;
  EXPECT_NE(resumed.err.find("取回 29 个宝贝，还剩 1 个待采集"), std::string::npos) << resumed.err;
  EXPECT_EQ(gatewayItemsFrom(requests), std::set<std::string>{withPicture.itemId});
  EXPECT_EQ(maskedRows(package), maskedRows(reference_));
  expectEveryPictureThere(package);
}

TEST_F(ResumeTest, AJournalThatCannotBeWrittenRefusesTheRunBeforeAnyRequest) {
  // "occupied" is a file, so the first case's package has a file for its folder; the second has a
  // folder where the journal file would go.
  ASSERT_TRUE(writeFileAtomically(folder_.path() / "occupied", "a file, not a folder"));
  fs::create_directories(folder_.path() / "taken" / "shop.csv.journal");
  struct Case {
    const char* name;
    fs::path package;
    std::string choice;
    std::string message;
    int exitCode;  // the package cannot be written; the journal cannot be kept
  };
  const fs::path occupied = folder_.path() / "occupied" / "shop.csv";
  const fs::path taken = folder_.path() / "taken" / "shop.csv";
  const Case cases[] = {
      {"the package folder is a file", occupied, "",
       "无法写入数据包：" + occupied.parent_path().string() + "（", 1},
      {"a folder where the journal would go", taken, "--restart",
       "无法在数据包旁写采集记录：" + taken.string() + ".journal：", 2},
  };
  for (const Case& c : cases) {
    const size_t requests = gatewayRequests(*sim_).size();
    const CliResult result = collect(c.package, c.choice);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.name;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << c.name << ": " << result.err;
    // Either way the refusal comes before any gateway request.
    EXPECT_EQ(gatewayRequests(*sim_).size(), requests) << c.name;
  }
}

TEST_F(ResumeTest, ASecondRunIntoTheSamePackageIsRefused) {
  const fs::path package = folder_.path() / "out" / "shop.csv";
  fs::create_directories(package.parent_path());
  FileLock running;  // stands for a run going on in another process
  // Holding the journal lock here stands for another run in progress; without a journal and with
  // --resume alike the run exits with 2.
  ASSERT_EQ(running.take(locationOf(package).journalLock.path, nullptr), LockOutcome::taken);
  const size_t requests = gatewayRequests(*sim_).size();

  const CliResult withoutJournal = collect(package);
  EXPECT_EQ(withoutJournal.exitCode, 2);
  EXPECT_NE(withoutJournal.err.find("另一个采集正在写这个数据包：" + package.string()),
            std::string::npos)
      << withoutJournal.err;
  leaveJournal(package, 1);
  const CliResult withJournal = collect(package, "--resume");
  EXPECT_EQ(withJournal.exitCode, 2);
  EXPECT_NE(withJournal.err.find("另一个采集正在写这个数据包："), std::string::npos)
      << withJournal.err;
  EXPECT_EQ(gatewayRequests(*sim_).size(), requests);
  EXPECT_FALSE(fs::exists(package));
}

TEST_F(ResumeTest, AFullDiskEndsTheRunWithTheJournalWholeAndNoPackage) {
  if (kOnWindows) GTEST_SKIP() << "Windows has no limit on the size of a process's files";
  const fs::path package = folder_.path() / "out" / "shop.csv";
  const fs::path journal = locationOf(package).journal.path;
  // Files may not grow past 24 KiB: the journal fills up after a few items,
  // as it would on a full disk.
  const CliResult result = runCliWithFileCap(*shared_ / "run", collectArguments(package), 24);
  EXPECT_EQ(result.exitCode, 1) << result.err;
  EXPECT_NE(result.err.find(" 采集记录写入失败，采集停止，不写数据包：" + journal.string() + "："),
            std::string::npos)
      << result.err;
  EXPECT_EQ(result.err.find("正在写文件"), std::string::npos);
  EXPECT_FALSE(fs::exists(package));
  // The journal must read back whole: state read, between 1 and 29 records, and no bytes past its
  // last whole record.
  const JournalReading reading = readJournal(journal);
  ASSERT_EQ(reading.state, JournalReading::State::read);
  EXPECT_GT(reading.records.size(), 0u);
  EXPECT_LT(reading.records.size(), size_t(kItems));
  EXPECT_EQ(reading.wholeLength, fs::file_size(journal));

  const CliResult resumed = collect(package, "--resume");
  EXPECT_EQ(resumed.exitCode, 0) << resumed.err;
  // Resuming from that journal completes the same package as the reference.
  EXPECT_EQ(maskedRows(package), maskedRows(reference_));
}

TEST_F(ResumeTest, ADiskThatFillsWhileThePackageIsWrittenKeepsEveryRecordAndNoPackage) {
  if (kOnWindows) GTEST_SKIP() << "Windows has no limit on the size of a process's files";
  // Layout 67 is written in UTF-16: its package takes about a third more
  // bytes than the journal that holds its rows. A cap just under the
  // package's size lets every record in and fills up in the package.
  const fs::path home = folder_.path() / "home";
  // [SAVE] type=67 makes this home write layout 67.
  writeHome(home, "[SAVE]\r\ntype=67\r\n");
  const fs::path package = folder_.path() / "out" / "shop.csv";
  const fs::path journal = locationOf(package).journal.path;
  const CliResult uncapped = runCli(home, collectArguments(package));
  ASSERT_EQ(uncapped.exitCode, 0) << uncapped.err;
  const std::u16string expected = maskedUtf16Package(package);
  // One KiB under the package's size: a 100,000-byte package gives 97 − 1 = 96 KiB, a cap of
  // 98,304 bytes.
  const int capKib = static_cast<int>(fs::file_size(package) / 1024) - 1;
  // Removes the uncapped output so the capped run starts with no journal or package.
  fs::remove_all(package.parent_path());

  const CliResult result = runCliWithFileCap(home, collectArguments(package), capKib);
  EXPECT_EQ(result.exitCode, 1) << result.err;
  EXPECT_NE(result.err.find("正在写文件"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find(" 文件写入失败！" + package.string() + "："), std::string::npos)
      << result.err;
  EXPECT_NE(result.out.find("没有写入数据包：" + package.string()), std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("已采集的宝贝保存在：" + journal.string()), std::string::npos)
      << result.out;
  // No package, whole or in part, and nothing else beside the journal and the log.
  std::set<std::string> left;
  for (const fs::directory_entry& entry : fs::directory_iterator(package.parent_path())) {
    left.insert(entry.path().filename().string());
  }
  // The picture folder, the journal and the log are all that is left.
  EXPECT_EQ(left, (std::set<std::string>{"shop", "shop.csv.journal", "shop.csv.log"}));
  const JournalReading reading = readJournal(journal);
  ASSERT_EQ(reading.state, JournalReading::State::read);
  // Every item is recorded as done, yet the journal marks no package as written.
  EXPECT_EQ(recordedDone(journal).size(), size_t(kItems));
  EXPECT_FALSE(reading.packageWritten);
  EXPECT_EQ(reading.wholeLength, fs::file_size(journal));

  const size_t requests = gatewayRequests(*sim_).size();
  // Resuming sends no request; the package is rebuilt from the journal and must match the uncapped
  // one's text once masked.
  const CliResult resumed = runCli(home, collectArguments(package, "--resume"));
  EXPECT_EQ(resumed.exitCode, 0) << resumed.err;
  EXPECT_NE(resumed.err.find("接着上次的采集：从采集记录取回 30 个宝贝，还剩 0 个待采集"),
            std::string::npos)
      << resumed.err;
  EXPECT_EQ(gatewayRequests(*sim_).size(), requests);
  EXPECT_EQ(maskedUtf16Package(package), expected);
}

}  // namespace
}  // namespace shopmover::e2e
