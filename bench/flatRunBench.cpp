// The memory of a whole collection run as the store grows: shopmover-cli
// collects every item of a simulated store (in a child process, on loopback)
// into a package, and the peak resident memory of the command line's own
// process is reported per store size. A run that keeps no finished row in
// memory shows the same peak at every size; one that holds every row until
// the package is written grows with the store.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "bench/childStore.h"
#include "bench/commandLineChild.h"

namespace shopmover {
namespace {

constexpr int kTimeLimitSeconds = 30;

void BM_CollectRunPeakMemory(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("flat-run-bench-" + std::to_string(getpid()));
  std::filesystem::remove_all(home);
  const bench::ChildStore store({.itemCount = items}, home, kTimeLimitSeconds);
  const std::string homeText = home.string();
  const std::string list = (home / "list.txt").string();
  const std::string package = (home / "out" / "shop.csv").string();

  for (auto _ : state) {
    std::filesystem::remove_all(home / "out");
    const bench::ChildRun run = bench::runCommandLine(
        {"--home", homeText.c_str(), "collect", "--list", list.c_str(), "--out", package.c_str()});
    if (!run.succeeded) state.SkipWithError("the command line run failed");
    const double seconds = run.wallSeconds;
    const rusage& usage = run.usage;
    state.SetIterationTime(seconds);
    state.counters["peak_rss_MiB"] = double(usage.ru_maxrss) / 1024;
    state.counters["package_MiB"] = double(std::filesystem::file_size(package)) / (1024 * 1024);
    state.counters["wall_ms_per_item"] = seconds * 1000 / items;
  }
  state.counters["items"] = items;
  std::filesystem::remove_all(home);
}

BENCHMARK(BM_CollectRunPeakMemory)
    ->Arg(300)
    ->Arg(3000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseManualTime();

}  // namespace
}  // namespace shopmover
