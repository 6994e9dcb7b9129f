#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

#include "collect/journal/JournalWriter.h"
#include "collect/journal/RunJournal.h"
#include "tests/support/testFolder.h"

namespace shopmover {
namespace {

namespace fs = std::filesystem;

constexpr int kItems = 60;
constexpr int kWorkers = 5;

std::vector<ListedItem> listedOf(int items) {
  std::vector<ListedItem> listed;
  for (int position = 1; position <= items; ++position) {
    listed.push_back({"item", std::to_string(100 + position)});
  }
  return listed;
}

ItemOutcome outcomeAt(int position) {
  ItemOutcome outcome{position, std::to_string(100 + position), true, {}, {}, 0};
  outcome.row = "\"row\"," + std::to_string(position) + "\r\n";
  return outcome;
}

bool recorded(const fs::path& file, const ItemOutcome& outcome) {
  const std::vector<ItemOutcome> records = readJournal(file).records;
  return std::find(records.begin(), records.end(), outcome) != records.end();
}

class JournalWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::vector<ListedItem> listed = listedOf(kItems);
    ASSERT_TRUE(
        journal_.create(file_, runIdentity(listed, Settings{}, "mall.example"), listed, nullptr));
  }
  // The journal is closed before its folder goes: Windows keeps an open file.
  void TearDown() override { journal_.close(); }

  const TestFolder folder_;
  const fs::path file_ = folder_.path() / "shop.csv.journal";
  RunJournal journal_;
};

// Five workers hand records in at once, as a run's workers do: every
// completion finds its own record already in the file, and each worker's
// completions come in the order it handed its records in.
TEST_F(JournalWriterTest, EveryCompletionRunsAfterItsRecordIsOnTheDisk) {
  std::mutex completedLock;
  std::vector<int> completed;
  std::atomic<int> notYetRecorded{0};
  JournalWriter writer(journal_, [](const std::string& reason) { ADD_FAILURE() << reason; });
  std::vector<std::thread> workers;
  for (int worker = 0; worker < kWorkers; ++worker) {
    workers.emplace_back([&, worker] {
      for (int position = worker + 1; position <= kItems; position += kWorkers) {
        writer.write(outcomeAt(position), [&](const ItemOutcome& written) {
          if (!recorded(file_, written)) ++notYetRecorded;
          std::lock_guard lock(completedLock);
          completed.push_back(written.position);
        });
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  writer.waitUntilWritten();

  EXPECT_EQ(notYetRecorded.load(), 0);
  ASSERT_EQ(completed.size(), size_t(kItems));
  for (int worker = 0; worker < kWorkers; ++worker) {
    std::vector<int> ofWorker;
    std::copy_if(completed.begin(), completed.end(), std::back_inserter(ofWorker),
                 [worker](int position) { return (position - 1) % kWorkers == worker; });
    EXPECT_TRUE(std::is_sorted(ofWorker.begin(), ofWorker.end())) << "worker " << worker;
  }
  EXPECT_EQ(readJournal(file_).records.size(), size_t(kItems));
}

TEST_F(JournalWriterTest, ClosingWritesWhatWasHandedInAndDropsWhatComesLater) {
  int completions = 0;
  JournalWriter writer(journal_, [](const std::string& reason) { ADD_FAILURE() << reason; });
  for (int position = 1; position <= 3; ++position) {
    writer.write(outcomeAt(position), [&](const ItemOutcome&) { ++completions; });
  }
  writer.close();
  EXPECT_EQ(completions, 3);
  writer.write(outcomeAt(4), [&](const ItemOutcome&) { ++completions; });
  writer.waitUntilWritten();
  writer.close();

  EXPECT_EQ(completions, 3);
  EXPECT_EQ(readJournal(file_).records, (std::vector{outcomeAt(1), outcomeAt(2), outcomeAt(3)}));
}

// A record that cannot be written (here: the journal is closed under the
// writer, as a full disk refuses it) counts nothing: the handler hears of it
// once, and no completion of it or of any later record runs.
TEST_F(JournalWriterTest, AFailedWriteIsReportedOnceAndCompletesNothing) {
  std::vector<std::string> reasons;
  int completions = 0;
  JournalWriter writer(journal_, [&](const std::string& reason) { reasons.push_back(reason); });
  writer.write(outcomeAt(1), [&](const ItemOutcome&) { ++completions; });
  writer.waitUntilWritten();
  journal_.close();
  for (int position = 2; position <= 4; ++position) {
    writer.write(outcomeAt(position), [&](const ItemOutcome&) { ++completions; });
    writer.waitUntilWritten();
  }

  EXPECT_EQ(completions, 1);
  ASSERT_EQ(reasons.size(), 1u);
  EXPECT_FALSE(reasons.front().empty());
  EXPECT_EQ(readJournal(file_).records, std::vector{outcomeAt(1)});
}

// While the writer's thread is held (here by a completion that waits), the
// records handed in meanwhile fill their room, and the next one waits for the
// thread to take them, however many workers finish in the meantime.
TEST_F(JournalWriterTest, HandingInWaitsWhileTheWaitingRecordsFillTheirRoom) {
  constexpr int kRecordsThatFill = 4;
  std::mutex gateLock;
  std::condition_variable gateChanged;
  bool writerHeld = false;
  bool gateOpen = false;
  JournalWriter writer(journal_, [](const std::string& reason) { ADD_FAILURE() << reason; });
  writer.write(outcomeAt(1), [&](const ItemOutcome&) {
    std::unique_lock lock(gateLock);
    writerHeld = true;
    gateChanged.notify_all();
    gateChanged.wait(lock, [&] { return gateOpen; });
  });
  {
    std::unique_lock lock(gateLock);
    gateChanged.wait(lock, [&] { return writerHeld; });
  }

  std::atomic<int> handedIn{0};
  std::thread worker([&] {
    for (int position = 2; position <= kRecordsThatFill + 2; ++position) {
      ItemOutcome outcome = outcomeAt(position);
      outcome.row = std::string(JournalWriter::kMostWaitingBytes / kRecordsThatFill, 'x') + "\r\n";
      writer.write(std::move(outcome), [](const ItemOutcome&) {});
      ++handedIn;
    }
  });
  // The room takes four records; the fifth is still waiting a while later
  // (a busy machine can only make it wait longer).
  for (int i = 0; i < 2000 && handedIn.load() < kRecordsThatFill; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(handedIn.load(), kRecordsThatFill);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(handedIn.load(), kRecordsThatFill);

  {
    std::lock_guard lock(gateLock);
    gateOpen = true;
  }
  gateChanged.notify_all();
  worker.join();
  writer.waitUntilWritten();
  EXPECT_EQ(handedIn.load(), kRecordsThatFill + 1);
  EXPECT_EQ(readJournal(file_).records.size(), size_t(kRecordsThatFill + 2));
}

}  // namespace
}  // namespace shopmover
