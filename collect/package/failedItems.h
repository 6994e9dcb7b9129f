#pragma once
// The items a run could not collect: one log line each, and the item list
// file beside the package that holds them so that they can be collected
// again. Texts are GBK; thread-safe apart from the file access.

#include <string>
#include <string_view>
#include <vector>

#include "collect/RunHost.h"
#include "collect/package/PackageLocation.h"

namespace shopmover {

// Why an item of a run was not collected.
enum class ItemFailure {
  refusedByEveryKey,  // every application key got an error reply
  gatewayError,       // the gateway in trouble, or no reply or no readable one
  itemGone,           // the gateway says the item does not exist
  noTitle,            // a reply without the item's title
  noMainPicture,      // the reply named main pictures, and none of them could be stored
  stopped,            // the run was stopped while the item was in hand
};

struct FailedItem {
  int row = 0;  // 1-based row of the run's item list
  ListedItem item;
  ItemFailure failure = ItemFailure::noTitle;
  // What the gateway said (code, msg, sub_msg) for refusedByEveryKey and
  // gatewayError; empty when no readable reply came.
  std::string gatewayMessage;
};

// The log message for one failed item (leading blanks, CR LF included):
// thread `workerNumber`, its row of `total`, id, title and reason.
std::string failedItemMessage(const FailedItem& failed, int workerNumber, int total);

// Why the items of `failed` failed, each reason with its count, in the order
// of the reasons' first items: "每一组App都被淘宝接口拒绝：60，…" (GBK).
std::string failureReasonCounts(const std::vector<FailedItem>& failed);

// The head line of a finished run in which `failedCount` items failed, in
// the completion window and the command line's summary (GBK):
// "复制完成，N 个宝贝失败".
std::string failedRunTitle(int failedCount);

struct FailedList {
  std::string path;     // the file written; empty when nothing failed or it could not be written
  std::string message;  // the log message (CR LF included); empty when nothing failed
};

// Writes `failed` in row order as an item list file at the location's failed
// list, beside the package and named like its picture folder, or removes an
// old file there when nothing failed.
FailedList keepFailedItems(const PackageLocation& location, std::vector<FailedItem> failed);

}  // namespace shopmover
