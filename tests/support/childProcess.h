#pragma once
// Running another program from a test: its arguments handed over one by one
// as they are (no shell in between), its output kept, its exit code read; or
// in the background, to be waited for or killed. Texts are UTF-8, as
// std::filesystem::path::string() gives them here on every system; on Windows
// the arguments reach the program as UTF-16 on its command line, quoted so
// that the usual command-line parsing gives them back unchanged.
// One ChildProcess is used from one thread at a time.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace shopmover {

// Variables added to (or replacing those in) the child's environment:
// name, value.
using EnvironmentAdditions = std::vector<std::pair<std::string, std::string>>;

class ChildProcess {
 public:
  // Starts `program` with `arguments`. Its standard input is empty; its
  // standard output and error go to the files named (made afresh), or
  // nowhere for an empty path.
  ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
               const std::filesystem::path& outFile, const std::filesystem::path& errFile,
               const EnvironmentAdditions& environment = {});
  // Kills the program if it still runs.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return started_; }
  // The exit code once the program has ended, waiting at most `limit` for
  // it; nothing while it still runs. -1 for a program that did not start,
  // was killed or ended by a signal.
  std::optional<int> waitFor(std::chrono::milliseconds limit);
  // The exit code, waiting as long as it takes.
  int wait();
  // Ends the program at once, unless it has ended, and waits for it.
  void kill();

 private:
  bool started_ = false;
  std::optional<int> exitCode_;
#ifdef _WIN32
  void* process_ = nullptr;
#else
  int pid_ = -1;
#endif
};

struct ProcessResult {
  int exitCode = -1;  // as ChildProcess::wait gives it
  std::string out;    // standard output, as redirectedText reads it
  std::string err;    // standard error, as redirectedText reads it
};

// What a program wrote to a redirected standard stream, as UTF-8 text with
// LF line ends. On Windows such text comes in the system's code page (GBK
// on a Chinese system) with CR LF line ends; elsewhere it is UTF-8 as is.
std::string redirectedText(std::string bytes);

// Runs `program` with `arguments` to its end.
ProcessResult runProcess(const std::filesystem::path& program,
                         const std::vector<std::string>& arguments,
                         const EnvironmentAdditions& environment = {});

// The executable of the running test program, to start it again as a child
// in another role.
std::filesystem::path thisExecutable();

}  // namespace shopmover
