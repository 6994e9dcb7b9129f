#include "app/ItemListModel.h"

#include <algorithm>
#include <utility>

#include "app/textBridge.h"

namespace shopmover {

namespace {

const std::string& cellOf(const ItemListRow& row, int column) {
  switch (column) {
    case ItemListModel::kTitle:
      return row.title;
    case ItemListModel::kPrice:
      return row.price;
    case ItemListModel::kLink:
      return row.link;
    default:
      return row.id;
  }
}

}  // namespace

ItemListModel::ItemListModel(QObject* parent)
    : QAbstractTableModel(parent),
      showAppended_(
          this, [this] { showAppendedRows(); }, std::chrono::milliseconds(50)) {}

int ItemListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : shownRows_;
}

int ItemListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant ItemListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) return {};
  // Only the rows in view are read, one at a time, so a long list costs
  // nothing until it is painted.
  return fromGbk(cellOf(rowAt(index.row()), index.column()));
}

QVariant ItemListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const char* const kHeaders[kColumnCount] = {"名称", "价格", "宝贝地址", "ID"};
  if (section < 0 || section >= kColumnCount) return {};
  return QString::fromUtf8(kHeaders[section]);
}

void ItemListModel::rowsAppended() { showAppended_.request(); }

void ItemListModel::showAppendedRows() {
  const int total = static_cast<int>(list_.size());
  if (total <= shownRows_) return;
  beginInsertRows({}, shownRows_, total - 1);
  shownRows_ = total;
  endInsertRows();
  emit rowCountChanged(shownRows_);
}

ItemListRow ItemListModel::rowAt(int row) const {
  if (row < 0 || row >= shownRows_) return {};
  return list_.row(static_cast<size_t>(row)).value_or(ItemListRow{});
}

void ItemListModel::removeRowsAt(std::vector<int> rows) {
  std::erase_if(rows, [this](int row) { return row < 0 || row >= shownRows_; });
  std::ranges::sort(rows);
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  if (rows.empty()) return;
  long runs = 1;
  for (size_t k = 1; k < rows.size(); ++k) runs += rows[k] != rows[k - 1] + 1 ? 1 : 0;
  if (runs > kRunsRemovedOneByOne) {
    // Each run told on its own costs the views a pass over every row, and
    // the list one move of all the rows after it: thousands of scattered
    // rows go at once.
    beginResetModel();
    list_.removeRows({rows.begin(), rows.end()});
    shownRows_ -= static_cast<int>(rows.size());
    endResetModel();
    emit rowCountChanged(shownRows_);
    return;
  }
  // Runs of neighbouring rows from the bottom up, so the rows above a run
  // keep their numbers while it goes.
  auto runEnd = rows.end();
  while (runEnd != rows.begin()) {
    auto runBegin = std::prev(runEnd);
    while (runBegin != rows.begin() && *std::prev(runBegin) == *runBegin - 1) --runBegin;
    const int first = *runBegin;
    const int last = *std::prev(runEnd);
    beginRemoveRows({}, first, last);
    std::vector<size_t> indices;
    for (int row = first; row <= last; ++row) indices.push_back(static_cast<size_t>(row));
    list_.removeRows(std::move(indices));
    shownRows_ -= last - first + 1;
    endRemoveRows();
    runEnd = runBegin;
  }
  emit rowCountChanged(shownRows_);
}

void ItemListModel::clearRows() { replaceRows({}); }

void ItemListModel::takeRowsOf(ItemList& fresh) {
  beginResetModel();
  list_.swap(fresh);
  shownRows_ = static_cast<int>(list_.size());
  endResetModel();
  emit rowCountChanged(shownRows_);
}

RowsAdded ItemListModel::appendRows(std::vector<ItemListRow> rows) {
  const RowsAdded added = list_.append(std::move(rows));
  showAppendedRows();
  return added;
}

RowsAdded ItemListModel::replaceRows(std::vector<ItemListRow> rows) {
  beginResetModel();
  const RowsAdded added = list_.replaceAll(std::move(rows));
  shownRows_ = static_cast<int>(added.rowCount);
  endResetModel();
  emit rowCountChanged(shownRows_);
  return added;
}

}  // namespace shopmover
