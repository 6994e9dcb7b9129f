#include "collect/journal/journalOpening.h"

#include <filesystem>
#include <system_error>

#include "platform/codePage.h"
#include "platform/runDirectory.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

// The last record of each row of the list, by row (index 0 is row 1).
std::vector<const ItemOutcome*> lastRecords(const JournalReading& reading) {
  std::vector<const ItemOutcome*> last(reading.identity.itemIds.size(), nullptr);
  for (const ItemOutcome& outcome : reading.records) {
    last[static_cast<size_t>(outcome.position - 1)] = &outcome;
  }
  return last;
}

bool picturesOnDisk(const ItemOutcome& outcome) {
  std::error_code ignored;
  for (const std::string& file : outcome.pictureFiles) {
    if (!std::filesystem::exists(pathFromGbk(file), ignored)) return false;
  }
  return true;
}

std::string busyReason(const PackageLocation& location) {
  return gbk("另一个采集正在写这个数据包：") + location.package.text;
}

std::string unwritableReason(const PackageLocation& location, const std::string& error) {
  return gbk("无法在数据包旁写采集记录：") + location.journal.text + gbk("：") + utf8ToGbk(error);
}

}  // namespace

JournalCheck checkJournal(const PackageLocation& location, const RunIdentity& current) {
  JournalCheck check;
  check.total = static_cast<int>(current.itemIds.size());
  const JournalReading reading = readJournal(location.journal.path);
  if (reading.state == JournalReading::State::missing) return check;
  FileLock probe;
  if (probe.take(location.journalLock.path, nullptr) == LockOutcome::heldElsewhere) {
    check.state = JournalCheck::State::busy;
    check.reason = busyReason(location);
    return check;
  }
  if (reading.state == JournalReading::State::unreadable) {
    check.state = JournalCheck::State::notResumable;
    check.reason = reading.problem;
    return check;
  }
  check.reason = identityDifference(reading.identity, current);
  const bool same = check.reason.empty();
  if (reading.packageWritten) {
    check.state = same ? JournalCheck::State::retryable : JournalCheck::State::notRetryable;
  } else {
    check.state = same ? JournalCheck::State::resumable : JournalCheck::State::notResumable;
  }
  for (const ItemOutcome* outcome : lastRecords(reading)) {
    if (outcome && outcome->succeeded) ++check.done;
  }
  return check;
}

JournalOpening openJournal(const PackageLocation& location, const RunIdentity& identity,
                           JournalChoice choice, FileLock& lock, RunJournal& journal) {
  std::string error;
  switch (lock.take(location.journalLock.path, &error)) {
    case LockOutcome::taken:
      break;
    case LockOutcome::heldElsewhere:
      return {busyReason(location)};
    case LockOutcome::failed:
      return {unwritableReason(location, error)};
  }
  const std::filesystem::path& file = location.journal.path;
  JournalOpening opening;
  if (choice != JournalChoice::restart) {
    const JournalReading reading = readJournal(file);
    // A finished run's journal stands in no one's way: a new run replaces it.
    const bool replaced = choice == JournalChoice::none && reading.packageWritten;
    if (reading.state != JournalReading::State::missing && !replaced) {
      if (choice == JournalChoice::none) {
        return {gbk("这个数据包的上次采集没有完成，请选择继续或重新开始")};
      }
      std::string problem = reading.state == JournalReading::State::unreadable
                                ? reading.problem
                                : identityDifference(reading.identity, identity);
      if (!problem.empty()) return {gbk("无法接着上次的采集：") + problem};
      for (const ItemOutcome* outcome : lastRecords(reading)) {
        if (outcome && outcome->succeeded && picturesOnDisk(*outcome)) {
          opening.taken.push_back(*outcome);
        }
      }
      if (!journal.resume(file, reading.wholeLength, &error)) {
        return {unwritableReason(location, error)};
      }
      opening.resumed = true;
      opening.retried = reading.packageWritten;
      return opening;
    }
  }
  if (!journal.create(file, identity, &error)) return {unwritableReason(location, error)};
  return opening;
}

}  // namespace shopmover
