// Packages written at the end of a run from its journal, in-process against
// a store that answers some items as gone: a run stopped and taken up again,
// with or without a torn last record, and a retry of the failed items write
// the package an uninterrupted run writes, byte for byte apart from the
// pictures' fresh names and the package's folder; and each holds exactly the
// rows of its journal's standing records, as a package written in one piece
// from those rows.

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <thread>

#include "collect/CollectionRun.h"
#include "collect/journal/RunJournal.h"
#include "collect/package/PackageLocation.h"
#include "collect/package/packageWriter.h"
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

constexpr int kItems = 12;
constexpr PackageFormat kFormat = PackageFormat::assistant5;

std::string fileBytes(const fs::path& file) {
  std::string bytes;
  EXPECT_TRUE(readWholeFile(file, bytes)) << file;
  return bytes;
}

// The package's bytes with what differs between two runs of the same list
// masked: the pictures' fresh names and the package's folder.
std::string maskedBytes(const fs::path& package) {
  static const std::regex kPictureName("[0-9a-f]{32}");
  const std::string bytes =
      replaceAll(fileBytes(package), gbkFromPath(package.parent_path()), "<folder>");
  return std::regex_replace(bytes, kPictureName, "#");
}

// The package a writer in one piece makes from the rows of the journal's
// last succeeded record of each row, in list order.
std::string packageOfStandingRecords(const fs::path& package) {
  const PackageLocation location = packageLocation(gbkFromPath(package), kFormat);
  std::map<int, ItemOutcome> standing;
  for (const ItemOutcome& record : readJournal(location.journal.path).records) {
    standing[record.position] = record;
  }
  std::string rows;
  for (const auto& [position, record] : standing) {
    if (record.succeeded) rows += record.row;
  }
  const fs::path whole = package.parent_path() / "whole.csv";
  EXPECT_TRUE(writePackageFile(whole, kFormat, rows));
  return fileBytes(whole);
}

class JournalPackageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { initNetworking(); }

  // A run of the store's items into `package`; stopped once `stopAfter`
  // items are done when it is not 0, otherwise to its end.
  void collect(const fs::path& package, JournalChoice choice, int stopAfter = 0) {
    Settings settings;
    settings.downloadDescPictures = true;
    RecordingHost host(storeItems(store_, kItems), settings);
    CollectionRun run(host, loadPresetKeys(store_.baseUrl()), servicesOf(store_),
                      kTestGatewaySecond);
    const RunStart start = run.startRun(run.planRun(gbkFromPath(package)), choice);
    ASSERT_TRUE(start.started) << gbkToUtf8(start.refusal);
    if (stopAfter == 0) {
      const std::optional<RunCompletion> completion = host.waitForEnd();
      ASSERT_TRUE(completion.has_value()) << "the run did not end";
      ASSERT_TRUE(completion->packageWritten);
      ASSERT_GT(completion->failed, 0);  // so the journal stays for comparison
      return;
    }
    for (int i = 0; i < 2000 && run.itemsDone() < stopAfter; ++i) std::this_thread::sleep_for(5ms);
    run.stopRun();
    ASSERT_GE(run.itemsDone(), stopAfter);
    ASSERT_EQ(host.finishedRuns(), 0) << "the run ended before it was stopped";
  }

  TestFolder folder_;
  sim::SimServer store_{{.itemCount = kItems, .latencyMs = 10, .goneShare = 0.25}};
};

TEST_F(JournalPackageTest, ResumedAndRetriedRunsWriteThePackageOfAnUninterruptedOne) {
  const fs::path reference = folder_.path() / "reference" / "shop.csv";
  collect(reference, JournalChoice::none);
  EXPECT_EQ(fileBytes(reference), packageOfStandingRecords(reference));

  struct Case {
    const char* name;
    int stopAfter;        // items done before the first run is stopped; 0: it runs to its end
    bool tearLastRecord;  // the journal then ends inside its last record
  } const cases[] = {
      {"stopped and resumed", 4, false},
      {"stopped, last record torn, resumed", 4, true},
      {"retried", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path package = folder_.path() / c.name / "shop.csv";
    fs::create_directories(package.parent_path());
    collect(package, JournalChoice::none, c.stopAfter);
    const fs::path journal = packageLocation(gbkFromPath(package), kFormat).journal.path;
    if (c.tearLastRecord) {
      const std::string bytes = fileBytes(journal);
      ASSERT_TRUE(writeFileAtomically(journal, bytes.substr(0, bytes.size() - 5)));
    }
    collect(package, JournalChoice::resume);
    EXPECT_EQ(maskedBytes(package), maskedBytes(reference));
    EXPECT_EQ(fileBytes(package), packageOfStandingRecords(package));
  }
}

}  // namespace
}  // namespace shopmover::e2e
