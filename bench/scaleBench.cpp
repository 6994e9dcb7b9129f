// A big store end to end at 1,000, 10,000 and 100,000 items whose
// descriptions run to about 20 KB each, side by side: shopmover-cli crawls
// the store's list and collects every item into a package, each in a child
// process of its own against a simulated store in another (on loopback, no
// added latency). Per store size it reports the crawl's CPU time per item
// (user + system, the kernel's account of the child), the collection's peak
// resident memory and wall time per item, and the package write: how long
// the run took from saying it writes the package to saying it wrote it, as
// its standard error showed the two lines to this process.
//
// In the 100,000-item round a second collection is killed once 60,000 items
// are recorded in its journal (a run logs an item done only after its record
// is on the disk), then taken up with --resume; its package must equal the
// uninterrupted run's byte for byte but for the picture files' names, which
// every run makes afresh.
//
// The window's memory with 100,000 rows comes from big_list_bench, run as a
// child (it builds the rows as a crawl does). At the end a table and the
// goals: CPU per item at 100,000 items within 1.2 times that at 1,000; peak
// memory at 100,000 under 100 MB and within 1.3 times that at 1,000; the
// window under 150 MB with 100,000 rows. A goal missed fails the last
// benchmark.
//
// The store and the runs' files go into the temporary folder (TMPDIR); the
// 100,000-item round needs about 10 GB there for a while.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/childStore.h"
#include "bench/commandLineChild.h"
#include "itemlist/listFile.h"

namespace shopmover {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kDescriptionKb = 20;
constexpr int kTimeLimitSeconds = 30;
constexpr int kResumedStoreItems = 100000;
constexpr int kItemsBeforeKill = 60000;
constexpr double kMegabyte = 1024 * 1024;

// A run killed on its way and taken up again.
struct Resumption {
  bool samePackage = false;  // as the uninterrupted run's, but for the pictures' names
  std::string account;       // how it went, for the table
};

struct Round {
  double listCpuUsPerItem = 0;
  double collectPeakMB = 0;
  double collectWallMsPerItem = 0;
  double packageWriteSeconds = 0;
  std::optional<Resumption> resumption;
};

std::map<int, Round>& rounds() {
  static std::map<int, Round> byItems;
  return byItems;
}

double seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

double cpuSeconds(const rusage& usage) { return seconds(usage.ru_utime) + seconds(usage.ru_stime); }

double peakMegabytes(const rusage& usage) {
  return static_cast<double>(usage.ru_maxrss) * 1024 / kMegabyte;
}

// The run directory, the store's list and where a round's package goes.
struct Paths {
  explicit Paths(int items)
      : home(fs::temp_directory_path() /
             ("scale-bench-" + std::to_string(getpid()) + "-" + std::to_string(items))),
        homeText(home.string()),
        list((home / "list.txt").string()),
        crawled((home / "crawled.txt").string()),
        package((home / "out" / "shop.csv").string()) {}

  fs::path home;
  std::string homeText;
  std::string list;
  std::string crawled;
  std::string package;
};

bench::ChildRun collect(const Paths& paths, std::vector<const char*> choice,
                        const bench::LineWatcher& watch) {
  std::vector<const char*> arguments = {
      "--home", paths.homeText.c_str(), "collect", "--list", paths.list.c_str(),
      "--out",  paths.package.c_str()};
  arguments.insert(arguments.end(), choice.begin(), choice.end());
  return bench::runCommandLine(std::move(arguments), watch);
}

// How many rows the list file holds, counted row by row. This process must
// never grow big: the kernel charges a spawned child with the peak memory of
// the process that spawned it (the two share their memory until the child
// starts its program), so a list held here once would stand in every later
// child's peak.
size_t listedRows(const fs::path& file) {
  ListFileRows rows;
  return rows.open(file) ? rows.size() : 0;
}

// The times at which the run said it writes its package and that it wrote it.
struct PackageWriteClock {
  std::optional<Clock::time_point> begun;
  std::optional<Clock::time_point> ended;

