#include "app/ItemListView.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHeaderView>
#include <QUrl>

#include "app/FileDialog.h"
#include "app/MessageBox.h"
#include "app/textBridge.h"
#include "sources/listFile.h"
#include "sources/listSpreadsheet.h"
#include "text/gbkText.h"

namespace shopmover {

namespace {

const QString kListFileFilter = QStringLiteral("宝贝列表文件(*.txt)");
const QString kListFileSuffix = QStringLiteral("txt");

std::filesystem::path localPath(const QString& fileName) {
  return std::filesystem::path(fileName.toStdU16String());
}

}  // namespace

ItemListView::ItemListView(ItemListModel& model, QWidget* parent)
    : QTreeView(parent), model_(model), listMenu_(new QMenu(QStringLiteral("列表菜单"), this)) {
  setObjectName(QStringLiteral("超级列表框1"));
  setModel(&model_);
  setFixedSize(kWidth, kHeight);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  header()->setStretchLastSection(false);
  header()->setSectionsMovable(false);
  const int widths[ItemListModel::kColumnCount] = {500, 100, 50, 100};
  for (int column = 0; column < ItemListModel::kColumnCount; ++column) {
    setColumnWidth(column, widths[column]);
  }

  listMenu_->setObjectName(QStringLiteral("列表菜单"));
  // The entry the menu names "export" does what the button "导出列表" does.
  listMenu_->addAction(QStringLiteral("导出宝贝列表"), this, &ItemListView::exportList);
  listMenu_->addAction(QStringLiteral("用IE打开宝贝链接"), this, &ItemListView::openCurrentLink);
  listMenu_->addAction(QStringLiteral("用EXCEL打开宝贝列表"), this,
                       &ItemListView::openInSpreadsheet);
  listMenu_->addSeparator();
  listMenu_->addAction(QStringLiteral("复制宝贝地址"), this, &ItemListView::copyCurrentLink);
  listMenu_->addAction(QStringLiteral("复制宝贝名称"), this, &ItemListView::copyCurrentTitle);
  listMenu_->addAction(QStringLiteral("删除选中宝贝"), this, &ItemListView::deleteSelectedRows);
  listMenu_->addSeparator();
}

void ItemListView::contextMenuEvent(QContextMenuEvent* event) {
  listMenu_->popup(event->globalPos());
}

ItemListRow ItemListView::currentRow() const {
  const QModelIndex current = currentIndex();
  if (!current.isValid() || !selectionModel()->isRowSelected(current.row(), {})) return {};
  return model_.rowAt(current.row());
}

void ItemListView::deleteSelectedRows() {
  std::vector<int> rows;
  for (const QModelIndex& selected : selectionModel()->selectedRows()) {
    rows.push_back(selected.row());
  }
  model_.removeRowsAt(std::move(rows));
}

void ItemListView::clearRows() { model_.clearRows(); }

void ItemListView::importList() {
  const QString file =
      FileDialog::fileName(this, FileDialog::Purpose::open, kListFileFilter, kListFileSuffix);
  if (file.isEmpty() || !loadListFile(file)) return;
  MessageBox::information(this, QStringLiteral("温馨提示："),
                          QStringLiteral("已经成功导入宝贝列表！"));
}

bool ItemListView::loadListFile(const QString& file) {
  std::optional<std::vector<ItemListRow>> rows = readListFile(localPath(file));
  // A file that cannot be read leaves the list as it was.
  if (!rows) return false;
  const RowsAdded added = model_.replaceRows(std::move(*rows));
  if (added.duplicatesSkipped > 0) {
    emit lineLogged(logLine(duplicatesSkippedMessage(added.duplicatesSkipped)));
  }
  return true;
}

void ItemListView::exportList() {
  if (model_.rowCount() == 0) return;
  const QString file =
      FileDialog::fileName(this, FileDialog::Purpose::save, kListFileFilter, kListFileSuffix);
  if (file.isEmpty()) return;
  std::string error;
  if (writeListFile(localPath(file), model_.rows(), &error)) {
    MessageBox::information(this, QStringLiteral("提示"), QStringLiteral("宝贝列表已经成功导出！"));
  } else {
    MessageBox::information(
        this, QStringLiteral("提示"),
        QStringLiteral("宝贝列表导出失败：%1").arg(QString::fromStdString(error)));
  }
}

bool ItemListView::isWebAddress(const QString& link) {
  const QUrl url(link.trimmed(), QUrl::StrictMode);
  return url.isValid() &&
         (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
         !url.host().isEmpty();
}

void ItemListView::openCurrentLink() {
  const QString link = fromGbk(currentRow().link);
  if (isWebAddress(link)) QDesktopServices::openUrl(QUrl(link.trimmed(), QUrl::StrictMode));
}

void ItemListView::copyCurrentLink() {
  QGuiApplication::clipboard()->setText(fromGbk(currentRow().link));
}

void ItemListView::copyCurrentTitle() {
  QGuiApplication::clipboard()->setText(fromGbk(currentRow().title));
}

void ItemListView::openInSpreadsheet() {
  const std::filesystem::path file = runDirectory_ / kListSpreadsheetName;
  // Without a workbook, or without a program for it, the user sees nothing
  // of ours.
  if (!writeListSpreadsheet(file, model_.rows())) return;
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdU16String(file.u16string())));
}

}  // namespace shopmover
