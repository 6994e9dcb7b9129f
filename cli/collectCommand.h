#pragma once
// shopmover-cli [--home DIR] collect --list LIST.txt --out PACKAGE.csv
//   [--resume | --restart | --retry-failed]

#include "cli/cliCommon.h"

namespace shopmover::cli {

// Collects every item of the list file into the package and its picture
// folder beside it. Exit code: kExitDone when the run ended, failed items
// included; kExitOutputFailed when the package cannot be written (its folder
// cannot be made or written, found at the start) or was not written (no item
// collected); kExitStartFailed on a usage or start-up failure, which includes
// --retry-failed where no journal of a run with failed items of the same
// list and options is kept beside the package.
int collectCommand(const CommandLine& line);

}  // namespace shopmover::cli
