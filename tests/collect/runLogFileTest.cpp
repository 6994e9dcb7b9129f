/*
 * Tests RunLogFile, which stands between a run and its front end. keepFor points it at a package,
 * and each line given to log is written to a file named after the package plus ".log" and is also
 * passed to the host. runFinished passes the completion on with that log path filled in. The tests
 * check line ends in the file, the resumed flag choosing between appending and starting afresh,
 * and a folder that cannot be written, which leaves the path empty while lines still reach the
 * front end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collect/RunLogFile.h"
#include "platform/atomicFile.h"
#include "platform/runDirectory.h"
#include "tests/support/testFolder.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

// The front end: keeps what reaches it.
class KeepingHost final : public RunHost {
 public:
  // Lines are kept exactly as passed, so a test can compare what the front end got with what went
  // into the file, byte for byte.
  void log(std::string line) override { lines.push_back(std::move(line)); }
  int listedItemCount() override { return 0; }
  ListedItem listedItem(int) override { return {}; }
  Settings settings() override { return {}; }
  void runFinished(const RunCompletion& completion) override { finished.push_back(completion); }

  std::vector<std::string> lines;
  std::vector<RunCompletion> finished;
};

// The log path comes from this package path: folder/shop.csv gives folder/shop.csv.log, as the
// first test checks.
PackageLocation locationIn(const std::filesystem::path& folder) {
  return packageLocation(gbkFromPath(folder / "shop.csv"), PackageFormat::assistant5);
}

std::string fileText(const std::filesystem::path& file) {
  std::string bytes;
  EXPECT_TRUE(readWholeFile(file, bytes)) << file;
  return bytes;
}

TEST(RunLogFile, KeepsEveryLineBesideThePackageAndPassesItOn) {
  TestFolder folder;
  KeepingHost frontEnd;
  RunLogFile log(frontEnd);
  log.keepFor(locationIn(folder.path()), false);
  log.log(gbk("12时 线程：1  开始下载 第：1/2 个宝贝:红色\r\n"));
  // A line with no line end reaches the front end unchanged but is written to the file with CR LF
  // added.
  log.log(gbk("12时 没有换行的行"));
  log.runFinished({.total = 2});

  const std::string expected =
      gbk("12时 线程：1  开始下载 第：1/2 个宝贝:红色\r\n12时 没有换行的行\r\n");
  EXPECT_EQ(fileText(folder.path() / "shop.csv.log"), expected);
  EXPECT_EQ(frontEnd.lines,
            (std::vector<std::string>{gbk("12时 线程：1  开始下载 第：1/2 个宝贝:红色\r\n"),
                                      gbk("12时 没有换行的行")}));
  ASSERT_EQ(frontEnd.finished.size(), 1u);
  EXPECT_EQ(frontEnd.finished[0].total, 2);
  EXPECT_EQ(frontEnd.finished[0].logPath, gbkFromPath(folder.path() / "shop.csv") + ".log");
}

TEST(RunLogFile, ARunThatTakesUpAJournalGoesOnInTheLogAndAnyOtherStartsItAfresh) {
  struct Case {
    bool resumed;
    const char* expected;
  } const cases[] = {{true, "earlier\r\nlater\r\n"}, {false, "later\r\n"}};
  for (const Case& c : cases) {
    TestFolder folder;
    KeepingHost frontEnd;
    RunLogFile log(frontEnd);
    log.keepFor(locationIn(folder.path()), false);
    log.log("earlier\r\n");
    // The second keepFor on the same package decides the outcome: resumed true keeps "earlier" and
    // appends, false truncates so only "later" remains.
    log.keepFor(locationIn(folder.path()), c.resumed);
    log.log("later\r\n");
    EXPECT_EQ(fileText(folder.path() / "shop.csv.log"), c.expected) << c.resumed;
  }
}

TEST(RunLogFile, ALogThatCannotBeWrittenIsNotNamedAndTheLinesStillReachTheFrontEnd) {
  TestFolder folder;
  KeepingHost frontEnd;
  RunLogFile log(frontEnd);
  // The "missing" subfolder is never created, so the log file cannot be opened there.
  log.keepFor(locationIn(folder.path() / "missing"), false);
  log.log("line\r\n");
  log.runFinished({});
  EXPECT_EQ(frontEnd.lines, std::vector<std::string>{"line\r\n"});
  ASSERT_EQ(frontEnd.finished.size(), 1u);
  EXPECT_TRUE(frontEnd.finished[0].logPath.empty());
}

}  // namespace
}  // namespace shopmover
