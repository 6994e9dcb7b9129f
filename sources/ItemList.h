#pragma once
// The item list: rows in list order, shared by the front end, the listing
// crawler and a collection run. The list never holds one item id twice: the
// marketplace penalises a seller who lists one item twice. Thread-safe: every
// member takes the list's lock, so crawler threads may append while another
// thread reads. Rows are handed out as copies; no reference into the list
// escapes.

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "itemlist/ItemListRow.h"

namespace shopmover {

// What adding rows to the list did.
struct RowsAdded {
  size_t rowCount = 0;           // rows in the whole list afterwards
  size_t duplicatesSkipped = 0;  // rows left out: their item was listed already
};

// The log message of an add that left out `count` rows of items listed
// already (GBK, with its leading blanks and closing CR LF).
std::string duplicatesSkippedMessage(size_t count);
// The log message that closes an add to the list: `added` rows added,
// `skipped` left out as listed already, `rowCount` in the list afterwards
// (GBK, with its leading blanks and closing CR LF).
std::string rowsAddedMessage(size_t added, size_t skipped, size_t rowCount);

class ItemList {
 public:
  // Appends `rows` at the end, keeping their order and keeping them together,
  // except the rows whose id is listed already or stands on an earlier row
  // of `rows`. Ids count as one when they are equal without their blanks at
  // both ends; a row without an id is always taken.
  RowsAdded append(std::vector<ItemListRow> rows);
  size_t size() const;
  // The row at 0-based `index`, or nothing when there is no such row.
  std::optional<ItemListRow> row(size_t index) const;
  std::vector<ItemListRow> rows() const;

  // Removes exactly the rows at the given 0-based indices (in any order;
  // repeated or out-of-range indices are ignored), whatever their titles.
  void removeRows(std::vector<size_t> selected);
  void clear();
  // The list becomes `rows`, each item's first row only.
  RowsAdded replaceAll(std::vector<ItemListRow> rows);
  // Trades rows with `other`: a list filled on another thread goes in at
  // once.
  void swap(ItemList& other);

 private:
  // Moves the rows of items not listed yet to the end of rows_; the caller
  // holds the lock.
  RowsAdded appendNew(std::vector<ItemListRow>& rows);

  mutable std::mutex lock_;
  std::vector<ItemListRow> rows_;
  std::unordered_set<std::string> listedIds_;  // the trimmed ids of rows_
};

}  // namespace shopmover
