/*
 * Hands finished items to one thread started by the constructor. write() queues under lock_ and
 * wakes it. writeHandedIn takes the whole queue, writes it without the lock, then raises
 * writtenCount_, which waitUntilWritten compares with the handedInCount_ it saw. close() joins the
 * thread after it drains the queue.
 */
#include "collect/journal/JournalWriter.h"

#include <utility>

#include "platform/memoryTrim.h"

namespace shopmover {

JournalWriter::JournalWriter(RunJournal& journal, FailureHandler onFailure)
    : journal_(journal), onFailure_(std::move(onFailure)), thread_([this] { writeHandedIn(); }) {}

JournalWriter::~JournalWriter() { close(); }

void JournalWriter::write(ItemOutcome outcome, Completion completion) {
  {
    std::unique_lock lock(lock_);
    // A record bigger than the room still enters once the thread has emptied the queue, as that
    // resets queuedBytes_ to 0.
    taken_.wait(lock, [this] { return closing_ || queuedBytes_ < kMostWaitingBytes; });
    if (closing_) return;
    queuedBytes_ += outcome.row.size();
    queue_.outcomes.push_back(std::move(outcome));
    queue_.completions.push_back(std::move(completion));
    ++handedInCount_;
  }
  handedIn_.notify_one();
}

void JournalWriter::waitUntilWritten() {
  std::unique_lock lock(lock_);
  // Later hand-ins do not lengthen this wait.
  const std::uint64_t target = handedInCount_;
  written_.wait(lock, [&] { return writtenCount_ >= target; });
}

void JournalWriter::close() {
  std::call_once(closed_, [this] {
    {
      std::lock_guard lock(lock_);
      closing_ = true;
    }
    handedIn_.notify_one();
    taken_.notify_all();
    thread_.join();
  });
}

void JournalWriter::writeHandedIn() {
  std::unique_lock lock(lock_);
  for (;;) {
    handedIn_.wait(lock, [this] { return closing_ || !queue_.outcomes.empty(); });
    // Returns only once closing with nothing queued; records still queued at close are written
    // first.
    if (queue_.outcomes.empty()) return;
    Batch batch = std::exchange(queue_, {});
    queuedBytes_ = 0;
    taken_.notify_all();
    lock.unlock();
    writeBatch(batch);
    const size_t written = batch.outcomes.size();
    releaseWrittenRows(batch);
    lock.lock();
    // A failed batch counts as written too, so waitUntilWritten still returns.
    writtenCount_ += written;
    written_.notify_all();
  }
}

void JournalWriter::releaseWrittenRows(Batch& batch) {
  batch = {};
  // The rows were made on the workers' threads, each in its own heap, and
  // freed here between newer ones: without a trim now and then the holes
  // they leave stay with the process and it grows through a long run.
  const auto now = std::chrono::steady_clock::now();
  if (now - lastTrim_ < kTrimInterval) return;
  lastTrim_ = now;
  trimMemory();
}

void JournalWriter::writeBatch(const Batch& batch) {
  // After the first failure, later batches are skipped and their completions never run.
  if (failed_) return;
  std::string reason;
  if (!journal_.append(batch.outcomes, &reason)) {
    failed_ = true;
    onFailure_(reason);
    return;
  }
  for (size_t i = 0; i < batch.outcomes.size(); ++i) batch.completions[i](batch.outcomes[i]);
}

}  // namespace shopmover
