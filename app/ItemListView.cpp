#include "app/ItemListView.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

#include "app/FileDialog.h"
#include "app/MessageBox.h"
#include "app/desktopOpen.h"
#include "app/textBridge.h"
#include "itemlist/listSpreadsheet.h"
#include "text/gbkText.h"

namespace shopmover {

namespace {

const QString kExportFilter = QStringLiteral("宝贝列表文件(*.txt);;Excel 工作簿(*.xlsx)");
// Either kind at first; one of them when the seller picks it.
const QString kImportFilter = QStringLiteral("宝贝列表(*.txt *.xlsx);;") + kExportFilter;
const QString kListFileSuffix = QStringLiteral("txt");
const QString kImportTitle = QStringLiteral("温馨提示：");

// Starting widths; title and address then share the list's width.
constexpr int kDefaultWidths[ItemListModel::kColumnCount] = {300, 70, 200, 110};
constexpr int kNarrowestShare = 60;

std::filesystem::path localPath(const QString& fileName) {
  return std::filesystem::path(fileName.toStdU16String());
}

QString shownPath(const QString& fileName) { return QDir::toNativeSeparators(fileName); }

}  // namespace

ItemListView::ItemListView(ItemListModel& model, QWidget* parent)
    : QTreeView(parent), model_(model), listMenu_(new QMenu(QStringLiteral("列表菜单"), this)) {
  setObjectName(QStringLiteral("超级列表框1"));
  setModel(&model_);
  setMinimumSize(360, 120);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  header()->setStretchLastSection(false);
  header()->setSectionsMovable(false);
  header()->setMinimumSectionSize(40);
  for (int column = 0; column < ItemListModel::kColumnCount; ++column) {
    setColumnWidth(column, kDefaultWidths[column]);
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
  deleteAction_ =
      listMenu_->addAction(QStringLiteral("删除选中宝贝"), this, &ItemListView::deleteSelectedRows);
  listMenu_->addSeparator();

  connect(&import_, &QFutureWatcher<ListFileContents>::finished, this, &ItemListView::finishImport);
}

ItemListView::~ItemListView() { import_.waitForFinished(); }

void ItemListView::contextMenuEvent(QContextMenuEvent* event) {
  listMenu_->popup(event->globalPos());
}

void ItemListView::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    copySelectedTitles();
    return;
  }
  if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
    deleteSelectedRows();
    return;
  }
  QTreeView::keyPressEvent(event);
}

void ItemListView::resizeEvent(QResizeEvent* event) {
  QTreeView::resizeEvent(event);
  fitColumns();
}

void ItemListView::fitColumns() {
  // Until the view is shown its width means nothing, and fitting to it would
  // lose the proportion of the columns.
  if (!isVisible()) return;
  const int title = columnWidth(ItemListModel::kTitle);
  const int link = columnWidth(ItemListModel::kLink);
  const int room = std::max(
      viewport()->width() - columnWidth(ItemListModel::kPrice) - columnWidth(ItemListModel::kId),
      2 * kNarrowestShare);
  const int titleShare =
      std::clamp(static_cast<int>(static_cast<qint64>(room) * title / std::max(title + link, 1)),
                 kNarrowestShare, room - kNarrowestShare);
  setColumnWidth(ItemListModel::kTitle, titleShare);
  setColumnWidth(ItemListModel::kLink, room - titleShare);
}

QList<int> ItemListView::columnWidths() const {
  QList<int> widths;
  for (int column = 0; column < ItemListModel::kColumnCount; ++column) {
    widths << columnWidth(column);
  }
  return widths;
}

void ItemListView::setColumnWidths(const QList<int>& widths) {
  if (widths.size() != ItemListModel::kColumnCount ||
      std::ranges::any_of(widths, [](int width) { return width <= 0; })) {
    return;
  }
  for (int column = 0; column < ItemListModel::kColumnCount; ++column) {
    setColumnWidth(column, widths[column]);
  }
  fitColumns();
}

