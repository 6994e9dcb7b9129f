#pragma once
// The item list: rows in list order, shared by the front end, the listing
// crawler and a collection run. Thread-safe: every member takes the list's
// lock, so crawler threads may append while another thread reads. Rows are
// handed out as copies; no reference into the list escapes.

#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

#include "sources/ItemListRow.h"

namespace shopmover {

class ItemList {
 public:
  // Appends `rows` at the end, keeping their order and keeping them together;
  // returns the number of rows in the whole list afterwards.
  size_t append(std::vector<ItemListRow> rows);
  size_t size() const;
  // The row at 0-based `index`, or nothing when there is no such row.
  std::optional<ItemListRow> row(size_t index) const;
  std::vector<ItemListRow> rows() const;

  // Removes exactly the rows at the given 0-based indices (in any order;
  // repeated or out-of-range indices are ignored), whatever their titles.
  void removeRows(std::vector<size_t> selected);
  void clear();
  void replaceAll(std::vector<ItemListRow> rows);

 private:
  mutable std::mutex lock_;
  std::vector<ItemListRow> rows_;
};

// Removes from `rows` each row whose item id is already among `listed` or
// repeats the id of an earlier row of `rows`; returns how many it removed.
size_t dropRepeatedIds(std::vector<ItemListRow>& rows, const std::vector<ItemListRow>& listed);

}  // namespace shopmover
