#pragma once
// Runs the command-line program as a child of a benchmark, its output thrown
// away as a terminal nobody reads would take it, and reports what the child
// itself cost: its wall time and its own resource use (CPU, peak memory), not
// the benchmark's.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <vector>

extern char** environ;

namespace shopmover::bench {

struct ChildRun {
  bool succeeded = false;  // started, ended by itself and exited with 0
  double wallSeconds = 0;
  rusage usage{};
};

// `arguments` after the program's own path (SHOPMOVER_CLI).
inline ChildRun runCommandLine(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), SHOPMOVER_CLI);
  arguments.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  ChildRun run;
  const auto started = std::chrono::steady_clock::now();
  pid_t child = 0;
  int status = -1;
  run.succeeded = posix_spawn(&child, SHOPMOVER_CLI, &quiet, nullptr,
                              const_cast<char**>(arguments.data()), environ) == 0 &&
                  wait4(child, &status, 0, &run.usage) == child && WIFEXITED(status) &&
                  WEXITSTATUS(status) == 0;
  run.wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  posix_spawn_file_actions_destroy(&quiet);
  return run;
}

}  // namespace shopmover::bench
