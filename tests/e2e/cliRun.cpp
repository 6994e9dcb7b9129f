#include "cliRun.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "platform/atomicFile.h"

namespace shopmover::e2e {

CliResult runCli(const std::filesystem::path& home, const std::string& arguments,
                 const std::filesystem::path& scratch) {
  const std::filesystem::path errFile = scratch / "stderr.txt";
  const std::string command = std::string("'") + SHOPMOVER_CLI + "' --home '" + home.string() +
                              "' " + arguments + " 2>'" + errFile.string() + "'";
  CliResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) result.out.append(buffer, n);
  const int status = pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  readWholeFile(errFile, result.err);
  return result;
}

pid_t startCli(const std::filesystem::path& home, const std::vector<std::string>& arguments,
               const std::filesystem::path& errFile) {
  std::vector<std::string> words = {SHOPMOVER_CLI, "--home", home.string()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int nothing = open("/dev/null", O_WRONLY);
    if (err < 0 || nothing < 0 || dup2(err, 2) < 0 || dup2(nothing, 1) < 0) _exit(127);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return child;
}

}  // namespace shopmover::e2e
