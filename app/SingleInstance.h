#pragma once
// One window per run directory, so that two windows never write the same
// list and settings in options/. The first start holds options/window.lock
// for its whole life; a later start with the same run directory finds it
// held, leaves a request beside it that the first one watches for, and ends,
// and the first window comes to the front. Another run directory has its
// own lock: a window there runs. Where the lock cannot be made at all (a
// folder that cannot be written), nothing can be kept single and the window
// runs. UI thread only.

#include <QFileSystemWatcher>
#include <QObject>
#include <filesystem>

#include "platform/fileLock.h"

namespace shopmover {

class SingleInstance : public QObject {
  Q_OBJECT

 public:
  // Takes the run directory's lock, or asks its holder to come forward.
  explicit SingleInstance(const std::filesystem::path& runDirectory);

  // False when another window holds the run directory and has been asked to
  // come forward: this start should end.
  bool runsAlone() const { return runsAlone_; }

 signals:
  // A later start asked this window to come to the front.
  void raiseRequested();

 private:
  void takeRequest();

  std::filesystem::path request_;
  FileLock lock_;
  QFileSystemWatcher watcher_;
  bool runsAlone_ = true;
};

}  // namespace shopmover
