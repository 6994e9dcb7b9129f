// Runs that end with failed items and are retried into the same package, and
// packages replaced by a new run: in-process against two simulated stores of
// the same items (one that answers some items as gone, one that answers them
// all), and through shopmover-cli, killed in the middle of a retry.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

#include "cliRun.h"
#include "collect/CollectionRun.h"
#include "collect/journal/RunJournal.h"
#include "collect/package/PackageLocation.h"
#include "itemlist/listFile.h"
#include "net/curlGlobal.h"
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

// Twelve items are listed in every in-process run, and both simulated stores are built with this
// item count.
constexpr int kItems = 12;

// The item ids of a package's rows, in file order.
std::vector<std::string> packageIds(const fs::path& package) {
  std::vector<std::string> ids;
  for (const std::vector<std::string>& row : packageRows(package))
    ids.push_back(row[kItemIdColumn]);
  return ids;
}

// Every picture file the rows of a package name: its main and property
// pictures and the description pictures its descriptions refer to.
std::set<fs::path> picturesNamedBy(const fs::path& package) {
  // The picture folder is the package path without its extension, so shop.csv keeps its pictures
  // under a sibling folder named shop.
  const fs::path folder = package.parent_path() / package.stem();
  std::set<fs::path> files;
  for (const std::vector<std::string>& row : packageRows(package)) {
    for (const std::string& entry : splitText(row[kPicturesColumn], "|;")) {
      // Each non-empty entry is cut to its first 32 characters and given the .tbi extension to
      // form the file name inside the picture folder.
      if (!entry.empty()) files.insert(folder / (entry.substr(0, 32) + ".tbi"));
    }
    for (const std::string& file : referencedFiles(row[kDescriptionColumn])) {
      // Description references are GBK text, so they are converted back to a filesystem path
      // before being compared with files on disk.
      files.insert(pathFromGbk(file));
    }
  }
  return files;
}

// Every file under the picture folder of `package`.
std::set<fs::path> filesInPictureFolder(const fs::path& package) {
  std::set<fs::path> files;
  for (const fs::directory_entry& entry :
       fs::recursive_directory_iterator(package.parent_path() / package.stem())) {
    if (entry.is_regular_file()) files.insert(entry.path());
  }
  return files;
}

// The ids of the items the gateway of `server` was asked for since its
// `first` request.
std::set<std::string> askedSince(const sim::SimServer& server, size_t first) {
  std::set<std::string> ids;
  const std::vector<sim::ReceivedRequest> requests = gatewayRequests(server);
  // Starting at `first` lets a caller take gatewayRequests(server).size() before a run and see
  // only that run's requests; a request without num_iid adds an empty id to the set.
  for (size_t i = first; i < requests.size(); ++i) {
    ids.insert(queryValue(requests[i].target, "num_iid"));
  }
  return ids;
}

void expectAllThere(const std::set<fs::path>& files) {
  // An empty set fails here, so a package that names no pictures cannot pass the check without
  // checking anything.
  EXPECT_FALSE(files.empty());
  for (const fs::path& file : files) {
    EXPECT_TRUE(fs::exists(file)) << file;
    EXPECT_GT(fs::file_size(file), 0u) << file;
  }
}

Settings withDescriptionPictures() {
  Settings settings;
  settings.downloadDescPictures = true;
  // Description pictures are downloaded and failed pictures use retryThenRemove, so picture files
  // are created and named by rows in every run of these tests.
  settings.pictureFailurePolicy = PictureFailurePolicy::retryThenRemove;
  return settings;
}

class RetryTest : public ::testing::Test {
 protected:
  // Networking is set up once for the whole suite, before any CollectionRun is built.
  static void SetUpTestSuite() { initNetworking(); }

