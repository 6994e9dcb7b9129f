// `shopmover-cli list` of a whole simulated store of 1,000, 20,000 and
// 100,000 items (20 a page, no added latency), run as a child process so
// that its CPU time (user + system, from the kernel's account of the child)
// is the crawl's alone, not the simulator's. Goal: the CPU time per item at
// 100,000 items within 1.2 times that at 1,000: a crawl costs what its rows
// add, nothing that grows with the list.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "bench/commandLineChild.h"
#include "itemlist/listFile.h"
#include "platform/atomicFile.h"
#include "sim/SimServer.h"

namespace shopmover {
namespace {

constexpr int kTimeLimitSeconds = 30;

double seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

void BM_ListWholeStore(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  sim::SimOptions options;
  options.itemCount = items;
  options.keepRequests = false;
  const sim::SimServer sim(options);
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("list-crawl-bench-" + std::to_string(getpid()));
  std::filesystem::remove_all(home);
  std::filesystem::create_directories(home / "options");
  writeFileAtomically(home / "options" / "services.ini", sim.servicesIni(kTimeLimitSeconds));
  const std::string homeText = home.string();
  const std::string list = (home / "list.txt").string();
  const std::string store = sim.storeAddress();

  for (auto _ : state) {
    const bench::ChildRun run =
        bench::runCommandLine({"--home", homeText.c_str(), "list", "--mode", "store", store.c_str(),
                               "--out", list.c_str()});
    if (!run.succeeded) state.SkipWithError("the list command failed");
    const double wall = run.wallSeconds;
    const rusage& usage = run.usage;
    const double cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    const std::optional<std::vector<ItemListRow>> rows = readListFile(list);
    if (!rows || static_cast<int>(rows->size()) != items) {
      state.SkipWithError("the list does not hold every item");
    }
    state.SetIterationTime(cpu);
    state.counters["cpu_s"] = cpu;
    state.counters["cpu_us_per_item"] = cpu * 1e6 / items;
    state.counters["wall_s"] = wall;
  }
  state.counters["items"] = items;
  std::filesystem::remove_all(home);
}
BENCHMARK(BM_ListWholeStore)
    ->ArgName("items")
    ->Arg(1000)
    ->Arg(20000)
    ->Arg(100000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace shopmover
