// The memory of a whole collection run as the store grows: shopmover-cli
// collects every item of a simulated store (in a child process, on loopback)
// into a package, and the peak resident memory of the command line's own
// process is reported per store size. A run that keeps no finished row in
// memory shows the same peak at every size; one that holds every row until
// the package is written grows with the store.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/commandLineChild.h"
#include "itemlist/listFile.h"
#include "platform/atomicFile.h"
#include "sim/SimServer.h"

namespace shopmover {
namespace {

constexpr int kTimeLimitSeconds = 30;

// The simulated store of `items` items in a child process, which writes the
// command line's services and item list into `home`. A process started from
// this one carries this one's peak memory into its own, so this one stays
// small: the store's memory is counted nowhere.
class ChildStore {
 public:
  ChildStore(int items, const std::filesystem::path& home) {
    int ready[2];
    int stop[2];
    if (pipe(ready) != 0 || pipe(stop) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(stop[1]);
      serve(items, home, ready[1], stop[0]);
    }
    close(ready[1]);
    close(stop[0]);
    stop_ = stop[1];
    char done = 0;
    if (read(ready[0], &done, 1) != 1) std::abort();
    close(ready[0]);
  }
  ~ChildStore() {
    close(stop_);
    waitpid(pid_, nullptr, 0);
  }

 private:
  [[noreturn]] static void serve(int items, const std::filesystem::path& home, int ready,
                                 int stop) {
    sim::SimServer sim({.itemCount = items});
    std::filesystem::create_directories(home / "options");
    writeFileAtomically(home / "options" / "services.ini", sim.servicesIni(kTimeLimitSeconds));
    std::vector<ItemListRow> rows;
    for (const sim::SimItem& item : sim.catalogue().items) {
      rows.push_back({item.title, item.price, sim.itemPageAddress(item.id), item.id});
    }
    writeListFile(home / "list.txt", rows);
    const char done = 1;
    char ignored = 0;
    if (write(ready, &done, 1) != 1 || read(stop, &ignored, 1) < 0) _exit(1);
    _exit(0);
  }

  pid_t pid_ = 0;
  int stop_ = -1;
};

void BM_CollectRunPeakMemory(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("flat-run-bench-" + std::to_string(getpid()));
  std::filesystem::remove_all(home);
  const ChildStore store(items, home);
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
