#pragma once
// The window as a collection run sees it: the listed items come from the
// shared ItemList, log lines go to the log box without waiting for the UI
// thread, the options come from the configuration page as it stands, and the
// end of the run is handed to the UI thread.
//
// Threads: listedItemCount and settings on the thread that starts the run;
// listedItem, log and runFinished from any thread. The run reads its rows
// from the list while it goes, so the page keeps the list from being edited
// until the run has ended or been stopped. The list, the log box, the
// context object and the settings source must outlive the host and every run
// it serves.

#include <QObject>
#include <functional>

#include "app/LogBox.h"
#include "collect/RunHost.h"
#include "sources/ItemList.h"

namespace shopmover {

class GuiRunHost final : public RunHost {
 public:
  // `finished` runs on `context`'s thread.
  GuiRunHost(ItemList& list, LogBox& logBox, std::function<Settings()> settings, QObject* context,
             std::function<void(const RunCompletion&)> finished);

  void log(std::string line) override;
  int listedItemCount() override;
  ListedItem listedItem(int rowNumber) override;
  Settings settings() override;
  void runFinished(const RunCompletion& completion) override;

 private:
  ItemList& list_;
  LogBox& logBox_;
  const std::function<Settings()> settings_;
  QObject* const context_;
  const std::function<void(const RunCompletion&)> finished_;
};

}  // namespace shopmover