  // `server` answers the gateway; the mall host stays the flaky store's, so
  // that every run here is a run of the same list with the same options.
  ServiceConfig servicesFor(const sim::SimServer& server) const {
    ServiceConfig services = servicesOf(server);
    // Only the gateway address follows `server`; keeping the flaky store's mall host means a retry
    // against healthy_ plans the same list and options as the first run, so its journal is
    // accepted.
    services.mallHost = servicesOf(flaky_).mallHost;
    return services;
  }

  // A run of the store's items into `package` against `server`, to its end.
  RunCompletion collect(const sim::SimServer& server, const fs::path& package, JournalChoice choice,
                        std::vector<std::string>* lines = nullptr) {
    // The listed items always come from flaky_, so runs against healthy_ use the same ids in the
    // same order.
    RecordingHost host(storeItems(flaky_, kItems), withDescriptionPictures());
    CollectionRun run(host, loadPresetKeys(server.baseUrl()), servicesFor(server),
                      kTestGatewaySecond);
    const RunStart start = run.startRun(run.planRun(gbkFromPath(package)), choice);
    // The refusal is GBK text and is converted to UTF-8 so the failure message is readable.
    EXPECT_TRUE(start.started) << gbkToUtf8(start.refusal);
    const std::optional<RunCompletion> completion = host.waitForEnd();
    EXPECT_TRUE(completion.has_value()) << "the run did not end";
    if (lines) *lines = host.lines();
    // If the run never ended, a default RunCompletion is returned, so the caller's checks fail
    // instead of reading an empty optional.
    return completion.value_or(RunCompletion{});
  }

  // Only plans the run and inspects the journal for `package`; no run is started, so no request
  // reaches either store.
  JournalCheck journalCheck(const fs::path& package) {
    RecordingHost host(storeItems(flaky_, kItems), withDescriptionPictures());
    CollectionRun run(host, loadPresetKeys(flaky_.baseUrl()), servicesFor(flaky_));
    return run.checkJournal(run.planRun(gbkFromPath(package)));
  }

  std::vector<std::string> listIds() const {
    std::vector<std::string> ids;
    for (const ListedItem& item : storeItems(flaky_, kItems)) ids.push_back(item.itemId);
    return ids;
  }

  std::vector<std::string> answeredIds() const {
    std::vector<std::string> ids = listIds();
    // The ids flaky_ answers as gone are removed, leaving list order, which is the row order a
    // first run against flaky_ must write.
    std::erase_if(ids, [this](const std::string& id) { return flaky_.answersGone(id); });
    return ids;
  }

  TestFolder folder_;
  // A share of the items is answered as gone, so a first run against this store ends with failed
  // items and a retryable journal.
  sim::SimServer flaky_{{.itemCount = kItems, .goneShare = 0.25}};
  // The same items, all answered, each request a little slow.
  sim::SimServer healthy_{{.itemCount = kItems, .latencyMs = 20}};
};

