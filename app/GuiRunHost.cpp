#include "app/GuiRunHost.h"

#include <utility>


namespace shopmover {

GuiRunHost::GuiRunHost(ItemList& list, LogBox& logBox, std::function<Settings()> settings,
                       QObject* context, std::function<void(const RunCompletion&)> finished)
    : list_(list),
      logBox_(logBox),
      settings_(std::move(settings)),
      context_(context),
      finished_(std::move(finished)) {}

void GuiRunHost::log(std::string line) {
  logBox_.post(line);
}

int GuiRunHost::listedItemCount() { return static_cast<int>(list_.size()); }

ListedItem GuiRunHost::listedItem(int rowNumber) {
  // A row removed meanwhile reads as empty texts, as the run expects.
  const ItemListRow row = list_.row(static_cast<size_t>(rowNumber - 1)).value_or(ItemListRow{});
  return {row.title, row.id, row.price, row.link};
}

Settings GuiRunHost::settings() { return settings_(); }

void GuiRunHost::runFinished(const RunCompletion& completion) {
  QMetaObject::invokeMethod(
      context_, [this, completion] { finished_(completion); }, Qt::QueuedConnection);
}

}  // namespace shopmover
