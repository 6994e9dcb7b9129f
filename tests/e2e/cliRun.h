#pragma once
// Running shopmover-cli from a test: to its end, or in the background to be
// killed at a chosen point. Arguments are UTF-8 texts, one word each.

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/childProcess.h"

namespace shopmover::e2e {

using CliResult = ProcessResult;

// A path as an argument: its UTF-8 text. (path::string() gives the system's
// code page on Windows, which is not UTF-8.)
std::string utf8Argument(const std::filesystem::path& path);

// shopmover-cli --home `home` followed by `arguments`, run to its end. Line
// ends in its output are LF, as the program writes them (the C runtime on
// Windows turns them into CR LF on the way).
CliResult runCli(const std::filesystem::path& home, const std::vector<std::string>& arguments);

// The same on a disk that fills up: no file the program writes may grow past
// `capKib` KiB (a limit on the size of the process's files; not on
// Windows, which has none). Its standard error reaches the result whole all
// the same.
CliResult runCliWithFileCap(const std::filesystem::path& home,
                            const std::vector<std::string>& arguments, int capKib);

// The same, started in the background with its standard error going to
// `errFile` and its standard output nowhere.
ChildProcess startCli(const std::filesystem::path& home, const std::vector<std::string>& arguments,
                      const std::filesystem::path& errFile);

}  // namespace shopmover::e2e
