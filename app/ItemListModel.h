#pragma once
// The item list and the four text columns the list view "超级列表框1" shows
// of it. The model owns the ItemList, which other threads may append to
// directly (they then call rowsAppended()); the model takes the new rows into
// view on the UI thread, all that arrived meanwhile at once, at most every
// 50 ms. Rows are removed only through the model, on the UI thread, so every
// row in view exists in the ItemList at the same index.
//
// Threads: list() and rowsAppended() from any thread; everything else on the
// UI thread. Whoever appends through list() must be done before the model is
// destroyed.

#include <QAbstractTableModel>
#include <vector>

#include "app/CoalescedCall.h"
#include "sources/ItemList.h"

namespace shopmover {

class ItemListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kTitle = 0, kPrice = 1, kLink = 2, kId = 3, kColumnCount = 4 };

  explicit ItemListModel(QObject* parent = nullptr);

  ItemList& list() { return list_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Rows were appended to the ItemList on some thread.
  void rowsAppended();
  // Takes the rows appended so far into view now.
  void showAppendedRows();

  // The row at `row`, or an empty row when there is none.
  ItemListRow rowAt(int row) const;
  std::vector<ItemListRow> rows() const { return list_.rows(); }
  // Removes exactly these rows (any order; repeats and rows out of range
  // ignored). Up to kRunsRemovedOneByOne runs of neighbouring rows are
  // removed run by run, so views keep their selection and place; more reset
  // the model.
  void removeRowsAt(std::vector<int> rows);
  static constexpr long kRunsRemovedOneByOne = 16;
  void clearRows();
  // The list becomes `rows`, each item's first row only.
  RowsAdded replaceRows(std::vector<ItemListRow> rows);
  // The list takes the rows of `fresh`, filled on another thread, which
  // gets the old ones.
  void takeRowsOf(ItemList& fresh);
  // Appends the rows of items not listed yet at the end and shows them at once.
  RowsAdded appendRows(std::vector<ItemListRow> rows);

 signals:
  // The number of rows shown changed.
  void rowCountChanged(int count);

 private:
  ItemList list_;
  int shownRows_ = 0;
  CoalescedCall showAppended_;
};

}  // namespace shopmover
