#pragma once
// Running shopmover-cli from a test: to its end, or in the background to be
// killed at a chosen point.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace shopmover::e2e {

struct CliResult {
  int exitCode = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// shopmover-cli --home `home` followed by `arguments` (a shell word list),
// run to its end; standard error passes through a file in `scratch`.
CliResult runCli(const std::filesystem::path& home, const std::string& arguments,
                 const std::filesystem::path& scratch);

// shopmover-cli --home `home` followed by `arguments`, started in the
// background with its standard error going to `errFile`.
pid_t startCli(const std::filesystem::path& home, const std::vector<std::string>& arguments,
               const std::filesystem::path& errFile);

}  // namespace shopmover::e2e