TEST_F(RetryTest, ARetryAsksOnlyTheFailedItemsAndWritesEveryRowInListOrder) {
  struct Case {
    const char* name;
    bool packageDeletedByHand;
    bool nowAnswered;  // the retry's store answers the items that failed
  } const cases[] = {
      {"everything now succeeds", false, true},
      {"the failed items fail again", false, false},
      {"the package was deleted by hand", true, true},
  };
  const std::vector<std::string> answered = answeredIds();
  // For example, if three of the twelve items are gone, answered has nine ids and failedFirst is
  // 3.
  const int failedFirst = kItems - static_cast<int>(answered.size());
  // With no failed item there would be nothing to retry, and every later check would hold
  // trivially.
  ASSERT_GT(failedFirst, 0);
  std::set<std::string> gone;
  // The gone ids are exactly what a retry must ask the gateway for, whichever store answers it.
  for (const std::string& id : listIds()) {
    if (flaky_.answersGone(id)) gone.insert(id);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case uses its own folder, so the journal and failed list of one case cannot be picked
    // up by the next.
    const fs::path package = folder_.path() / c.name / "shop.csv";
    const PackageLocation location =
        packageLocation(gbkFromPath(package), PackageFormat::assistant5);

    const RunCompletion first = collect(flaky_, package, JournalChoice::none);
    ASSERT_TRUE(first.packageWritten);
    EXPECT_EQ(first.failed, failedFirst);
    EXPECT_EQ(packageIds(package), answered);
    const JournalReading kept = readJournal(location.journal.path);
    // Even though the package was written, the journal is kept because items failed, and it is
    // what makes the package retryable.
    EXPECT_TRUE(kept.packageWritten);
    EXPECT_EQ(journalCheck(package).state, JournalCheck::State::retryable);
    // Taken before the package may be deleted, so the retry can be checked against the pictures
    // the first run kept.
    const std::set<fs::path> firstPictures = picturesNamedBy(package);
    if (c.packageDeletedByHand) fs::remove(package);

    const sim::SimServer& server = c.nowAnswered ? healthy_ : flaky_;
    const size_t requestsBefore = gatewayRequests(server).size();
    std::vector<std::string> lines;
    const RunCompletion retry = collect(server, package, JournalChoice::resume, &lines);
    // Only the failed items are asked again; the answered ones are taken back from the journal,
    // even when the package file itself was deleted.
    EXPECT_EQ(askedSince(server, requestsBefore), gone);
    // With nine answered and three failed, the line reports nine items taken back from the record
    // and three collected again, and it must appear exactly once.
    EXPECT_EQ(
        countLines(lines, "重新采集失败的宝贝：从采集记录取回 " + std::to_string(answered.size()) +
                              " 个宝贝，重新采集 " + std::to_string(failedFirst) + " 个"),
        1);
    EXPECT_TRUE(retry.packageWritten);
    // The total covers every listed item, including the ones taken from the journal rather than
    // asked.
    EXPECT_EQ(retry.total, kItems);
    EXPECT_EQ(retry.failed, c.nowAnswered ? 0 : failedFirst);
    // The rows are in list order: the whole list once the failed items are answered, otherwise the
    // same answered subset as before.
    EXPECT_EQ(packageIds(package), c.nowAnswered ? listIds() : answered);
    expectAllThere(picturesNamedBy(package));
    expectAllThere(firstPictures);  // no picture of a collected item went
    // The journal and the failed list are removed only when nothing failed; otherwise both stay so
    // that a further retry is possible.
    EXPECT_EQ(fs::exists(location.journal.path), !c.nowAnswered);
    EXPECT_EQ(fs::exists(location.failedList.path), !c.nowAnswered);
    if (!c.nowAnswered) {
      EXPECT_EQ(journalCheck(package).state, JournalCheck::State::retryable);
      EXPECT_EQ(readListFile(location.failedList.path)->size(), size_t(failedFirst));
    }
  }
}

TEST_F(RetryTest, ARetryThatCannotReplaceThePackageKeepsItsRowsForAResume) {
  const fs::path package = folder_.path() / "shop.csv";
  const PackageLocation location = packageLocation(gbkFromPath(package), PackageFormat::assistant5);
  // A first run against flaky_ leaves failed items, so the journal is retryable and the run below
  // is a retry.
  ASSERT_TRUE(collect(flaky_, package, JournalChoice::none).packageWritten);

  RecordingHost host(storeItems(flaky_, kItems), withDescriptionPictures());
  CollectionRun run(host, loadPresetKeys(healthy_.baseUrl()), servicesFor(healthy_),
                    kTestGatewaySecond);
  // Paused at once, so that the package cannot be replaced before any item
  // of the retry ends: a folder stands in its place.
  ASSERT_TRUE(run.startRun(run.planRun(gbkFromPath(package)), JournalChoice::resume).started);
  // Pausing at once keeps any retried item from ending before the package path is taken over.
  ASSERT_TRUE(run.togglePause());
  fs::remove(package);
  // A directory at the package path makes replacing the package fail when the retry ends.
  fs::create_directories(package);
  run.togglePause();
  const std::optional<RunCompletion> retry = host.waitForEnd();
  ASSERT_TRUE(retry.has_value());
  EXPECT_FALSE(retry->packageWritten);
  // The collected rows stay in the journal's text file, and the completion reports that file as
  // the place they were kept.
  EXPECT_EQ(retry->rowsKeptAt, location.journal.text);
  // After the failed replacement the journal is resumable, not retryable, because its rows never
  // reached a package.
  EXPECT_EQ(journalCheck(package).state, JournalCheck::State::resumable);

  // The directory is empty, so fs::remove deletes it and the resumed run can write the package.
  fs::remove(package);
  const RunCompletion resumed = collect(healthy_, package, JournalChoice::resume);
  EXPECT_TRUE(resumed.packageWritten);
  EXPECT_EQ(resumed.failed, 0);
  EXPECT_EQ(packageIds(package), listIds());
  expectAllThere(picturesNamedBy(package));
  // A resume that ends with no failures removes its journal.
  EXPECT_FALSE(fs::exists(location.journal.path));
}

