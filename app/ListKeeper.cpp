#include "app/ListKeeper.h"

#include <QtConcurrent/QtConcurrentRun>
#include <utility>

#include "itemlist/listFile.h"

namespace shopmover {

namespace {
constexpr std::chrono::milliseconds kWriteGap(1000);

// Takes the rows itself: copying 100,000 rows is work the UI thread is spared.
void writeKeptList(const std::filesystem::path& file, const ItemList& list) {
  std::error_code ignored;
  std::filesystem::create_directories(file.parent_path(), ignored);
  // A list that cannot be kept is still the list on screen; nothing to tell.
  writeListFile(file, list.rows());
}
}  // namespace

ListKeeper::ListKeeper(ItemListModel& model, QObject* parent)
    : QObject(parent),
      model_(model),
      scheduledWrite_(
          this, [this] { startWrite(); }, kWriteGap) {
  connect(&write_, &QFutureWatcher<void>::finished, this, [this] {
    if (unwritten_) scheduledWrite_.request();
  });
}

ListKeeper::~ListKeeper() { keepNow(); }

void ListKeeper::keepIn(std::filesystem::path file) {
  if (!file_.empty()) return;
  ListFileContents kept = loadListFile(file);
  if (kept.kind == ListFileKind::list) model_.replaceRows(std::move(kept.rows));
  file_ = std::move(file);
  connect(&model_, &ItemListModel::rowCountChanged, this, [this] {
    unwritten_ = true;
    scheduledWrite_.request();
  });
}

void ListKeeper::startWrite() {
  if (file_.empty() || !unwritten_ || write_.isRunning()) return;
  unwritten_ = false;
  write_.setFuture(QtConcurrent::run(writeKeptList, file_, std::cref(model_.list())));
}

void ListKeeper::keepNow() {
  write_.waitForFinished();
  // Each write waits for the disk, which takes seconds while the disk is
  // busy: a list already written is not written again.
  if (file_.empty() || !unwritten_) return;
  unwritten_ = false;
  writeKeptList(file_, model_.list());
}

}  // namespace shopmover
