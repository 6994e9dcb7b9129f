#pragma once
// The window as adding sources and the listing crawler see it: rows go into
// the shared ItemList at once (so the count a crawler logs is the list's own)
// and into view on the UI thread; log lines go to the log box. Nothing here
// waits for the UI thread.
//
// Threads: every member from any thread. The model and the log box must
// outlive the host.

#include "app/ItemListModel.h"
#include "app/LogBox.h"
#include "sources/ListHost.h"

namespace shopmover {

class GuiListHost final : public ListHost {
 public:
  GuiListHost(ItemListModel& model, LogBox& logBox);

  RowsAdded appendRows(std::vector<ItemListRow> rows) override;
  void log(std::string line) override;
  // The count label follows the rows in view, which this brings up to date.
  void showRowCount(size_t count) override;

 private:
  ItemListModel& model_;
  LogBox& logBox_;
};

}  // namespace shopmover
