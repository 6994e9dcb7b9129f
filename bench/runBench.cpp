// A whole collection run against the simulated marketplace with 20 ms added
// to every request, and (first run) 40 ms more on the first answer of each new
// connection, what TCP and TLS set-up cost on a link with a 20 ms round trip.
// The floor is what five workers need when every request costs exactly the
// latency and each worker pays the set-up once: requests x latency / 5 + one
// handshake. The marketplace runs in a child process, so the CPU time and the
// peak memory reported are the collecting side's alone: cpu_ms_per_item counts
// the whole process, worker_cpu_ms_per_item the five workers alone: their own
// work, including the picture files and the exchanges they run, split into
// user and system (kernel: sockets, files) time. The last run
// speaks TLS (a test CA the collecting side trusts), beside the plain run
// before it.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/PlainCurl.h"
#include "collect/CollectionRun.h"
#include "collect/RunEndSignal.h"
#include "net/curlGlobal.h"
#include "platform/runDirectory.h"
#include "sim/SimServer.h"

namespace shopmover {
namespace {

constexpr int kItems = 500;
constexpr int kLatencyMs = 20;

// The simulated marketplace in a child process, talked to through two pipes.
// Its test CA goes into a file of its own, removed when it stops. Made before
// this process starts any thread of its own.
class ChildMarketplace {
 public:
  ChildMarketplace(int handshakeMs, bool tls)
      : caFile_(std::filesystem::temp_directory_path() /
                ("run-bench-ca-" + std::to_string(getpid()))) {
    int toChild[2];
    int fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      close(toChild[1]);
      close(fromChild[0]);
      serve(toChild[0], fromChild[1], handshakeMs, tls, caFile_);
    }
    close(toChild[0]);
    close(fromChild[1]);
    toChild_ = toChild[1];
    fromChild_ = fromChild[0];
    if (read(fromChild_, &port_, sizeof port_) != sizeof port_) std::abort();
  }

  struct Counts {
    std::uint64_t requests = 0;
    std::uint64_t connections = 0;
  };

  // Stops the child and answers how many requests and connections it received.
  Counts stop() {
    const char go = 1;
    Counts received;
    if (write(toChild_, &go, 1) != 1 ||
        read(fromChild_, &received, sizeof received) != sizeof received) {
      std::abort();
    }
    waitpid(pid_, nullptr, 0);
    close(toChild_);
    close(fromChild_);
    std::filesystem::remove(caFile_);
    return received;
  }

  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
  const std::filesystem::path& caFile() const { return caFile_; }

 private:
  [[noreturn]] static void serve(int in, int out, int handshakeMs, bool tls,
                                 const std::filesystem::path& caFile) {
    sim::SimServer server(
        {.itemCount = kItems, .latencyMs = kLatencyMs, .handshakeMs = handshakeMs, .tls = tls});
    std::ofstream(caFile) << server.caPem();
    const std::uint16_t port = server.port();
    char go = 0;
    if (write(out, &port, sizeof port) != sizeof port || read(in, &go, 1) != 1) _exit(1);
    const Counts received{server.receivedRequests().size(), server.connectionsAccepted()};
    if (write(out, &received, sizeof received) != sizeof received) _exit(1);
    _exit(0);
  }

