#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "platform/fileLock.h"
#include "platform/syncedAppendFile.h"

namespace shopmover {
namespace {

namespace fs = std::filesystem;

class LockAndAppendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  const fs::path folder_ = fs::temp_directory_path() / ("lock-test-" + std::to_string(getpid()));
  const fs::path file_ = folder_ / "shop.csv.journal.lock";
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
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  if (child == 0) {
    FileLock lock;
    const char taken = lock.take(file_, nullptr) == LockOutcome::taken ? 1 : 0;
    if (write(ready[1], &taken, 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  char taken = 0;
  ASSERT_EQ(read(ready[0], &taken, 1), 1);
  ASSERT_EQ(taken, 1);
  FileLock mine;
  EXPECT_EQ(mine.take(file_, nullptr), LockOutcome::heldElsewhere);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(fs::exists(file_));  // left behind by the killed holder
  EXPECT_EQ(mine.take(file_, nullptr), LockOutcome::taken);
}

TEST_F(LockAndAppendTest, ALockFileThatCannotBeMadeFailsWithAReason) {
  std::string error;
  FileLock lock;
  EXPECT_EQ(lock.take(folder_ / "missing" / "x.lock", &error), LockOutcome::failed);
  EXPECT_FALSE(error.empty());
}

TEST_F(LockAndAppendTest, AFailedAppendLeavesTheFileEndingAfterItsLastWholeAppend) {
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
}

}  // namespace
}  // namespace shopmover
