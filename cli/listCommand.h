#pragma once
// shopmover-cli [--home DIR] list --mode item|list|store ADDRESS... --out LIST.txt

#include "cli/cliCommon.h"

namespace shopmover::cli {

// Adds every address in turn as the mode says (a store or a category is
// crawled to its end before the next address) and writes the item list file.
// Exit code: kExitDone when every address was recognised, whatever it held;
// kExitOutputFailed when the list file could not be written (a missing
// folder is made first);
// kExitStartFailed on a usage error, or when an address was not recognised
// (no item or store there, a store that does not exist, a page refused or
// unread), the others still added.
int listCommand(const CommandLine& line);

}  // namespace shopmover::cli
