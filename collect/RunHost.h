#pragma once
// The front end as a collection run sees it. The run reaches the window (or
// the terminal) only through this interface; the GUI implements it by handing
// each call to its UI thread, the command line and the tests directly.
//
// Threads: listedItemCount and settings are called only from planRun, on the
// caller's thread, once per start. listedItem is called from planRun and
// startRun and, while the run goes, from its workers as they take up rows:
// the run holds no copy of the list, so listedItem must be thread-safe and
// hand out the rows as they stood when the run was planned, until the run
// has ended or been stopped. log and runFinished are called from worker
// threads (log also from startRun); they must not wait for the front end's
// thread (post and return).

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "collect/options/Settings.h"

namespace shopmover {

// What a run reads of one row of the item list.
struct ListedItem {
  std::string title;   // GBK
  std::string itemId;  // the numeric item id, as text
  std::string price;   // GBK, as listed; kept for the list of failed items
  std::string link;    // GBK, as listed; kept for the list of failed items
};

// The rows of an item list, read one at a time by their 1-based number, so
// that nothing has to hold the whole list. Cheap to copy; thread-safe as long
// as the reader it is made of is.
class ListedItems {
 public:
  ListedItems(int count, std::function<ListedItem(int rowNumber)> row)
      : count_(count), row_(std::move(row)) {}
  // Views rows held whole; `items` must outlive the view, as with std::span.
  ListedItems(const std::vector<ListedItem>& items)
      : count_(static_cast<int>(items.size())),
        row_([&items](int rowNumber) { return items[static_cast<size_t>(rowNumber - 1)]; }) {}

  int count() const { return count_; }
  ListedItem row(int rowNumber) const { return row_(rowNumber); }

 private:
  int count_ = 0;
  std::function<ListedItem(int rowNumber)> row_;
};

// Why a run stopped itself before its end, as a stop (停止) would: no key
// of the run could be used any more.
enum class RunHalt {
  none,
  callQuotaUsedUp,  // every key rests longer than a wait: a later run goes on
  noKeyAccepted,    // the gateway refused every key
};

// The counts of an ended run and what became of its package file.
struct RunCompletion {
  int total = 0;
  int succeeded = 0;
  int failed = 0;
  // Pictures of collected items that could not be stored: main and property
  // pictures left out of their rows and description pictures, which are
  // also counted on their own.
  int picturesFailed = 0;
  int descriptionPicturesFailed = 0;
  std::string packagePath;  // GBK
  bool packageWritten = false;
  std::string writeError;  // why the file could not be written (GBK); empty when written
  // Where the rows went when the package could not be written (GBK); empty
  // when it was written or the rows could not be kept either.
  std::string rowsKeptAt;
  // The item list file holding the items that failed (GBK); empty when none
  // failed or it could not be written.
  std::string failedListPath;
  // Why the items failed, each reason counted (GBK), when none succeeded:
  // such a run writes no package (writeError is "没有采集到任何宝贝").
  std::string failureReasons;
  // The file holding every line of the run (GBK); empty when it could not be
  // written whole.
  std::string logPath;
  // A halted run wrote no package (writeError says why) and kept its journal
  // (rowsKeptAt); failed counts the items that failed before the halt.
  RunHalt halt = RunHalt::none;
};

class RunHost {
 public:
  // One finished log line (date-time text, message, CR LF), GBK.
  virtual void log(std::string line) = 0;
  virtual int listedItemCount() = 0;
  // Row 1..listedItemCount of the item list, as it stood when the run was
  // planned.
  virtual ListedItem listedItem(int rowNumber) = 0;
  // The options as the configuration page shows them now; a run takes them
  // once, when it is planned.
  virtual Settings settings() = 0;
  // The run ended through its last worker, or halted itself (never after a
  // stop).
  virtual void runFinished(const RunCompletion& completion) = 0;

 protected:
  ~RunHost() = default;
};

}  // namespace shopmover
