/*
 * Tests the child runner against the argument echo program. Arguments must come back unchanged
 * through quoting, standard output and error must stay apart, and exit codes must be read. A
 * background child is waited for or killed, a program that is not there reports -1, and
 * thisExecutable names the test program.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tests/support/childProcess.h"
#include "tests/support/testFolder.h"

namespace shopmover {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The echo program's path, supplied by the build as a macro.
const fs::path kEcho = SHOPMOVER_ARGUMENT_ECHO;

// The arguments the echo wrote, each ended by a null byte.
std::vector<std::string> echoed(const std::string& out) {
  std::vector<std::string> arguments;
  // Every argument ends in a null, so each one is collected: an empty argument shows as two nulls
  // in a row, and nothing follows the last null.
  for (size_t start = 0, end; (end = out.find('\0', start)) != std::string::npos; start = end + 1) {
    arguments.push_back(out.substr(start, end - start));
  }
  return arguments;
}

TEST(ChildProcessTest, ArgumentsArriveAsTheyWereGiven) {
  const std::vector<std::string> arguments = {
      "plain",
      "",
      "two words",
      "tab\there",
      "say \"hi\"",
      "\"",
      "ends in a backslash\\",
      "back\\slash",
      "two backslashes\\\\\"and a quote",
      "C:\\Program Files\\shop\\",
      "红色 连衣裙.csv",
      "'single' $HOME * ; | & > %PATH% ^",
  };
  const ProcessResult result = runProcess(kEcho, arguments);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(echoed(result.out), arguments);
}

TEST(ChildProcessTest, OutputsAreKeptApartAndTheExitCodeIsRead) {
  const ProcessResult result = runProcess(kEcho, {"out"}, {{"ECHO_EXIT_CODE", "3"}});
  EXPECT_EQ(result.exitCode, 3);
  // The expected text holds four bytes, including the null that ends the argument.
  EXPECT_EQ(result.out, std::string("out", 4));
  EXPECT_EQ(result.err, "written to standard error\n");
}

TEST(ChildProcessTest, ABackgroundProgramIsWaitedForOrKilled) {
  const TestFolder folder;
  const fs::path errFile = folder.path() / "err";
  {
    ChildProcess waiting(kEcho, {}, {}, errFile, {{"ECHO_WAIT", "1"}});
    ASSERT_TRUE(waiting.started());
    // Ten milliseconds pass while the echo sleeps, so no code is there yet.
    EXPECT_EQ(waiting.waitFor(10ms), std::nullopt);  // it waits to be killed
    waiting.kill();
    // After kill, the recorded -1 is returned without waiting.
    EXPECT_EQ(waiting.waitFor(0ms), -1);
  }
  // The same error file is reused; this constructor truncates it, so only the second child's line
  // remains.
  ChildProcess ending(kEcho, {}, {}, errFile, {{"ECHO_EXIT_CODE", "5"}});
  EXPECT_EQ(ending.wait(), 5);
  std::ifstream err(errFile, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(err), {}), "written to standard error\n");
}

TEST(ChildProcessTest, AProgramThatIsNotThereDoesNotStart) {
  ChildProcess missing(fs::temp_directory_path() / "no-such-program", {}, {}, {});
  EXPECT_FALSE(missing.started());
  EXPECT_EQ(missing.wait(), -1);
  // runProcess still returns, with -1 and whatever the never-written files give.
  EXPECT_EQ(runProcess(fs::temp_directory_path() / "no-such-program", {"a"}).exitCode, -1);
}

TEST(ChildProcessTest, ThisExecutableIsTheRunningTestProgram) {
  EXPECT_EQ(thisExecutable().stem(), "support_tests");
  EXPECT_TRUE(fs::is_regular_file(thisExecutable()));
}

}  // namespace
}  // namespace shopmover
