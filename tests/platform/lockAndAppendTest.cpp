#include <gtest/gtest.h>
#include <unistd.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>
#endif

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <thread>

#include "platform/atomicFile.h"
#include "platform/fileLock.h"
#include "platform/syncedAppendFile.h"
#include "tests/support/childProcess.h"
#include "tests/support/onWindows.h"
#include "tests/support/testFolder.h"

namespace shopmover {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Set, with the lock file as its value, in this program started again as the
// lock holder of TheLockOfAKilledProcessIsTakenOver.
constexpr const char* kHolderVariable = "SHOPMOVER_TEST_LOCK_HOLDER";

// The holder's answers, each a line of its own on its standard output, read
// there rather than from a file the holder renames into place: the rename
// keeps the file open a moment after it appears, and Windows refuses a reader
// that opens it then, which read as an empty answer.
constexpr std::string_view kTakenLine = "lock taken\n";
constexpr std::string_view kRefusedLine = "lock refused\n";

// The holder's part: takes the lock, answers, and waits to be killed.
[[noreturn]] void holdLockUntilKilled(const fs::path& lockFile) {
  FileLock lock;
  const bool taken = lock.take(lockFile, nullptr) == LockOutcome::taken;
  std::cout << (taken ? kTakenLine : kRefusedLine) << std::flush;
  for (;;) std::this_thread::sleep_for(1s);
}

// The holder's output once it holds its answer; nothing before. Read as
// text: on Windows the holder's line ends come as CR LF.
std::optional<std::string> answeredOutput(const fs::path& out) {
  std::string bytes;
  if (!readWholeFile(out, bytes)) return std::nullopt;
  const std::string text = redirectedText(std::move(bytes));
  const bool answered =
      text.find(kTakenLine) != std::string::npos || text.find(kRefusedLine) != std::string::npos;
  return answered ? std::optional(text) : std::nullopt;
}

class LockAndAppendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv(kHolderVariable)) return;  // the holder works in its parent's folder
    testFolder_.emplace();
    folder_ = testFolder_->path();
    file_ = folder_ / "shop.csv.journal.lock";
  }

  // None in the holder: it is killed, and a folder of its own would stay.
  std::optional<TestFolder> testFolder_;
  fs::path folder_;
  fs::path file_;
};

TEST_F(LockAndAppendTest, ASecondHolderIsRefusedUntilTheFirstLetsGo) {
  FileLock first;
  FileLock second;
  ASSERT_EQ(first.take(file_, nullptr), LockOutcome::taken);
  EXPECT_EQ(second.take(file_, nullptr), LockOutcome::heldElsewhere);
  first.release();
  EXPECT_FALSE(fs::exists(file_));
  EXPECT_EQ(second.take(file_, nullptr), LockOutcome::taken);
}

TEST_F(LockAndAppendTest, TheLockOfAKilledProcessIsTakenOver) {
  if (const char* lockFile = std::getenv(kHolderVariable)) holdLockUntilKilled(lockFile);
  const fs::path holderOut = folder_ / "holder.out";
  ChildProcess holder(thisExecutable(),
                      {"--gtest_filter=LockAndAppendTest.TheLockOfAKilledProcessIsTakenOver"},
                      holderOut, {}, {{kHolderVariable, file_.string()}});
  ASSERT_TRUE(holder.started());
  std::optional<std::string> answer;
  while (!(answer = answeredOutput(holderOut))) {
    ASSERT_EQ(holder.waitFor(1ms), std::nullopt) << "the holder ended without answering";
  }
  ASSERT_NE(answer->find(kTakenLine), std::string::npos) << *answer;
  FileLock mine;
  EXPECT_EQ(mine.take(file_, nullptr), LockOutcome::heldElsewhere);
  holder.kill();
  // The killed holder leaves its lock file behind; Windows deletes it with
  // the holder's handle.
  EXPECT_EQ(fs::exists(file_), !kOnWindows);
  EXPECT_EQ(mine.take(file_, nullptr), LockOutcome::taken);
}

TEST_F(LockAndAppendTest, ALockFileThatCannotBeMadeFailsWithAReason) {
  std::string error;
  FileLock lock;
  EXPECT_EQ(lock.take(folder_ / "missing" / "x.lock", &error), LockOutcome::failed);
  EXPECT_FALSE(error.empty());
}

TEST_F(LockAndAppendTest, AFailedAppendLeavesTheFileEndingAfterItsLastWholeAppend) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no limit on the size of a process's files";
#else
  // A limit on the file size makes writes fail past it, as a full disk does;
  // the limit is set in a child so this process keeps its own.
  const fs::path file = folder_ / "journal";
  const pid_t child = fork();
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100, 100};
    setrlimit(RLIMIT_FSIZE, &limit);
    SyncedAppendFile appended;
    std::string error;
    const bool first =
        appended.open(file, 0, &error) && appended.append(std::string(60, 'a'), &error);
    const bool second = appended.append(std::string(60, 'b'), &error);
    _exit(first && !second && !error.empty() ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(fs::file_size(file), 60u);
#endif
}

}  // namespace
}  // namespace shopmover
