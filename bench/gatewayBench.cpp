// A run of 300 items with two keys against a gateway that answers at once
// and allows each key 20 item calls a second ("App Call Limited" beyond
// that), beside the same run without a limit. The limit alone takes
// 300 / (20 × 2) = 7.5 s: floor_s. The run should come within 1.15 times of
// it (wall_over_floor), every item collected (succeeded) and one log line
// written for each ban the gateway imposed (ban_lines against bans). Real
// seconds on both sides: the waits are the program's own.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <mutex>

#include "collect/CollectionRun.h"
#include "collect/RunEndSignal.h"
#include "net/curlGlobal.h"
#include "platform/runDirectory.h"
#include "sim/SimServer.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

constexpr int kItems = 300;
constexpr int kKeys = 2;

class BenchHost final : public RunHost {
 public:
  explicit BenchHost(std::vector<ListedItem> items) : items_(std::move(items)) {}
  void log(std::string line) override {
    std::lock_guard lock(lock_);
    if (containsText(line, gbk("调用次数超限"))) ++banLines_;
  }
  int listedItemCount() override { return static_cast<int>(items_.size()); }
  ListedItem listedItem(int rowNumber) override { return items_[size_t(rowNumber - 1)]; }
  Settings settings() override { return {}; }
  void runFinished(const RunCompletion& completion) override { end_.finish(completion); }
  RunCompletion waitForEnd() { return end_.wait(); }
  int banLines() {
    std::lock_guard lock(lock_);
    return banLines_;
  }

 private:
  std::vector<ListedItem> items_;
  std::mutex lock_;
  int banLines_ = 0;
  RunEndSignal end_;
};

void BM_CallLimitedRun(benchmark::State& state) {
  const int callLimit = static_cast<int>(state.range(0));
  initNetworking();
  for (auto _ : state) {
    state.PauseTiming();
    sim::SimServer server({.itemCount = kItems, .keyCount = kKeys, .callLimit = callLimit});
    const AppKeyList keys = loadPresetKeys(server.baseUrl());
    ServiceConfig services;
    services.itemHost = "http://" + server.itemHost();
    services.mallHost = "http://" + server.mallHost();
    services.gatewayHost = "http://" + server.gatewayHost();
    std::vector<ListedItem> items;
    for (const sim::SimItem& item : server.catalogue().items)
      items.push_back({item.title, item.id});
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("gateway-bench-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    BenchHost host(items);
    CollectionRun run(host, keys, services);
    const auto started = std::chrono::steady_clock::now();
    state.ResumeTiming();

    if (!run.startRun(run.planRun(gbkFromPath(folder / "shop.csv"))).started) state.SkipWithError("no start");
    const RunCompletion completion = host.waitForEnd();

    state.PauseTiming();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    state.counters["succeeded"] = completion.succeeded;
    state.counters["wall_s"] = wall;
    state.counters["bans"] = server.callLimitBans();
    state.counters["ban_lines"] = host.banLines();
    if (callLimit > 0) {
      const double floor = double(kItems) / (callLimit * kKeys);
      state.counters["floor_s"] = floor;
      state.counters["wall_over_floor"] = wall / floor;
    }
    std::filesystem::remove_all(folder);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CallLimitedRun)
    ->ArgName("call_limit")
    ->Arg(0)
    ->Arg(20)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
}  // namespace shopmover
