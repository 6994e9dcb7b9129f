#include "app/ItemListView.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QEventLoop>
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

  connect(&import_, &QFutureWatcher<ImportedList>::finished, this, &ItemListView::finishImport);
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
  // Read from the ranges: selectedRows() checks every row against every
  // range, which thousands of scattered rows make slow. Whole rows are
  // selected, so each range spans every column.
  std::vector<int> rows;
  for (const QItemSelectionRange& range : selectionModel()->selection()) {
    for (int row = range.top(); row <= range.bottom(); ++row) rows.push_back(row);
  }
  std::ranges::sort(rows);
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

void ItemListView::selectAll() {
  const int rows = model_.rowCount();
  if (rows == 0) return;
  selectionModel()->select(
      QItemSelection(model_.index(0, 0), model_.index(rows - 1, ItemListModel::kColumnCount - 1)),
      QItemSelectionModel::ClearAndSelect);
}

void ItemListView::deleteSelectedRows() {
  if (editingLocked_) return;
  std::vector<int> rows = selectedRowNumbers();
  if (rows.empty()) return;
  if (rows.size() > 1 &&
      !MessageBox::confirm(this, QStringLiteral("提示"),
                           QStringLiteral("确定要删除选中的 %1 个宝贝吗？").arg(rows.size()))) {
    return;
  }
  // A big deletion resets the model, which would take the view back to the
  // top: it goes on showing the first row that was in view and stays.
  const int top = indexAt(QPoint(0, 0)).row();
  const auto deletedAbove = std::ranges::lower_bound(rows, top) - rows.begin();
  model_.removeRowsAt(std::move(rows));
  const int remaining = model_.rowCount();
  if (top < 0 || remaining == 0) return;
  scrollTo(model_.index(std::min(top - static_cast<int>(deletedAbove), remaining - 1), 0),
           QAbstractItemView::PositionAtTop);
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
  // The rows are also sorted from repeats off the UI thread: into the list
  // itself when they are added (as a crawl's are), into a list of their own
  // that replaces it at once otherwise.
  import_.setFuture(
      QtConcurrent::run([this, path = localPath(file), mode = importMode_, &list = model_.list()] {
        ListFileContents contents = loadListFile(path, [this](size_t done, size_t total) {
          const int percent = static_cast<int>(done * 100 / std::max<size_t>(total, 1));
          QMetaObject::invokeMethod(
              this, [this, percent] { emit importProgress(percent); }, Qt::QueuedConnection);
        });
        ImportedList imported{contents.kind, contents.rows.size(), contents.refusal, {}, nullptr};
        if (contents.kind != ListFileKind::list) return imported;
        if (mode == ImportMode::add) {
          imported.added = list.append(std::move(contents.rows));
        } else {
          imported.replacement = std::make_shared<ItemList>();
          imported.added = imported.replacement->append(std::move(contents.rows));
        }
        return imported;
      }));
  emit importStarted();
}

void ItemListView::finishImport() {
  const ImportedList imported = import_.result();
  emit importFinished();
  const QString file = shownPath(importFile_);
  switch (imported.kind) {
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
      if (!imported.refusal.empty()) {
        MessageBox::warning(this, kImportTitle,
                            QStringLiteral("这个工作簿不是宝贝列表，宝贝列表没有改变：\n%1\n%2")
                                .arg(file, fromGbk(imported.refusal)));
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
  if (imported.replacement) {
    model_.takeRowsOf(*imported.replacement);
    // The finished import keeps its result; the rows it now holds are the old list's.
    imported.replacement->clear();
  } else {
    model_.showAppendedRows();
  }
  const RowsAdded& added = imported.added;
  emit lineLogged(logLine(rowsAddedMessage(imported.rowsRead - added.duplicatesSkipped,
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

bool ItemListView::writeListAside(const std::filesystem::path& file, bool workbook,
                                  std::string* error) {
  if (writingList_) return false;
  writingList_ = true;
  struct Written {
    bool written = false;
    std::string error;
  };
  QFutureWatcher<Written> writing;
  QEventLoop untilWritten;
  connect(&writing, &QFutureWatcher<Written>::finished, &untilWritten, &QEventLoop::quit);
  // The pool thread takes the rows itself: the list is safe to read from
  // any thread, and copying it is part of the work the window is spared.
  writing.setFuture(QtConcurrent::run([&list = model_.list(), file, workbook] {
    Written result;
    const std::vector<ItemListRow> rows = list.rows();
    result.written =
        workbook ? writeListSpreadsheet(file, rows) : writeListFile(file, rows, &result.error);
    return result;
  }));
  untilWritten.exec();
  writingList_ = false;
  const Written result = writing.result();
  if (error) *error = result.error;
  return result.written;
}

void ItemListView::exportList() {
  if (model_.rowCount() == 0 || writingList_) return;
  const QString file =
      FileDialog::fileName(this, FileDialog::Purpose::save, kExportFilter, kListFileSuffix,
                           QStringLiteral("导出宝贝列表"), lastListFileOr(lastExport_));
  if (file.isEmpty()) return;
  lastExport_ = file;
  std::string error;
  const bool written = writeListAside(
      localPath(file), file.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive), &error);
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
  if (writingList_) return;
  const std::filesystem::path file = runDirectory_ / kListSpreadsheetName;
  const QString name = QString::fromStdU16String(file.u16string());
  if (!writeListAside(file, true, nullptr)) {
    MessageBox::warning(this, QStringLiteral("提示"),
                        QStringLiteral("无法写入电子表格：\n%1").arg(shownPath(name)));
    return;
  }
  openLocalPath(this, name, QStringLiteral("电子表格"));
}

}  // namespace shopmover
