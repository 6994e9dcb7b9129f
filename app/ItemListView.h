#pragma once
// The list view "超级列表框1" with what the user can do to the item list:
// delete the selected rows (Delete), select all (Ctrl+A), copy the selected
// titles (Ctrl+C), clear, import and export the list (a text file or a
// workbook), open an item's link, copy its name or link, and open the list
// in a spreadsheet; the popup menu "列表菜单" offers most of these where the
// list is right-clicked.
// Deleting more than one row and clearing ask first. An import reads its
// file on a pool thread, and an export and the spreadsheet write theirs, so
// a long list leaves the window responsive.
// The title and address columns share the width the others leave. UI thread
// only.

#include <QFutureWatcher>
#include <QMenu>
#include <QTreeView>
#include <filesystem>
#include <memory>

#include "app/ItemListModel.h"
#include "itemlist/listFile.h"

namespace shopmover {

class ItemListView : public QTreeView {
  Q_OBJECT

 public:
  explicit ItemListView(ItemListModel& model, QWidget* parent = nullptr);
  ~ItemListView() override;

  // The folder the spreadsheet copy of the list is written to.
  void setRunDirectory(std::filesystem::path runDirectory) {
    runDirectory_ = std::move(runDirectory);
  }

  QMenu* listMenu() const { return listMenu_; }

  // While a run reads the list by row number, no row may be removed or
  // replaced: delete, clear and import do nothing.
  void setEditingLocked(bool locked);
  bool importing() const { return import_.isRunning(); }

  // Selects every row as one range (Ctrl+A too): the tree view's own
  // selection walks every row it shows.
  void selectAll() override;
  void deleteSelectedRows();
  void clearRows();
  void importList();
  // The list becomes the rows of the item list file `file`; false (the list
  // left as it was) when it cannot be read.
  bool replaceWithListFile(const QString& file);
  void exportList();
  // Hands the current row's link to the desktop's browser, when it is a web
  // address: a list file can put any text into that column, and the desktop
  // would run a program or open a local file for other texts.
  void openCurrentLink();
  void copyCurrentLink();
  void copyCurrentTitle();
  // Puts the titles of all selected rows on the clipboard, one per line.
  void copySelectedTitles();
  void openInSpreadsheet();

  // Whether `link` is an http or https address that may go to the browser.
  static bool isWebAddress(const QString& link);

  QList<int> columnWidths() const;
  // Widths as columnWidths() gave them; anything else keeps the defaults.
  void setColumnWidths(const QList<int>& widths);

 signals:
  // A line for the operation log (GBK, date-time text in front).
  void lineLogged(const std::string& line);
  void importStarted();
  // Percent of the file read so far.
  void importProgress(int percent);
  void importFinished();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Where a list file dialog opens: on `lastOfKind` (the file the last
  // dialog of its kind named), else on the list file last imported or
  // exported, else in the run directory.
  QString lastListFileOr(const QString& lastOfKind) const;
  enum class ImportMode { add, replace };

  // The row holding the current selection; an empty row when there is none.
  ItemListRow currentRow() const;
  std::vector<int> selectedRowNumbers() const;
  void finishImport();
  // Writes the list as it is to `file` (a workbook or a list file) on a pool
  // thread, the window answering meanwhile: 100,000 rows take about a
  // second. False, with the reason when there is one, when it cannot be
  // written or another write is under way.
  bool writeListAside(const std::filesystem::path& file, bool workbook, std::string* error);
  // Title and address share what the price and id columns leave, in the
  // proportion they have now.
  void fitColumns();

  ItemListModel& model_;
  QMenu* listMenu_;
  QAction* deleteAction_;
  std::filesystem::path runDirectory_;
  // The files the last import and export of this session named.
  QString lastImport_;
  QString lastExport_;
  bool editingLocked_ = false;
  bool writingList_ = false;
  // What an import read and did off the UI thread.
  struct ImportedList {
    ListFileKind kind = ListFileKind::unreadable;
    size_t rowsRead = 0;
    std::string refusal;  // why a workbook is not a list (GBK); see ListFileContents
    RowsAdded added;
    // The rows that replace the list; none when they were added to it.
    std::shared_ptr<ItemList> replacement;
  };
  QFutureWatcher<ImportedList> import_;
  QString importFile_;
  ImportMode importMode_ = ImportMode::replace;
};

}  // namespace shopmover