  std::filesystem::path caFile_;
  pid_t pid_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
  std::uint16_t port_ = 0;
};

struct CpuTimes {
  double user = 0;
  double system = 0;
};

double seconds(const timeval& time) { return double(time.tv_sec) + double(time.tv_usec) / 1e6; }

// The packages are removed when the program ends, not between runs: on a
// file system that avoids reusing just-freed inodes (ext4 without a journal),
// deleting one run's thousands of files right before the next run writes its
// own would make every new file of that run search past them.
class PackageFolders {
 public:
  ~PackageFolders() {
    for (const std::filesystem::path& folder : folders_) std::filesystem::remove_all(folder);
  }
  std::filesystem::path makeNew() {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("run-bench-" + std::to_string(getpid()) + "-" + std::to_string(folders_.size()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    folders_.push_back(folder);
    return folder;
  }

 private:
  std::vector<std::filesystem::path> folders_;
};

PackageFolders packageFolders;

class BenchHost final : public RunHost {
 public:
  explicit BenchHost(std::vector<ListedItem> items) : items_(std::move(items)) {
    settings_.downloadDescPictures = true;
    settings_.pictureFailurePolicy = PictureFailurePolicy::retryThenRemove;
  }
  // Every worker logs right after its last step of an item, so the CPU time
  // its thread has used at its last line is its share of the run.
  void log(std::string) override {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    std::lock_guard lock(lock_);
    workerCpu_[std::this_thread::get_id()] = {seconds(usage.ru_utime), seconds(usage.ru_stime)};
  }
  // The five workers' user and system CPU time.
  CpuTimes workerCpu() {
    std::lock_guard lock(lock_);
    CpuTimes total;
    for (const auto& [thread, times] : workerCpu_) {
      total.user += times.user;
      total.system += times.system;
    }
    return total;
  }
  int listedItemCount() override { return static_cast<int>(items_.size()); }
  ListedItem listedItem(int rowNumber) override { return items_[size_t(rowNumber - 1)]; }
  Settings settings() override { return settings_; }
  void runFinished(const RunCompletion& completion) override { end_.finish(completion); }
  RunCompletion waitForEnd() { return end_.wait(); }

 private:
  std::vector<ListedItem> items_;
  Settings settings_;
  std::mutex lock_;
  RunEndSignal end_;
  std::map<std::thread::id, CpuTimes> workerCpu_;
};

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BM_CollectionRun(benchmark::State& state) {
  const int handshakeMs = static_cast<int>(state.range(0));
  const bool tls = state.range(1) != 0;
  for (auto _ : state) {
    state.PauseTiming();
    ChildMarketplace marketplace(handshakeMs, tls);
    initNetworking();
    const std::string base = (tls ? "https://" : "http://") + marketplace.host();
    const AppKeyList keys = loadPresetKeys(base, marketplace.caFile());
    ServiceConfig services;
    services.itemHost = services.mallHost = services.gatewayHost = base;
    services.caFile = marketplace.caFile();
    // The item ids the marketplace knows, through its own catalogue generator.
    const sim::Catalogue catalogue = sim::generateCatalogue({.itemCount = kItems, .baseUrl = base});
    std::vector<ListedItem> items;
    for (const sim::SimItem& item : catalogue.items) items.push_back({item.title, item.id});
    const std::filesystem::path folder = packageFolders.makeNew();
    BenchHost host(items);
    CollectionRun run(host, keys, services);
    const std::uint64_t presetKeyRequests = 1;  // start-up, not collecting
    const double cpuBefore = cpuSeconds();
    const auto started = std::chrono::steady_clock::now();
    state.ResumeTiming();

    if (!run.startRun(run.planRun(gbkFromPath(folder / "shop.csv"))).started)
      state.SkipWithError("no start");
    const RunCompletion completion = host.waitForEnd();

    state.PauseTiming();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double cpu = cpuSeconds() - cpuBefore;
    const ChildMarketplace::Counts received = marketplace.stop();
    const double requests = double(received.requests - presetKeyRequests);
    const double floor = requests * (kLatencyMs / 1000.0) / 5 + handshakeMs / 1000.0;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["items"] = completion.total;
    state.counters["succeeded"] = completion.succeeded;
    state.counters["requests_per_item"] = requests / kItems;
    state.counters["connections"] = double(received.connections);
    state.counters["wall_s"] = wall;
    state.counters["floor_s"] = floor;
    state.counters["wall_over_floor"] = wall / floor;
    state.counters["cpu_ms_per_item"] = cpu * 1000 / kItems;
    const CpuTimes workerCpu = host.workerCpu();
    state.counters["worker_cpu_ms_per_item"] = (workerCpu.user + workerCpu.system) * 1000 / kItems;
    state.counters["worker_user_ms_per_item"] = workerCpu.user * 1000 / kItems;
    state.counters["worker_system_ms_per_item"] = workerCpu.system * 1000 / kItems;
    state.counters["peak_rss_MiB"] = double(usage.ru_maxrss) / 1024;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CollectionRun)
    ->ArgNames({"handshake_ms", "tls"})
    ->Args({40, 0})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// What the machine itself allows: five threads that each fetch item pages one
// after another with plain curl over one kept connection, as many requests as
// a run of kItems makes, against the marketplace of the first run (20 ms
// latency, 40 ms set-up). Its wall time over the same floor is the share of
// the floor that waking threads and moving bytes cost here, whatever the
// client does.
void BM_PlainCurlStreams(benchmark::State& state) {
  constexpr int kStreams = 5;
  constexpr int kHandshakeMs = 40;
  constexpr int kRequestsPerStream = kItems * 861 / 500;  // the run's 8.6 requests per item
  for (auto _ : state) {
    state.PauseTiming();
    ChildMarketplace marketplace(kHandshakeMs, false);
    initNetworking();
    const std::string base = "http://" + marketplace.host();
    const sim::Catalogue catalogue = sim::generateCatalogue({.itemCount = kItems, .baseUrl = base});
    const auto started = std::chrono::steady_clock::now();
    state.ResumeTiming();

    std::vector<std::thread> streams;
    for (int stream = 0; stream < kStreams; ++stream) {
      streams.emplace_back([&, stream] {
        PlainCurl plain;
        for (int call = 0; call < kRequestsPerStream; ++call) {
          const sim::SimItem& item = catalogue.items[size_t(stream * 100 + call) % kItems];
          plain.fetch(base + "/item.htm?id=" + item.id);
        }
      });
    }
    for (std::thread& stream : streams) stream.join();

    state.PauseTiming();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double requests = double(marketplace.stop().requests);
    const double floor = requests * (kLatencyMs / 1000.0) / kStreams + kHandshakeMs / 1000.0;
    state.counters["requests"] = requests;
    state.counters["wall_s"] = wall;
    state.counters["floor_s"] = floor;
    state.counters["wall_over_floor"] = wall / floor;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PlainCurlStreams)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace shopmover