void ItemListView::setEditingLocked(bool locked) {
  editingLocked_ = locked;
  deleteAction_->setEnabled(!locked);
}

ItemListRow ItemListView::currentRow() const {
  const QModelIndex current = currentIndex();
  if (!current.isValid() || !selectionModel()->isRowSelected(current.row(), {})) return {};
  return model_.rowAt(current.row());
}

std::vector<int> ItemListView::selectedRowNumbers() const {
  std::vector<int> rows;
  for (const QModelIndex& selected : selectionModel()->selectedRows()) {
    rows.push_back(selected.row());
  }
  std::ranges::sort(rows);
  return rows;
}

void ItemListView::deleteSelectedRows() {
  if (editingLocked_) return;
  std::vector<int> rows = selectedRowNumbers();
  if (rows.size() > 1 &&
      !MessageBox::confirm(this, QStringLiteral("提示"),
                           QStringLiteral("确定要删除选中的 %1 个宝贝吗？").arg(rows.size()))) {
    return;
  }
  model_.removeRowsAt(std::move(rows));
}

void ItemListView::clearRows() {
  if (editingLocked_ || model_.rowCount() == 0) return;
  if (!MessageBox::confirm(this, QStringLiteral("提示"),
                           QStringLiteral("确定要清空宝贝列表吗？列表中的 %1 个宝贝都会删除。")
                               .arg(model_.rowCount()))) {
    return;
  }
  model_.clearRows();
}

QString ItemListView::lastListFileOr(const QString& lastOfKind) const {
  if (!lastOfKind.isEmpty()) return lastOfKind;
  if (!lastImport_.isEmpty()) return lastImport_;
  if (!lastExport_.isEmpty()) return lastExport_;
  return QString::fromStdU16String(runDirectory_.u16string());
}

void ItemListView::importList() {
  if (editingLocked_ || importing()) return;
  const QString file =
      FileDialog::fileName(this, FileDialog::Purpose::open, kImportFilter, kListFileSuffix,
                           QStringLiteral("导入宝贝列表"), lastListFileOr(lastImport_));
  if (file.isEmpty()) return;
  lastImport_ = file;
  importMode_ = ImportMode::replace;
  if (model_.rowCount() > 0) {
    const QMessageBox::StandardButton answer = MessageBox::ask(
        this, kImportTitle,
        QStringLiteral("列表中已有 %1 个宝贝。导入的宝贝要添加到列表后面，还是替换整个列表？")
            .arg(model_.rowCount()),
        {{QMessageBox::Yes, QStringLiteral("添加到列表")},
         {QMessageBox::No, QStringLiteral("替换列表")},
         {QMessageBox::Cancel, QStringLiteral("取消")}});
    if (answer == QMessageBox::Cancel) return;
    if (answer == QMessageBox::Yes) importMode_ = ImportMode::add;
  }
  importFile_ = file;
  import_.setFuture(QtConcurrent::run([this, path = localPath(file)] {
    return loadListFile(path, [this](size_t done, size_t total) {
      const int percent = static_cast<int>(done * 100 / std::max<size_t>(total, 1));
      QMetaObject::invokeMethod(
          this, [this, percent] { emit importProgress(percent); }, Qt::QueuedConnection);
    });
  }));
  emit importStarted();
}

