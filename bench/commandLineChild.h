#pragma once
// Runs the command-line program (or another program) as a child of a
// benchmark, its output thrown away as a terminal nobody reads would take it,
// or its standard error read line by line as it comes, and reports what the
// child itself cost: its wall time and its own resource use (CPU, peak
// memory), not the benchmark's.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace shopmover::bench {

struct ChildRun {
  bool succeeded = false;  // started, ended by itself and exited with 0
  bool killed = false;     // ended by the line watcher
  double wallSeconds = 0;
  rusage usage{};
};

// Sees each line the child writes to its standard error (UTF-8, without its
// line end) as soon as the line is whole; false has the child killed at once.
using LineWatcher = std::function<bool(std::string_view line)>;

namespace detail {

// Reads the child's standard error from `pipe` to its end, line by line, and
// kills the child when the watcher asks to. True when it did.
inline bool watchLines(int pipe, pid_t child, const LineWatcher& watch) {
  bool killed = false;
  std::string pending;
  char chunk[65536];
  for (ssize_t got; (got = read(pipe, chunk, sizeof chunk)) != 0;) {
    if (got < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (killed) continue;  // drained, so that the child never blocks on a full pipe
    pending.append(chunk, static_cast<size_t>(got));
    size_t start = 0;
    for (size_t end; !killed && (end = pending.find('\n', start)) != std::string::npos;
         start = end + 1) {
      if (!watch(std::string_view(pending).substr(start, end - start))) {
        kill(child, SIGKILL);
        killed = true;
      }
    }
    pending.erase(0, start);
  }
  return killed;
}

}  // namespace detail

// `program` with `arguments` after its own path. With a watcher, the child's
// standard error goes to it; without one, nowhere.
inline ChildRun runProgram(const char* program, std::vector<const char*> arguments,
                           const LineWatcher& watch = {}) {
  arguments.insert(arguments.begin(), program);
  arguments.push_back(nullptr);
  int errorPipe[2] = {-1, -1};
  if (watch && pipe(errorPipe) != 0) return {};
  posix_spawn_file_actions_t outputs;
  posix_spawn_file_actions_init(&outputs);
  posix_spawn_file_actions_addopen(&outputs, 1, "/dev/null", O_WRONLY, 0);
  if (watch) {
    posix_spawn_file_actions_adddup2(&outputs, errorPipe[1], 2);
    posix_spawn_file_actions_addclose(&outputs, errorPipe[0]);
    posix_spawn_file_actions_addclose(&outputs, errorPipe[1]);
  } else {
    posix_spawn_file_actions_addopen(&outputs, 2, "/dev/null", O_WRONLY, 0);
  }
  ChildRun run;
  const auto started = std::chrono::steady_clock::now();
  pid_t child = 0;
  int status = -1;
  const bool spawned = posix_spawn(&child, program, &outputs, nullptr,
                                   const_cast<char**>(arguments.data()), environ) == 0;
  if (watch) {
    close(errorPipe[1]);
    if (spawned) run.killed = detail::watchLines(errorPipe[0], child, watch);
    close(errorPipe[0]);
  }
  run.succeeded = spawned && wait4(child, &status, 0, &run.usage) == child && WIFEXITED(status) &&
                  WEXITSTATUS(status) == 0;
  run.wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  posix_spawn_file_actions_destroy(&outputs);
  return run;
}

// The command line (SHOPMOVER_CLI) with `arguments` after its own path.
inline ChildRun runCommandLine(std::vector<const char*> arguments, const LineWatcher& watch = {}) {
  return runProgram(SHOPMOVER_CLI, std::move(arguments), watch);
}

}  // namespace shopmover::bench
