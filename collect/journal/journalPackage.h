#pragma once
// The package file written at the end of a run from the run's journal, so
// that no finished row need stay in memory while the run goes on: one pass
// over the journal finds, for each row of the list, the record that stands
// (the last whole one of that row), and the rows of those that succeeded are
// then copied into the package in list order, one at a time. Thread-safe as
// long as no one appends to the journal meanwhile.

#include <functional>
#include <string>

#include "collect/journal/RunJournal.h"
#include "collect/package/PackageLocation.h"

namespace shopmover {

struct JournalPackage {
  bool written = false;
  std::string error;  // why not (UTF-8); empty when written
};

// Writes the package at `location` from the journal beside it, whose list
// has `itemTotal` rows and whose standing records hold `expectedRows`
// succeeded ones: the package is written only when every one of them could
// be read back. `eachRow` sees each record whose row goes in, in list order.
// The package replaces any earlier file whole, or not at all.
JournalPackage writePackageFromJournal(const PackageLocation& location, int itemTotal,
                                       int expectedRows,
                                       const std::function<void(const ItemOutcome&)>& eachRow);

}  // namespace shopmover
