// The cost of the run journal. BM_JournalAppends hands 500 item records the
// size of real package rows from five threads to a journal writer, as the
// five workers of the 500-item run of run_bench do, and waits until all are
// on the disk; its total set against run_bench's wall time is the share of
// the run that journaling can cost at most (the writer syncs while the
// workers wait on the network, so the run loses less). BM_ResumeAllDone
// takes up a journal of 3,000 finished items, each naming four picture
// files, and times the run from start until its package is written.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "collect/CollectionRun.h"
#include "collect/RunEndSignal.h"
#include "collect/journal/JournalWriter.h"
#include "collect/journal/RunJournal.h"
#include "collect/package/PackageLocation.h"
#include "collect/package/packageWriter.h"
#include "platform/atomicFile.h"
#include "platform/runDirectory.h"

namespace shopmover {
namespace {

namespace fs = std::filesystem;

fs::path benchFolder(const char* name) {
  const fs::path folder = fs::temp_directory_path() / (name + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "shop");
  return folder;
}

// A finished item with a row as long as a typical one with a description.
ItemOutcome outcomeFor(int position, const fs::path& folder) {
  ItemRecord item;
  item.num_iid = std::to_string(500000000 + position);
  item.title = "Item " + item.num_iid;
  item.price = "128.00";
  item.desc = std::string(3000, 'd');
  ItemOutcome outcome{position, item.num_iid, true, {}, {}};
  for (int picture = 0; picture < 4; ++picture) {
    const std::string name = item.num_iid + "-" + std::to_string(picture);
    item.pictures += name + ":1:" + std::to_string(picture) + ":|;";
    outcome.pictureFiles.push_back(gbkFromPath(folder / "shop" / (name + ".tbi")));
  }
  outcome.row = packageRow(item, PackageFormat::assistant5, "mall.example");
  return outcome;
}

std::vector<ListedItem> listedOf(int items) {
  std::vector<ListedItem> listed;
  for (int position = 1; position <= items; ++position) {
    listed.push_back({"Item", std::to_string(500000000 + position)});
  }
  return listed;
}

void BM_JournalAppends(benchmark::State& state) {
  constexpr int kItems = 500;
  constexpr int kWorkers = 5;
  const fs::path folder = benchFolder("journal-bench-");
  std::vector<ItemOutcome> outcomes;
  for (int position = 1; position <= kItems; ++position) {
    outcomes.push_back(outcomeFor(position, folder));
  }
  const std::vector<ListedItem> listed = listedOf(kItems);
  const RunIdentity identity = runIdentity(listed, Settings{}, "mall.example");
  for (auto _ : state) {
    RunJournal journal;
    if (!journal.create(folder / "shop.csv.journal", identity, listed, nullptr)) {
      state.SkipWithError("journal not created");
    }
    JournalWriter writer(
        journal, [&state](const std::string&) { state.SkipWithError("journal not written"); });
    std::vector<std::thread> workers;
    for (int worker = 0; worker < kWorkers; ++worker) {
      workers.emplace_back([&, worker] {
        for (int i = worker; i < kItems; i += kWorkers)
          writer.write(outcomes[size_t(i)], [](const ItemOutcome&) {});
      });
    }
    for (std::thread& worker : workers) worker.join();
    writer.waitUntilWritten();
  }
  state.counters["records"] = kItems;
  state.counters["record_bytes"] = double(journalRecord(outcomes.front()).size());
  fs::remove_all(folder);
}
BENCHMARK(BM_JournalAppends)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

class ResumeHost final : public RunHost {
 public:
  explicit ResumeHost(int items) : items_(items) {}
  void log(std::string) override {}
  int listedItemCount() override { return items_; }
  ListedItem listedItem(int rowNumber) override {
    return {"Item", std::to_string(500000000 + rowNumber)};
  }
  Settings settings() override { return {}; }
  void runFinished(const RunCompletion& completion) override { end_.finish(completion); }
  RunCompletion waitForEnd() { return end_.wait(); }

 private:
  const int items_;
  RunEndSignal end_;
};

void BM_ResumeAllDone(benchmark::State& state) {
  constexpr int kItems = 3000;
  const fs::path folder = benchFolder("resume-bench-");
  const std::vector<ListedItem> listed = listedOf(kItems);
  std::string journalBytes = journalStart(runIdentity(listed, Settings{}, "mall.example"), listed);
  for (int position = 1; position <= kItems; ++position) {
    const ItemOutcome outcome = outcomeFor(position, folder);
    for (const std::string& file : outcome.pictureFiles) writeFileAtomically(pathFromGbk(file), "");
    journalBytes += journalRecord(outcome);
  }
  const std::string package = gbkFromPath(folder / "shop.csv");
  ServiceConfig services;
  services.mallHost = "mall.example";
  for (auto _ : state) {
    state.PauseTiming();
    writeFileAtomically(packageLocation(package, PackageFormat::assistant5).journal.path,
                        journalBytes);
    ResumeHost host(kItems);
    CollectionRun run(host, {{"key", "secret"}}, services);
    state.ResumeTiming();
    if (!run.startRun(run.planRun(package), JournalChoice::resume).started)
      state.SkipWithError("no start");
    const RunCompletion completion = host.waitForEnd();
    if (!completion.packageWritten || completion.succeeded != kItems) {
      state.SkipWithError("package not whole");
    }
  }
  state.counters["items"] = kItems;
  state.counters["journal_MiB"] = double(journalBytes.size()) / (1 << 20);
  fs::remove_all(folder);
}
BENCHMARK(BM_ResumeAllDone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace shopmover