TEST_F(RetryTest, AReplacedPackageStaysWholeUntilItsSuccessorIsWritten) {
  const fs::path package = folder_.path() / "shop.csv";
  const PackageLocation location = packageLocation(gbkFromPath(package), PackageFormat::assistant5);
  // healthy_ answers every item, so this package is whole and has no journal left behind.
  ASSERT_TRUE(collect(healthy_, package, JournalChoice::none).packageWritten);
  std::string oldBytes;
  ASSERT_TRUE(readWholeFile(package, oldBytes));
  const std::set<fs::path> oldPictures = picturesNamedBy(package);
  // A file in the picture folder that no package row names; replacement must leave it in place.
  const fs::path ownFile = location.pictureFolder.path / "notes.txt";
  ASSERT_TRUE(writeFileAtomically(ownFile, "the seller's own"));

  {
    // A replacing run, stopped once a few of its items are on the disk.
    RecordingHost host(storeItems(flaky_, kItems), withDescriptionPictures());
    CollectionRun run(host, loadPresetKeys(healthy_.baseUrl()), servicesFor(healthy_),
                      kTestGatewaySecond);
    // No journal choice is given, so this run replaces the package rather than resuming or
    // retrying it.
    ASSERT_TRUE(run.startRun(run.planRun(gbkFromPath(package))).started);
    // Polls every millisecond until three items are recorded or the run has ended, whichever comes
    // first.
    while (readJournal(location.journal.path).records.size() < 3 && host.finishedRuns() == 0) {
      std::this_thread::sleep_for(1ms);
    }
    // If the run had already finished, the stop below would not interrupt anything and the test
    // would prove nothing.
    ASSERT_EQ(host.finishedRuns(), 0) << "the run ended before it was stopped";
    run.stopRun();
  }
  std::string bytes;
  ASSERT_TRUE(readWholeFile(package, bytes));
  // The interrupted replacement left the old package byte for byte.
  EXPECT_EQ(bytes, oldBytes);
  expectAllThere(oldPictures);

  // The restart choice discards the interrupted run's journal and collects everything again.
  ASSERT_TRUE(collect(healthy_, package, JournalChoice::restart).packageWritten);
  const std::set<fs::path> newPictures = picturesNamedBy(package);
  expectAllThere(newPictures);
  // What the old package alone named went with it; nothing else is left.
  std::set<fs::path> expected = newPictures;
  expected.insert(ownFile);
  // The picture folder holds exactly the new package's pictures and the seller's own file, so the
  // pictures only the old package named were removed.
  EXPECT_EQ(filesInPictureFolder(package), expected);
  // At least one old picture must be absent from the new set, otherwise the removal checked above
  // would have had nothing to remove.
  EXPECT_TRUE(std::any_of(oldPictures.begin(), oldPictures.end(),
                          [&](const fs::path& file) { return !newPictures.contains(file); }));
}

