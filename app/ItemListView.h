#pragma once
// The list view "超级列表框1" with what the user can do to the item list:
// delete the selected rows, clear, import and export the list file, open an
// item's link, copy its name or link, and open the list in a spreadsheet;
// the popup menu "列表菜单" offers most of these where the list is
// right-clicked. UI thread only.

#include <QMenu>
#include <QTreeView>
#include <filesystem>

#include "app/ItemListModel.h"

namespace shopmover {

class ItemListView : public QTreeView {
  Q_OBJECT

 public:
  static constexpr int kWidth = 564;
  static constexpr int kHeight = 248;

  explicit ItemListView(ItemListModel& model, QWidget* parent = nullptr);

  // The folder the spreadsheet copy of the list is written to.
  void setRunDirectory(std::filesystem::path runDirectory) {
    runDirectory_ = std::move(runDirectory);
  }

  QMenu* listMenu() const { return listMenu_; }

  void deleteSelectedRows();
  void clearRows();
  void importList();
  // The list becomes the rows of the item list file `file`; false (the list
  // left as it was) when it cannot be read.
  bool loadListFile(const QString& file);
  void exportList();
  // Hands the current row's link to the desktop's browser, when it is a web
  // address: a list file can put any text into that column, and the desktop
  // would run a program or open a local file for other texts.
  void openCurrentLink();
  void copyCurrentLink();
  void copyCurrentTitle();
  void openInSpreadsheet();

  // Whether `link` is an http or https address that may go to the browser.
  static bool isWebAddress(const QString& link);

 signals:
  // A line for the operation log (GBK, date-time text in front).
  void lineLogged(const std::string& line);

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  // The row holding the current selection; an empty row when there is none.
  ItemListRow currentRow() const;

  ItemListModel& model_;
  QMenu* listMenu_;
  std::filesystem::path runDirectory_;
};

}  // namespace shopmover
