#pragma once
// A ListHost for tests: keeps the rows in an ItemList and records the
// messages of the log lines (without their date-time text) and the counts
// shown. Thread-safe like the hosts it stands in for.

#include <mutex>
#include <string>
#include <vector>

#include "sources/ItemList.h"
#include "sources/ListHost.h"

namespace shopmover {

class RecordingHost : public ListHost {
 public:
  RowsAdded appendRows(std::vector<ItemListRow> rows) override {
    return list.append(std::move(rows));
  }
  void log(std::string line) override {
    std::lock_guard guard(lock_);
    // Messages open with two blanks; the date-time text before them has none.
    const size_t message = line.find("  ");
    messages_.push_back(message == std::string::npos ? line : line.substr(message));
  }
  void showRowCount(size_t count) override {
    std::lock_guard guard(lock_);
    shownCounts_.push_back(count);
  }

  std::vector<std::string> messages() const {
    std::lock_guard guard(lock_);
    return messages_;
  }
  std::vector<size_t> shownCounts() const {
    std::lock_guard guard(lock_);
    return shownCounts_;
  }

  ItemList list;

 private:
  mutable std::mutex lock_;
  std::vector<std::string> messages_;
  std::vector<size_t> shownCounts_;
};

}  // namespace shopmover
