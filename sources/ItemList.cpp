/*
 * Keeps the rows in order, with a set of their trimmed ids beside them. Appends through appendNew
 * leave out a row whose id is already listed, including an id seen earlier in the same batch.
 * removeRows and clear take ids out of the set along with their rows, so a removed item can be
 * added again. Each public member holds the lock for its whole work.
 */
#include "sources/ItemList.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "text/gbkText.h"

namespace shopmover {
namespace {

std::string idKey(const ItemListRow& row) { return std::string(trimBlanks(row.id)); }

}  // namespace

std::string duplicatesSkippedMessage(size_t count) {
  return gbk("  跳过重复宝贝：") + formatInteger(static_cast<long long>(count)) + gbk(" 个\r\n");
}

std::string rowsAddedMessage(size_t added, size_t skipped, size_t rowCount) {
  const auto count = [](size_t value) { return formatInteger(static_cast<long long>(value)); };
  return gbk("  本次添加：") + count(added) + gbk(" 个宝贝，跳过重复：") + count(skipped) +
         gbk(" 个，列表共：") + count(rowCount) + gbk(" 个\r\n");
}

RowsAdded ItemList::appendNew(std::vector<ItemListRow>& rows) {
  RowsAdded added;
  // No reserve for the rows: reserving exactly what one page adds would undo
  // the vector's doubling and move the whole list on every page.
  for (ItemListRow& row : rows) {
    std::string key = idKey(row);
    // A row with an empty id never enters the set, so it is always appended. Example: ids " 5",
    // "5" and "" on an empty list append the first and third rows and skip one.
    if (!key.empty() && !listedIds_.insert(std::move(key)).second) {
      ++added.duplicatesSkipped;
      continue;
    }
    rows_.push_back(std::move(row));
  }
  added.rowCount = rows_.size();
  return added;
}

RowsAdded ItemList::append(std::vector<ItemListRow> rows) {
  std::lock_guard guard(lock_);
  return appendNew(rows);
}

size_t ItemList::size() const {
  std::lock_guard guard(lock_);
  return rows_.size();
}

std::optional<ItemListRow> ItemList::row(size_t index) const {
  std::lock_guard guard(lock_);
  if (index >= rows_.size()) return std::nullopt;
  return rows_[index];
}

std::vector<ItemListRow> ItemList::rows() const {
  std::lock_guard guard(lock_);
  return rows_;
}

void ItemList::removeRows(std::vector<size_t> selected) {
  // Sorting happens before the lock is taken, and lets the walk below meet the indices in step
  // with the rows.
  std::ranges::sort(selected);
  std::lock_guard guard(lock_);
  std::vector<ItemListRow> kept;
  kept.reserve(rows_.size());
  auto nextSelected = selected.begin();
  for (size_t index = 0; index < rows_.size(); ++index) {
    while (nextSelected != selected.end() && *nextSelected < index) ++nextSelected;
    if (nextSelected != selected.end() && *nextSelected == index) {
      listedIds_.erase(idKey(rows_[index]));
      continue;
    }
    kept.push_back(std::move(rows_[index]));
  }
  rows_ = std::move(kept);
}

void ItemList::clear() {
  std::lock_guard guard(lock_);
  rows_.clear();
  listedIds_.clear();
}

void ItemList::swap(ItemList& other) {
  // Swapping with itself would lock the same mutex twice; scoped_lock takes both locks without
  // deadlock in whichever order two threads swap.
  if (&other == this) return;
  std::scoped_lock guard(lock_, other.lock_);
  rows_.swap(other.rows_);
  listedIds_.swap(other.listedIds_);
}

RowsAdded ItemList::replaceAll(std::vector<ItemListRow> rows) {
  std::lock_guard guard(lock_);
  rows_.clear();
  // The id set is cleared along with the rows, so the new rows are checked only against each
  // other.
  listedIds_.clear();
  return appendNew(rows);
}

}  // namespace shopmover