void ItemListView::finishImport() {
  ListFileContents contents = import_.result();
  emit importFinished();
  const QString file = shownPath(importFile_);
  switch (contents.kind) {
    case ListFileKind::unreadable:
      MessageBox::warning(this, kImportTitle,
                          QStringLiteral("无法读取文件，宝贝列表没有改变：\n%1\n"
                                         "文件可能正被其他程序使用，或者没有读取的权限。")
                              .arg(file));
      return;
    case ListFileKind::empty:
      MessageBox::warning(this, kImportTitle,
                          QStringLiteral("文件是空的，宝贝列表没有改变：\n%1").arg(file));
      return;
    case ListFileKind::notAList:
      if (!contents.refusal.empty()) {
        MessageBox::warning(this, kImportTitle,
                            QStringLiteral("这个工作簿不是宝贝列表，宝贝列表没有改变：\n%1\n%2")
                                .arg(file, fromGbk(contents.refusal)));
        return;
      }
      MessageBox::warning(this, kImportTitle,
                          QStringLiteral("这个文件不是宝贝列表，宝贝列表没有改变：\n%1\n"
                                         "宝贝列表文件每行一个宝贝：名称||ID||价格||地址")
                              .arg(file));
      return;
    case ListFileKind::list:
      break;
  }
  const size_t rowsRead = contents.rows.size();
  const RowsAdded added = importMode_ == ImportMode::add
                              ? model_.appendRows(std::move(contents.rows))
                              : model_.replaceRows(std::move(contents.rows));
  emit lineLogged(logLine(rowsAddedMessage(rowsRead - added.duplicatesSkipped,
                                           added.duplicatesSkipped, added.rowCount)));
  QString message = QStringLiteral("已经成功导入宝贝列表！");
  if (added.duplicatesSkipped > 0) {
    emit lineLogged(logLine(duplicatesSkippedMessage(added.duplicatesSkipped)));
    message += QStringLiteral("\n跳过重复宝贝：%1 个").arg(added.duplicatesSkipped);
  }
  MessageBox::information(this, kImportTitle, message);
}

bool ItemListView::replaceWithListFile(const QString& file) {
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
      FileDialog::fileName(this, FileDialog::Purpose::save, kExportFilter, kListFileSuffix,
                           QStringLiteral("导出宝贝列表"), lastListFileOr(lastExport_));
  if (file.isEmpty()) return;
  lastExport_ = file;
  std::string error;
  const bool written = file.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)
                           ? writeListSpreadsheet(localPath(file), model_.rows())
                           : writeListFile(localPath(file), model_.rows(), &error);
  if (written) {
    MessageBox::information(this, QStringLiteral("提示"), QStringLiteral("宝贝列表已经成功导出！"));
    return;
  }
  const QString reason = error.empty() ? QStringLiteral("无法写入文件 %1").arg(shownPath(file))
                                       : QString::fromStdString(error);
  MessageBox::warning(this, QStringLiteral("提示"),
                      QStringLiteral("宝贝列表导出失败：%1").arg(reason));
}

bool ItemListView::isWebAddress(const QString& link) {
  const QUrl url(link.trimmed(), QUrl::StrictMode);
  return url.isValid() &&
         (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
         !url.host().isEmpty();
}

void ItemListView::openCurrentLink() {
  const QString link = fromGbk(currentRow().link);
  if (isWebAddress(link)) openWebAddress(this, QUrl(link.trimmed(), QUrl::StrictMode));
}

void ItemListView::copyCurrentLink() {
  QGuiApplication::clipboard()->setText(fromGbk(currentRow().link));
}

void ItemListView::copyCurrentTitle() {
  QGuiApplication::clipboard()->setText(fromGbk(currentRow().title));
}

void ItemListView::copySelectedTitles() {
  QStringList titles;
  for (int row : selectedRowNumbers()) titles << fromGbk(model_.rowAt(row).title);
  if (!titles.isEmpty()) QGuiApplication::clipboard()->setText(titles.join(QLatin1Char('\n')));
}

void ItemListView::openInSpreadsheet() {
  const std::filesystem::path file = runDirectory_ / kListSpreadsheetName;
  const QString name = QString::fromStdU16String(file.u16string());
  if (!writeListSpreadsheet(file, model_.rows())) {
    MessageBox::warning(this, QStringLiteral("提示"),
                        QStringLiteral("无法写入电子表格：\n%1").arg(shownPath(name)));
    return;
  }
  openLocalPath(this, name, QStringLiteral("电子表格"));
}

}  // namespace shopmover
