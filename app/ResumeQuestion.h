#pragma once
// The question a start of a run asks when an earlier run into the same
// package did not finish: go on with it (继续), start over (重新开始) or do
// nothing (取消). UI thread only.

#include <QWidget>
#include <optional>

#include "collect/CollectionRun.h"

namespace shopmover {

// What a run of `plan` should do with the journal at the plan's location, or
// nothing when the user cancelled or another run writes that package.
std::optional<JournalChoice> askAboutUnfinishedRun(QWidget* parent, const CollectionRun& run,
                                                   const RunPlan& plan);

}  // namespace shopmover