// shopmover-cli against a slow store, with a list of which most items are
// unknown to the gateway.
class RetryCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = folder_.path() / "run";
    fs::create_directories(home_ / "options");
    // The CLI reads its service addresses from options/services.ini under the home folder given to
    // runCli.
    ASSERT_TRUE(writeFileAtomically(home_ / "options" / "services.ini", sim_.servicesIni(5)));
    std::vector<ItemListRow> rows;
    // The two catalogue items come first, then kGone rows with ids 1 to kGone that the gateway
    // does not know, twelve rows in all.
    for (const sim::SimItem& item : sim_.catalogue().items) {
      rows.push_back({item.title, item.price, sim_.itemPageAddress(item.id), item.id});
    }
    for (int id = 1; id <= kGone; ++id) {
      rows.push_back({gbk("已下架的宝贝"), "9.90",
                      "http://item.test/item.htm?id=" + std::to_string(id), std::to_string(id)});
    }
    ASSERT_TRUE(writeListFile(list_, rows));
  }

  CliResult collect(const fs::path& package, const std::string& choice = "") {
    return runCli(home_, arguments(package, choice));
  }

  std::vector<std::string> arguments(const fs::path& package, const std::string& choice) const {
    std::vector<std::string> arguments = {"collect", "--list", list_.string(), "--out",
                                          package.string()};
    // An empty choice adds no argument, which is the ordinary run.
    if (!choice.empty()) arguments.push_back(choice);
    return arguments;
  }

  static std::set<std::string> goneIds() {
    std::set<std::string> ids;
    for (int id = 1; id <= kGone; ++id) ids.insert(std::to_string(id));
    return ids;
  }

  static constexpr int kGone = 10;
  TestFolder folder_;
  // Each request takes 150 ms, so a run lasts long enough to be killed part way through.
  sim::SimServer sim_{{.itemCount = 2, .latencyMs = 150}};
  fs::path home_;
  // folder_ is declared before list_, so it is already built when this initializer reads its path.
  fs::path list_ = folder_.path() / "list.txt";
};

TEST_F(RetryCliTest, RetryFailedCollectsTheFailedItemsIntoTheSamePackage) {
  const fs::path package = folder_.path() / "shop.csv";
  const CliResult first = collect(package);
  // A run with failed items still exits with 0.
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_TRUE(first.out.starts_with("复制完成，10 个宝贝失败\n数据包：" + package.string()))
      << first.out;
  // The other completion wording must not appear when items failed.
  EXPECT_EQ(first.out.find("复制已经完成"), std::string::npos);
  const std::vector<std::string> collected = packageIds(package);
  ASSERT_EQ(collected.size(), 2u);

  const CliResult nothingThere = collect(folder_.path() / "other.csv", "--retry-failed");
  // A retry with no earlier run behind it is refused with exit code 2 and names the package in the
  // error.
  EXPECT_EQ(nothingThere.exitCode, 2);
  EXPECT_NE(nothingThere.err.find("没有可以重新采集的失败宝贝：" +
                                  (folder_.path() / "other.csv").string()),
            std::string::npos)
      << nothingThere.err;
  // The refused retry creates no package.
  EXPECT_FALSE(fs::exists(folder_.path() / "other.csv"));

  const size_t requests = gatewayRequests(sim_).size();
  const CliResult retry = collect(package, "--retry-failed");
  EXPECT_EQ(retry.exitCode, 0) << retry.err;
  // The retry asks the gateway only for the ten gone ids; the two collected items come from the
  // journal.
  EXPECT_EQ(askedSince(sim_, requests), goneIds());
  EXPECT_TRUE(retry.out.starts_with("复制完成，10 个宝贝失败\n")) << retry.out;
  // The summary counts all twelve items, two of them succeeding without being asked again.
  EXPECT_NE(retry.out.find("下载总数： 12\n成功下载： 2\n下载失败： 10\n"), std::string::npos)
      << retry.out;
  EXPECT_EQ(packageIds(package), collected);
  expectAllThere(picturesNamedBy(package));
  // The failed list sits next to the package, named after it with .failed.txt, and holds one entry
  // per gone item.
  EXPECT_EQ(readListFile(folder_.path() / "shop.failed.txt")->size(), size_t(kGone));

  // An ordinary run over it replaces the package, unasked as ever on the
  // command line: the finished run stands in no one's way.
  const size_t beforeReplacing = gatewayRequests(sim_).size();
  const CliResult replaced = collect(package);
  EXPECT_EQ(replaced.exitCode, 0) << replaced.err;
  // The ordinary run asks the gateway for all twelve items again, with no --resume or
  // --retry-failed needed on the command line.
  EXPECT_EQ(askedSince(sim_, beforeReplacing).size(), size_t(kGone + 2));
  EXPECT_EQ(packageIds(package), collected);
}

