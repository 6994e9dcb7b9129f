#pragma once
// Support for tests that run collections against the simulated marketplace:
// a RunHost that records what a run reports, and readers for the package a
// run leaves behind.

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "collect/RunEndSignal.h"
#include "collect/RunHost.h"
#include "collect/presetKeys.h"
#include "net/ServiceConfig.h"
#include "sim/SimServer.h"
#include "tests/support/simServices.h"
#include "tests/support/strictCsv.h"

namespace shopmover::e2e {

// Records log lines and the completion; thread-safe.
class RecordingHost final : public RunHost {
 public:
  RecordingHost(std::vector<ListedItem> items, Settings settings);

  void log(std::string line) override;
  int listedItemCount() override;
  ListedItem listedItem(int rowNumber) override;
  Settings settings() override;
  void runFinished(const RunCompletion& completion) override;

  // Called (from the worker's thread, outside the host's lock) after each line.
  void onLine(std::function<void(const std::string&)> observer);
  // The completion, or nothing when no run finished within `limit` (a safety
  // net against a hung run, not a speed check).
  std::optional<RunCompletion> waitForEnd(std::chrono::seconds limit = std::chrono::seconds(120)) {
    return end_.waitFor(limit);
  }
  std::vector<std::string> lines() const;
  int finishedRuns() const { return end_.finishedRuns(); }

 private:
  const std::vector<ListedItem> items_;
  const Settings settings_;
  mutable std::mutex lock_;
  std::vector<std::string> lines_;
  std::function<void(const std::string&)> observer_;
  RunEndSignal end_;
};

// One second of the gateway's waits in a test run (the rests after call
// limits, the retries after gateway trouble): short, so that a run that
// meets them still ends in moments.
constexpr std::chrono::milliseconds kTestGatewaySecond{10};

// The first `count` items of the simulated store as list rows.
std::vector<ListedItem> storeItems(const sim::SimServer& server, size_t count);
// The gateway requests the server received, in arrival order.
std::vector<sim::ReceivedRequest> gatewayRequests(const sim::SimServer& server);
// The value of one query parameter of a request target, still percent-encoded.
std::string queryValue(const std::string& target, const std::string& name);

// How often GBK `part` stands in GBK `text`.
int occurrences(std::string_view text, std::string_view part);

// Lines among `lines` that contain the UTF-8 text `utf8Part`.
int countLines(const std::vector<std::string>& lines, const std::string& utf8Part);

// Column positions (0-based) in layout 5.
constexpr size_t kDescriptionColumn = 20;
constexpr size_t kPicturesColumn = 28;
constexpr size_t kItemIdColumn = 36;

// The rows of a package in layout 5 after its three header lines; every
// record is checked to hold 47 fields. `fieldLimit` is the CSV reader's
// (strictCsv.h).
std::vector<std::vector<std::string>> packageRows(const std::filesystem::path& file,
                                                  size_t fieldLimit = kDefaultFieldLimit);

// The local paths a description refers to: what follows "file://" (and, on
// Windows, the slash before the drive letter) up to the closing quote.
std::vector<std::string> referencedFiles(const std::string& desc);

}  // namespace shopmover::e2e
