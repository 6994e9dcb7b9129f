// A 3,000-item collection run against the simulated marketplace (no added
// latency): through the command line (a child process), through the core run
// with a direct host in this process, and through the real window on the
// offscreen platform. For the window it reports the longest stall of the UI
// event loop while the run goes on: how late a 10 ms timer fires at worst.
// Goals: no stall over 50 ms; the window's run at most 10% slower than the
// command line's (window_over_command_line <= 1.10). The direct host's run
// shares this process with the marketplace as the window's does, so
// window_over_direct_host is the window's own cost.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <memory>

#include "app/MainWindow.h"
#include "bench/commandLineChild.h"
#include "bench/offscreenApplication.h"
#include "collect/RunEndSignal.h"
#include "collect/presetKeys.h"
#include "itemlist/listFile.h"
#include "net/curlGlobal.h"
#include "platform/atomicFile.h"
#include "platform/codePage.h"
#include "platform/runDirectory.h"
#include "sim/SimServer.h"

namespace shopmover {
namespace {

constexpr int kItems = 3000;
constexpr int kTimeLimitSeconds = 30;
constexpr int kTickMs = 10;

// The marketplace, the run directory and the item list both runs share.
struct Fixture {
  Fixture() : sim({.itemCount = kItems}) {
    folder = std::filesystem::temp_directory_path() / ("window-bench-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "options");
    writeFileAtomically(folder / "options" / "services.ini", sim.servicesIni(kTimeLimitSeconds));
    for (const sim::SimItem& item : sim.catalogue().items) {
      rows.push_back({item.title, item.price, sim.itemPageAddress(item.id), item.id});
    }
    writeListFile(folder / "list.txt", rows);
    services.itemHost = sim.itemHost();
    services.mallHost = sim.mallHost();
    services.gatewayHost = sim.gatewayHost();
    services.configServer = sim.baseUrl();
    services.timeLimitSeconds = kTimeLimitSeconds;
  }
  ~Fixture() { std::filesystem::remove_all(folder); }

  sim::SimServer sim;
  std::filesystem::path folder;
  std::vector<ItemListRow> rows;
  ServiceConfig services;
};

Fixture& fixture() {
  static Fixture shared;
  return shared;
}

double commandLineSeconds = 0;
double directHostSeconds = 0;

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_CommandLineRun(benchmark::State& state) {
  Fixture& shared = fixture();
  const std::string home = shared.folder.string();
  const std::string list = (shared.folder / "list.txt").string();
  const std::string package = (shared.folder / "cli" / "pack.csv").string();
  for (auto _ : state) {
    std::filesystem::remove_all(shared.folder / "cli");
    const bench::ChildRun run = bench::runCommandLine(
        {"--home", home.c_str(), "collect", "--list", list.c_str(), "--out", package.c_str()});
    if (!run.succeeded) state.SkipWithError("the command line run failed");
    commandLineSeconds = run.wallSeconds;
    state.SetIterationTime(commandLineSeconds);
    state.counters["wall_s"] = commandLineSeconds;
  }
  state.counters["items"] = kItems;
}

// The run's front end reduced to what a terminal does with a line: it is
// turned into UTF-8 and goes nowhere.
class DirectHost final : public RunHost {
 public:
  explicit DirectHost(const std::vector<ItemListRow>& rows) : rows_(rows) {}
  void log(std::string line) override { benchmark::DoNotOptimize(gbkToUtf8(line)); }
  int listedItemCount() override { return static_cast<int>(rows_.size()); }
  ListedItem listedItem(int rowNumber) override {
    const ItemListRow& row = rows_[static_cast<size_t>(rowNumber - 1)];
    return {row.title, row.id};
  }
  Settings settings() override { return {}; }
  void runFinished(const RunCompletion& completion) override { end_.finish(completion); }
  RunCompletion waitForEnd() { return end_.wait(); }

 private:
  const std::vector<ItemListRow>& rows_;
  RunEndSignal end_;
};

void BM_DirectHostRun(benchmark::State& state) {
  Fixture& shared = fixture();
  initNetworking();
  const AppKeyList keys = loadPresetKeys(shared.services.configServer);
  for (auto _ : state) {
    std::filesystem::remove_all(shared.folder / "direct");
    std::filesystem::create_directories(shared.folder / "direct");
    DirectHost host(shared.rows);
    CollectionRun run(host, keys, shared.services);
    const auto started = std::chrono::steady_clock::now();
    if (!run.startRun(run.planRun(gbkFromPath(shared.folder / "direct" / "pack.csv"))).started) {
      state.SkipWithError("the run did not start");
    }
    const RunCompletion completion = host.waitForEnd();
    directHostSeconds = secondsSince(started);
    if (completion.succeeded != kItems) state.SkipWithError("not every item was collected");
    state.SetIterationTime(directHostSeconds);
    state.counters["wall_s"] = directHostSeconds;
  }
  state.counters["items"] = kItems;
}

void BM_WindowRun(benchmark::State& state) {
  Fixture& shared = fixture();
  offscreenApplication();
  initNetworking();
  const AppKeyList keys = loadPresetKeys(shared.services.configServer);
  for (auto _ : state) {
    std::filesystem::remove_all(shared.folder / "window");
    std::filesystem::create_directories(shared.folder / "window");
    MainWindow window(QString(), optionsFilePath(shared.folder), [] {});
    window.configPage()->loadFromFile();
    CollectPage& page = *window.collectPage();
    ConfigPage* configPage = window.configPage();
    page.setUp({shared.services, keys, shared.folder,
                [configPage] { return configPage->currentSettings(); }});
    window.pages()->setCurrentWidget(&page);
    window.show();
    page.listModel()->replaceRows(shared.rows);
    page.setPackagePath(gbkFromPath(shared.folder / "window" / "pack.csv"));
    QApplication::processEvents();

    // The event loop's pulse: a 10 ms timer that is late by however long the
    // loop was kept from it.
    qint64 longestStallMs = 0;
    int stallsOver50Ms = 0;
    QElapsedTimer sinceTick;
    QEventLoop untilDone;
    QTimer pulse;
    pulse.setTimerType(Qt::PreciseTimer);
    pulse.setInterval(kTickMs);
    QObject::connect(&pulse, &QTimer::timeout, [&] {
      const qint64 stall = sinceTick.restart() - kTickMs;
      longestStallMs = std::max(longestStallMs, stall);
      if (stall > 50) ++stallsOver50Ms;
      if (page.completionWindow()) untilDone.quit();
    });

    const auto started = std::chrono::steady_clock::now();
    page.startRun();
    sinceTick.start();
    pulse.start();
    untilDone.exec();
    const double wall = secondsSince(started);
    pulse.stop();

    if (page.completionWindow()->succeededLabel()->text() !=
        QStringLiteral("成功下载： %1").arg(kItems)) {
      state.SkipWithError("the window run did not collect every item");
    }
    state.SetIterationTime(wall);
    state.counters["wall_s"] = wall;
    state.counters["longest_stall_ms"] = double(longestStallMs);
    state.counters["stalls_over_50ms"] = stallsOver50Ms;
    state.counters["log_lines"] = page.logBox()->blockCount();
    if (commandLineSeconds > 0) {
      state.counters["window_over_command_line"] = wall / commandLineSeconds;
    }
    if (directHostSeconds > 0) state.counters["window_over_direct_host"] = wall / directHostSeconds;
  }
  state.counters["items"] = kItems;
}

BENCHMARK(BM_CommandLineRun)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_DirectHostRun)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_WindowRun)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace shopmover