TEST_F(RetryCliTest, AKillInTheMiddleLeavesTheOldPackageWholeAndIsResumedNext) {
  struct Case {
    const char* name;
    std::string choice;
  } const cases[] = {
      {"a retry", "--retry-failed"},
      {"a run replacing the package", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path package = folder_.path() / c.name / "shop.csv";
    const fs::path journal =
        packageLocation(gbkFromPath(package), PackageFormat::assistant5).journal.path;
    ASSERT_EQ(collect(package).exitCode, 0);
    const std::vector<std::string> collected = packageIds(package);
    ASSERT_EQ(collected.size(), 2u);
    std::string oldBytes;
    ASSERT_TRUE(readWholeFile(package, oldBytes));
    const std::set<fs::path> oldPictures = picturesNamedBy(package);
    // A retry goes on with the journal; a replacing run starts a new one.
    const size_t recordsBefore = c.choice.empty() ? 0 : readJournal(journal).records.size();

    ChildProcess child =
        startCli(home_, arguments(package, c.choice), folder_.path() / "killed.txt");
    ASSERT_TRUE(child.started());
    // Killed once the run has recorded an item of its own.
    for (;;) {
      // waitFor returning a value means the process already exited, which would leave nothing to
      // kill.
      ASSERT_FALSE(child.waitFor(1ms).has_value()) << "the run ended before it was killed";
      const JournalReading reading = readJournal(journal);
      // A journal not marked as written that has a new record shows the run is in the middle of
      // its own items.
      if (!reading.packageWritten && reading.records.size() > recordsBefore) break;
    }
    child.kill();

    std::string bytes;
    ASSERT_TRUE(readWholeFile(package, bytes));
    // Killing the process left the old package byte for byte.
    EXPECT_EQ(bytes, oldBytes);
    expectAllThere(oldPictures);
    const CliResult unasked = collect(package);
    // An ordinary run over an unfinished collection is refused with exit code 2 instead of
    // silently replacing it.
    EXPECT_EQ(unasked.exitCode, 2);
    EXPECT_NE(unasked.err.find("的采集没有完成（已采集 "), std::string::npos) << unasked.err;
    const CliResult retried = collect(package, "--retry-failed");
    // A retry is refused as well, and the message points to --resume.
    EXPECT_EQ(retried.exitCode, 2);
    EXPECT_NE(retried.err.find("的采集没有完成；请加 --resume 接着采集"), std::string::npos)
        << retried.err;
    const CliResult resumed = collect(package, "--resume");
    EXPECT_EQ(resumed.exitCode, 0) << resumed.err;
    // The resumed run reports on stderr that it takes items back from the collection record.
    EXPECT_NE(resumed.err.find("接着上次的采集：从采集记录取回 "), std::string::npos)
        << resumed.err;
    EXPECT_EQ(packageIds(package), collected);
    expectAllThere(picturesNamedBy(package));
  }
}

}  // namespace
}  // namespace shopmover::e2e
