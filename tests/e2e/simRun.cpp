/*
 * Shared helpers for the end-to-end tests. RecordingHost feeds a CollectionRun a fixed item list
 * and settings, keeps every log line under a lock, and hands the completion to whoever waits for
 * the end. The free functions turn a sim server's catalogue into listed items, pick out its
 * gateway requests and their query values, count text in logged lines, and read package CSV rows
 * and the file references in their descriptions.
 */
#include "simRun.h"

#include <gtest/gtest.h>

#include "platform/codePage.h"
#include "tests/support/onWindows.h"
#include "tests/support/strictCsv.h"
#include "text/gbkText.h"

namespace shopmover::e2e {

RecordingHost::RecordingHost(std::vector<ListedItem> items, Settings settings)
    : items_(std::move(items)), settings_(std::move(settings)) {}

void RecordingHost::log(std::string line) {
  std::function<void(const std::string&)> observer;
  {
    std::lock_guard lock(lock_);
    lines_.push_back(line);
    observer = observer_;
  }
  // The observer is copied under the lock and called after the lock is released, so it can call
  // back into the host.
  if (observer) observer(line);
}

int RecordingHost::listedItemCount() { return static_cast<int>(items_.size()); }

ListedItem RecordingHost::listedItem(int rowNumber) {
  // Row numbers start at 1; at() throws std::out_of_range for 0 or for a number past the list.
  return items_.at(static_cast<size_t>(rowNumber - 1));
}

Settings RecordingHost::settings() { return settings_; }

void RecordingHost::runFinished(const RunCompletion& completion) { end_.finish(completion); }

void RecordingHost::onLine(std::function<void(const std::string&)> observer) {
  std::lock_guard lock(lock_);
  observer_ = std::move(observer);
}

std::vector<std::string> RecordingHost::lines() const {
  std::lock_guard lock(lock_);
  return lines_;
}

std::vector<ListedItem> storeItems(const sim::SimServer& server, size_t count) {
  std::vector<ListedItem> items;
  for (const sim::SimItem& item : server.catalogue().items) {
    // Stops at `count`; a smaller catalogue yields fewer items.
    if (items.size() == count) break;
    items.push_back({item.title, item.id, item.price, server.itemPageAddress(item.id)});
  }
  return items;
}

std::vector<sim::ReceivedRequest> gatewayRequests(const sim::SimServer& server) {
  std::vector<sim::ReceivedRequest> requests;
  for (sim::ReceivedRequest& request : server.receivedRequests()) {
    // Only targets under /router/rest are gateway calls; the rest are dropped.
    if (request.target.starts_with("/router/rest")) requests.push_back(std::move(request));
  }
  return requests;
}

std::string queryValue(const std::string& target, const std::string& name) {
  for (const std::string& pair : splitText(fieldBetween(target, "?", ""), "&")) {
    // For example, target /router/rest?a=1&num_iid=42 with name num_iid gives 42; a missing name
    // gives an empty string.
    if (pair.starts_with(name + "=")) return pair.substr(name.size() + 1);
  }
  return {};
}

int occurrences(std::string_view text, std::string_view part) {
  int count = 0;
  // Each search restarts one character past the last match, so overlapping matches count: "aa"
  // occurs twice in "aaa".
  for (size_t at = findText(text, part); at != npos; at = findText(text, part, at + 1)) ++count;
  return count;
}

int countLines(const std::vector<std::string>& lines, const std::string& utf8Part) {
  // The logged lines are GBK, so the UTF-8 search text is converted before matching.
  const std::string part = gbk(utf8Part);
  int count = 0;
  for (const std::string& line : lines) count += containsText(line, part) ? 1 : 0;
  return count;
}

std::vector<std::vector<std::string>> packageRows(const std::filesystem::path& file,
                                                  size_t fieldLimit) {
  const auto records = readCsvStrictly(file, fieldLimit);
  EXPECT_TRUE(records.has_value()) << file;
  // The first three records are header rows; a file with fewer than three records yields no rows.
  if (!records || records->size() < 3) return {};
  for (const auto& record : *records) EXPECT_EQ(record.size(), 47u);
  return {records->begin() + 3, records->end()};
}

std::vector<std::string> referencedFiles(const std::string& desc) {
  std::vector<std::string> files;
  // On Windows the third slash stands before the drive letter; here it is
  // the path's own.
  const size_t scheme = kOnWindows ? 8 : 7;
  for (size_t at = findText(desc, "file://"); at != npos; at = findText(desc, "file://", at + 1)) {
    const size_t end = desc.find('"', at);
    // Each path runs from after the scheme to the next double quote.
    files.push_back(desc.substr(at + scheme, end - at - scheme));
  }
  return files;
}

}  // namespace shopmover::e2e