  bench::LineWatcher watcher() {
    return [this](std::string_view line) {
      if (line.find("正在写文件") != std::string_view::npos) begun = Clock::now();
      if (line.find("文件写成功") != std::string_view::npos) ended = Clock::now();
      return true;
    };
  }
  std::optional<double> seconds() const {
    if (!begun || !ended) return std::nullopt;
    return std::chrono::duration<double>(*ended - *begun).count();
  }
};

// A line as the run writes it when an item is done: after its record
// reached the journal, whether the item succeeded or failed.
bool itemDoneLine(std::string_view line) {
  return line.find("个宝贝 下载完成！") != std::string_view::npos ||
         line.find("个宝贝 采集失败！") != std::string_view::npos;
}

// `line` with every run of exactly 32 lower-case hex digits (a picture's
// name) replaced by "#".
std::string withoutPictureNames(std::string_view line) {
  std::string masked;
  size_t at = 0;
  while (at < line.size()) {
    size_t end = at;
    while (end < line.size() && (std::isdigit(static_cast<unsigned char>(line[end])) ||
                                 (line[end] >= 'a' && line[end] <= 'f'))) {
      ++end;
    }
    if (end == at) {
      masked += line[at++];
      continue;
    }
    masked += end - at == 32 ? std::string_view("#") : line.substr(at, end - at);
    at = end;
  }
  return masked;
}

// Whether two packages of the same list written to the same path are the
// same line for line, but for the names of their picture files.
bool sameButPictureNames(const fs::path& first, const fs::path& second) {
  std::ifstream one(first, std::ios::binary);
  std::ifstream other(second, std::ios::binary);
  if (!one || !other) return false;
  std::string a;
  std::string b;
  for (;;) {
    const bool gotA = static_cast<bool>(std::getline(one, a));
    const bool gotB = static_cast<bool>(std::getline(other, b));
    if (gotA != gotB) return false;
    if (!gotA) return true;
    if (a != b && withoutPictureNames(a) != withoutPictureNames(b)) return false;
  }
}

// A second collection of the store, killed once `kItemsBeforeKill` items are
// recorded and taken up again, against the package `whole` of an
// uninterrupted run to the same path.
Resumption killAndResume(const Paths& paths, const fs::path& whole) {
  int done = 0;
  const bench::ChildRun killed = collect(paths, {}, [&done](std::string_view line) {
    return !itemDoneLine(line) || ++done < kItemsBeforeKill;
  });
  if (!killed.killed) return {false, "the run ended before it was killed"};
  std::string takenUp;
  const bench::ChildRun resumed = collect(paths, {"--resume"}, [&takenUp](std::string_view line) {
    if (line.find("接着上次的采集") != std::string_view::npos) takenUp = line;
    return true;
  });
  if (!resumed.succeeded) return {false, "the resumed run failed"};
  const bool same = sameButPictureNames(whole, paths.package);
  const size_t from = takenUp.find("从采集记录取回");
  return {same, "killed at " + std::to_string(done) + " done, " +
                    (from == std::string::npos ? std::string("resumed") : takenUp.substr(from)) +
                    (same ? "; package the same" : "; package DIFFERS")};
}

void BM_BigStore(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  const Paths paths(items);
  fs::remove_all(paths.home);
  sim::SimOptions options;
  options.itemCount = items;
  options.descriptionKb = kDescriptionKb;
  options.keepRequests = false;
  const bench::ChildStore store(options, paths.home, kTimeLimitSeconds);
  Round round;

  for (auto _ : state) {
    fs::remove_all(paths.home / "out");
    const bench::ChildRun listed =
        bench::runCommandLine({"--home", paths.homeText.c_str(), "list", "--mode", "store",
                               store.storeAddress().c_str(), "--out", paths.crawled.c_str()});
    if (!listed.succeeded || listedRows(paths.crawled) != static_cast<size_t>(items)) {
      state.SkipWithError("the crawl did not list every item");
      break;
    }
    round.listCpuUsPerItem = cpuSeconds(listed.usage) * 1e6 / items;

    PackageWriteClock packageWrite;
    const bench::ChildRun collected = collect(paths, {}, packageWrite.watcher());
    if (!collected.succeeded || !packageWrite.seconds()) {
      state.SkipWithError("the collection did not write its package");
      break;
    }
    round.collectPeakMB = peakMegabytes(collected.usage);
    round.collectWallMsPerItem = collected.wallSeconds * 1e3 / items;
    round.packageWriteSeconds = *packageWrite.seconds();
    state.SetIterationTime(collected.wallSeconds);
    state.counters["list_cpu_us_per_item"] = round.listCpuUsPerItem;
    state.counters["collect_peak_rss_MB"] = round.collectPeakMB;
    state.counters["collect_wall_ms_per_item"] = round.collectWallMsPerItem;
    state.counters["package_write_s"] = round.packageWriteSeconds;
    state.counters["package_MB"] = static_cast<double>(fs::file_size(paths.package)) / kMegabyte;

    if (items == kResumedStoreItems) {
      // The uninterrupted run's package stays, at a path of its own; the
      // rest of its files go while the next run works, as a folder of some
      // 300,000 pictures takes minutes to remove.
      const fs::path whole = paths.home / "whole.csv";
      fs::rename(paths.package, whole);
      fs::rename(paths.home / "out", paths.home / "gone");
      std::thread removal([gone = paths.home / "gone"] { fs::remove_all(gone); });
      round.resumption = killAndResume(paths, whole);
      removal.join();
      fs::remove(whole);
      if (!round.resumption->samePackage) state.SkipWithError(round.resumption->account.c_str());
    }
  }
  rounds()[items] = round;
  fs::remove_all(paths.home);
}
BENCHMARK(BM_BigStore)
    ->ArgName("items")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(kResumedStoreItems)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

std::optional<double> windowMegabytes;

// big_list_bench's own figure for the window's process with 100,000 rows in
// its list, read from the JSON it writes.
void BM_WindowWithHundredThousandRows(benchmark::State& state) {
#ifdef SHOPMOVER_BIG_LIST_BENCH
  const fs::path report =
      fs::temp_directory_path() / ("scale-bench-window-" + std::to_string(getpid()) + ".json");
  const std::string reportArgument = "--benchmark_out=" + report.string();
  for (auto _ : state) {
    const bench::ChildRun run = bench::runProgram(
        SHOPMOVER_BIG_LIST_BENCH, {reportArgument.c_str(), "--benchmark_out_format=json"});
    std::ifstream in(report);
    const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t key = json.find("\"rss_MB\":");
    if (!run.succeeded || key == std::string::npos) {
      state.SkipWithError("big_list_bench gave no figure");
      break;
    }
    windowMegabytes = std::stod(json.substr(key + 9));
    state.SetIterationTime(run.wallSeconds);
    state.counters["window_rss_MB"] = *windowMegabytes;
    state.counters["window_peak_rss_MB"] = peakMegabytes(run.usage);
  }
  fs::remove(report);
#else
  state.SkipWithError("built without the window");
#endif
}
BENCHMARK(BM_WindowWithHundredThousandRows)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// The rounds side by side, and the goals.
void BM_Goals(benchmark::State& state) {
  for (auto _ : state) {
    std::printf("\n%9s %18s %18s %20s %18s\n", "items", "list CPU us/item", "collect peak MB",
                "collect wall ms/item", "package write s");
    for (const auto& [items, round] : rounds()) {
      std::printf("%9d %18.1f %18.1f %20.2f %18.2f\n", items, round.listCpuUsPerItem,
                  round.collectPeakMB, round.collectWallMsPerItem, round.packageWriteSeconds);
    }
    for (const auto& [items, round] : rounds()) {
      if (round.resumption) {
        std::printf("%d items, resumed: %s\n", items, round.resumption->account.c_str());
      }
    }
    if (windowMegabytes) std::printf("window with 100000 rows: %.1f MB\n", *windowMegabytes);

    const auto small = rounds().find(1000);
    const auto big = rounds().find(kResumedStoreItems);
    if (small == rounds().end() || big == rounds().end() || !windowMegabytes) {
      state.SkipWithError("a round is missing");
      break;
    }
    const double cpuRatio = big->second.listCpuUsPerItem / small->second.listCpuUsPerItem;
    const double memoryRatio = big->second.collectPeakMB / small->second.collectPeakMB;
    struct Goal {
      const char* name;
      bool met;
    };
    const Goal goals[] = {
        {"list CPU per item at 100000 within 1.2x of at 1000", cpuRatio <= 1.2},
        {"collect peak RSS at 100000 under 100 MB", big->second.collectPeakMB < 100},
        {"collect peak RSS at 100000 within 1.3x of at 1000", memoryRatio <= 1.3},
        {"window with 100000 rows under 150 MB", *windowMegabytes < 150},
        {"killed and resumed run leaves the same package",
         big->second.resumption && big->second.resumption->samePackage},
    };
    bool allMet = true;
    for (const Goal& goal : goals) {
      std::printf("%-4s %s\n", goal.met ? "met" : "MISS", goal.name);
      allMet = allMet && goal.met;
    }
    std::printf("CPU ratio %.2f, memory ratio %.2f\n\n", cpuRatio, memoryRatio);
    state.counters["cpu_ratio"] = cpuRatio;
    state.counters["memory_ratio"] = memoryRatio;
    if (!allMet) state.SkipWithError("a goal was missed");
  }
}
BENCHMARK(BM_Goals)->Iterations(1);

}  // namespace
}  // namespace shopmover
