#pragma once
// Keeps the item list across starts: restores it from a list file, then
// writes every change back to that file, off the UI thread and at most about
// once a second however fast the list changes. UI thread only.

#include <QFutureWatcher>
#include <QObject>
#include <filesystem>

#include "app/CoalescedCall.h"
#include "app/ItemListModel.h"

namespace shopmover {

class ListKeeper : public QObject {
  Q_OBJECT

 public:
  explicit ListKeeper(ItemListModel& model, QObject* parent = nullptr);
  // Writes a change not yet written, and waits for the write.
  ~ListKeeper() override;

  // Shows the rows kept in `file` (when it holds any) and keeps every later
  // change there.
  void keepIn(std::filesystem::path file);
  // Writes a change not yet written before returning: for an exit that ends
  // the process at once.
  void keepNow();

 private:
  void startWrite();

  ItemListModel& model_;
  std::filesystem::path file_;
  bool unwritten_ = false;
  QFutureWatcher<void> write_;
  CoalescedCall scheduledWrite_;
};

}  // namespace shopmover
