#include "sources/ItemList.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <unordered_set>

namespace shopmover {

size_t ItemList::append(std::vector<ItemListRow> rows) {
  std::lock_guard guard(lock_);
  rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()),
               std::make_move_iterator(rows.end()));
  return rows_.size();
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
  std::ranges::sort(selected);
  std::lock_guard guard(lock_);
  std::vector<ItemListRow> kept;
  kept.reserve(rows_.size());
  auto nextSelected = selected.begin();
  for (size_t index = 0; index < rows_.size(); ++index) {
    while (nextSelected != selected.end() && *nextSelected < index) ++nextSelected;
    if (nextSelected != selected.end() && *nextSelected == index) continue;
    kept.push_back(std::move(rows_[index]));
  }
  rows_ = std::move(kept);
}

void ItemList::clear() {
  std::lock_guard guard(lock_);
  rows_.clear();
}

void ItemList::replaceAll(std::vector<ItemListRow> rows) {
  std::lock_guard guard(lock_);
  rows_ = std::move(rows);
}

size_t dropRepeatedIds(std::vector<ItemListRow>& rows, const std::vector<ItemListRow>& listed) {
  // Copies of the ids: the rows move while they are sorted out.
  std::unordered_set<std::string> seen;
  seen.reserve(listed.size() + rows.size());
  for (const ItemListRow& row : listed) seen.insert(row.id);
  const auto kept = std::ranges::remove_if(
      rows, [&seen](const ItemListRow& row) { return !seen.insert(row.id).second; });
  const auto dropped = static_cast<size_t>(std::ranges::distance(kept));
  rows.erase(kept.begin(), kept.end());
  return dropped;
}

}  // namespace shopmover
