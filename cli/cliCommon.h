#pragma once
// What the commands of shopmover-cli share: the command line's shape, the
// exit codes, the run directory's services and the terminal output.
// printGbk and printUtf8 may be called from any thread; each call's text
// reaches the terminal whole.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/ServiceConfig.h"

namespace shopmover::cli {

enum ExitCode : int {
  kExitDone = 0,             // the job ran to its end (failed items included)
  kExitOutputFailed = 1,     // the result could not be written
  kExitStartFailed = 2,      // a usage or start-up failure, or an address list did not recognise
  kExitCallQuotaUsedUp = 3,  // the run stopped: every key's call quota is used up for now
  kExitNoKeyAccepted = 4,    // the run stopped: the gateway refused every key
};

// shopmover-cli [--home DIR] COMMAND ARGUMENTS...
struct CommandLine {
  std::filesystem::path home;  // the run directory: --home, else the executable's folder
  std::string command;
  std::vector<std::string> arguments;  // after the command
};

// Nothing when the line has no command or --home lacks its folder.
// `arguments` are UTF-8, the program's name first.
std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& arguments);

// The value of "--name VALUE" among a command's arguments; nothing when the
// option is missing, lacks its value or appears twice. `unknown` collects
// arguments that are none of `names` or their values.
struct CommandOptions {
  std::vector<std::pair<std::string, std::string>> values;
  std::vector<std::string> unknown;
  std::optional<std::string> value(std::string_view name) const;
};
CommandOptions readCommandOptions(const std::vector<std::string>& arguments,
                                  const std::vector<std::string_view>& names);

// Reads options/services.ini of the run directory and reports its problems
// on the terminal; nothing when the services cannot be used at all (a
// ca_file that cannot be read), which it says.
std::optional<ServiceConfig> prepareServices(const std::filesystem::path& home);

// Terminal output (see platform/terminalOutput.h for how it reaches a
// Windows console): program texts are GBK. Log lines and problems go to
// standard error, a command's result to standard output.
void printGbk(std::string_view gbkText);
void printUtf8(std::string_view utf8Text);
void printResult(std::string_view gbkText);

}  // namespace shopmover::cli
