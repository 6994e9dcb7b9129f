#include "app/GuiListHost.h"

#include <utility>

namespace shopmover {

GuiListHost::GuiListHost(ItemListModel& model, LogBox& logBox) : model_(model), logBox_(logBox) {}

RowsAdded GuiListHost::appendRows(std::vector<ItemListRow> rows) {
  const RowsAdded added = model_.list().append(std::move(rows));
  model_.rowsAppended();
  return added;
}

void GuiListHost::log(std::string line) { logBox_.post(line); }

void GuiListHost::showRowCount(size_t /*count*/) { model_.rowsAppended(); }

}  // namespace shopmover
