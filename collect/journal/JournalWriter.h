#pragma once
// Puts a run's finished items into its journal on a thread of its own, so
// that a worker goes on to its next item while the record of the last one
// reaches the disk: a sync (on Windows a flush of the disk's write cache)
// costs the workers nothing of the network's time.
// Records handed in while a sync runs reach the disk together, with one sync.
// Their room is bounded: while the records waiting for the writer's thread
// hold kMostWaitingBytes, handing in another waits until the thread takes
// them, so that a disk slower than the workers holds the workers up instead
// of filling the memory with finished rows.
//
// An item counts as done only once its record is on the disk: the completion
// handed in with a record (the counts and log lines that make the item done)
// runs on the writer's thread after that record's sync, with the record, in
// the order the records were handed in. When records cannot be written (a
// full disk), the failure handler runs once with the reason, and neither
// their completions nor any later record's run. Completions and the handler
// must not throw.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "collect/journal/RunJournal.h"

namespace shopmover {

class JournalWriter {
 public:
  using Completion = std::function<void(const ItemOutcome&)>;
  using FailureHandler = std::function<void(const std::string& reason)>;

  // The bytes of package rows that may wait for the writer's thread. The
  // rows a sync takes along are held twice while it runs (as records and as
  // the bytes written), so this room is what a long run's peak memory rises
  // by when the disk falls behind; a few rows of real descriptions cover the
  // items five workers finish during one sync.
  static constexpr std::size_t kMostWaitingBytes = 256 * 1024;

  // `journal` is open and outlives the writer.
  JournalWriter(RunJournal& journal, FailureHandler onFailure);
  ~JournalWriter();
  JournalWriter(const JournalWriter&) = delete;
  JournalWriter& operator=(const JournalWriter&) = delete;

  // Hands in the record of a finished item and what makes it done, once
  // there is room for it. Once the writer is closed, records are dropped.
  void write(ItemOutcome outcome, Completion completion);

  // Returns once every record handed in before the call has been written, or
  // has failed, and its completion has run.
  void waitUntilWritten();

  // Writes every record handed in so far (their completions still run), then
  // ends the writer's thread. Only the first call acts; later ones wait for it.
  void close();

 private:
  // Records handed in and not yet taken by the writer's thread, and the
  // completion of each.
  struct Batch {
    std::vector<ItemOutcome> outcomes;
    std::vector<Completion> completions;
  };

  void writeHandedIn();
  void writeBatch(const Batch& batch);
  // Frees a written batch, and hands the memory freed since the last time
  // back to the system at most every kTrimInterval.
  void releaseWrittenRows(Batch& batch);

  static constexpr std::chrono::seconds kTrimInterval{1};
  std::chrono::steady_clock::time_point lastTrim_;  // the writer's thread alone

  RunJournal& journal_;
  FailureHandler onFailure_;
  bool failed_ = false;  // the writer's thread alone reads and sets it

  std::mutex lock_;
  std::condition_variable handedIn_;  // a record came, or the writer closes
  std::condition_variable taken_;     // the waiting records were taken, or the writer closes
  std::condition_variable written_;   // a batch was written
  Batch queue_;
  std::size_t queuedBytes_ = 0;  // of the rows in queue_
  std::uint64_t handedInCount_ = 0;
  std::uint64_t writtenCount_ = 0;
  bool closing_ = false;
  std::once_flag closed_;
  std::thread thread_;
};

}  // namespace shopmover
