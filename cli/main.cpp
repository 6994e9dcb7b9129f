// shopmover-cli: the command-line front end over the same core as the window.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cliCommon.h"
#include "cli/collectCommand.h"
#include "cli/listCommand.h"
#include "net/curlGlobal.h"
#include "platform/commandLine.h"

namespace {

using shopmover::cli::CommandLine;

struct Command {
  std::string_view name;
  int (*run)(const CommandLine&);
};

constexpr Command kCommands[] = {
    {"collect", shopmover::cli::collectCommand},
    {"list", shopmover::cli::listCommand},
};

constexpr std::string_view kUsage =
    "usage: shopmover-cli [--home DIR] COMMAND ...\n"
    "  collect --list LIST.txt --out PACKAGE.csv   collect the listed items into a data package\n"
    "      --resume    go on with the unfinished last run into PACKAGE.csv\n"
    "      --restart   discard the unfinished last run and collect everything\n"
    "      --retry-failed  collect again, into the same package, the items that failed\n"
    "                  in the last run of this list into PACKAGE.csv\n"
    "  list --mode item|list|store ADDRESS... --out LIST.txt\n"
    "      add items, category listings or stores to an item list file\n"
    "  --help, -h    show this text        --version    show the version\n"
    "--home DIR is the run directory (options/options.ini, options/services.ini);\n"
    "it defaults to the folder of this program.\n"
    "Exit codes: 0 done; 1 the result could not be written; 2 a usage or start-up\n"
    "failure (also --retry-failed where no run of the list with failed items kept its\n"
    "journal beside PACKAGE.csv), or an address given to list was not recognised (the\n"
    "others are added);\n"
    "3 collect stopped because every application key's call quota is used up (run it\n"
    "again later with --resume); 4 collect stopped because the gateway accepts none of\n"
    "the application keys.\n";

bool asks(const std::vector<std::string>& arguments,
          std::initializer_list<std::string_view> options) {
  return std::any_of(arguments.begin() + 1, arguments.end(), [&](const std::string& argument) {
    return std::find(options.begin(), options.end(), argument) != options.end();
  });
}

}  // namespace

int main(int argc, char** argv) {
  shopmover::useUtf8Terminal();
  const std::vector<std::string> arguments = shopmover::commandLineArguments(argc, argv);
  if (asks(arguments, {"--help", "-h"})) {
    shopmover::cli::printResult(kUsage);
    return shopmover::cli::kExitDone;
  }
  if (asks(arguments, {"--version"})) {
    shopmover::cli::printResult(std::string("shopmover-cli ") + SHOPMOVER_VERSION + "\n");
    return shopmover::cli::kExitDone;
  }
  shopmover::initNetworking();
  const std::optional<CommandLine> line = shopmover::cli::parseCommandLine(arguments);
  if (line) {
    for (const Command& command : kCommands) {
      if (command.name == line->command) return command.run(*line);
    }
  }
  shopmover::cli::printUtf8(kUsage);
  return shopmover::cli::kExitStartFailed;
}
