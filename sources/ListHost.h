#pragma once
// The front end as adding sources and the listing crawler see it. The GUI
// implements it by handing each call to its UI thread, the command line and
// the tests directly.
//
// Threads: every member may be called from the thread that adds a source and
// from the five crawler threads at once. appendRows must leave out the rows
// of items listed already and return the row count that includes its own
// rows; log and showRowCount must not wait for the front end's thread (post
// and return).

#include <cstddef>
#include <string>
#include <vector>

#include "sources/ItemList.h"

namespace shopmover {

class ListHost {
 public:
  // Appends the rows at the end of the item list, in order and together,
  // as ItemList::append does.
  virtual RowsAdded appendRows(std::vector<ItemListRow> rows) = 0;
  // One finished log line (date-time text, message, CR LF), GBK.
  virtual void log(std::string line) = 0;
  // The item count beside the list.
  virtual void showRowCount(size_t count) = 0;

 protected:
  ~ListHost() = default;
};

}  // namespace shopmover
