/*
 * Before a run starts, this code decides what to do with a journal left beside the package.
 * checkJournal only reports: it scans the journal for each row's last record, probes the lock to
 * see whether another run is writing, and compares identities. openJournal takes the lock first
 * and then reads the journal, so no other run can write while it decides. It either takes the
 * journal up, marking the rows whose last record succeeded and whose pictures still exist, or
 * starts a new journal with create.
 */
#include "collect/journal/journalOpening.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/codePage.h"
#include "platform/runDirectory.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

// What the last record of each row of a journal's list says, by row (index 0
// is row 1): a scan keeps this much of each record and no more.
struct StandingRecord {
  bool succeeded = false;
  bool picturesThere = false;  // every picture file the record names is on the disk
  int picturesFailed = 0;
  int descriptionPicturesFailed = 0;
};

// Returns true for a record that names no files, and also when a file's existence cannot be
// checked because of an error.
bool picturesOnDisk(const ItemOutcome& outcome) {
  std::error_code ignored;
  for (const std::string& file : outcome.pictureFiles) {
    if (!std::filesystem::exists(pathFromGbk(file), ignored)) return false;
  }
  return true;
}

// Reads the journal at `file` for the records that stand, a later record of
// a row over an earlier one; `standing` ends sized to the journal's list.
JournalReading scanStanding(const std::filesystem::path& file, bool checkPictures,
                            std::vector<StandingRecord>& standing) {
  JournalReading reading = scanJournal(file, [&](const ItemOutcome& outcome, std::uint64_t) {
    const auto row = static_cast<size_t>(outcome.position);
    // Records can come in any row order, so the vector grows to the highest row seen, and a later
    // record of a row overwrites an earlier one.
    if (standing.size() < row) standing.resize(row);
    standing[row - 1] = {outcome.succeeded, checkPictures && picturesOnDisk(outcome),
                         outcome.picturesFailed, outcome.descriptionPicturesFailed};
  });
  // Rows the scan never reached keep the default values, which count as not succeeded.
  standing.resize(static_cast<size_t>(reading.identity.itemCount));
  return reading;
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
  check.total = current.itemCount;
  std::vector<StandingRecord> standing;
  // Pictures are not checked here, so `done` can count rows that openJournal would not take over
  // once their picture files are gone.
  const JournalReading reading = scanStanding(location.journal.path, false, standing);
  // With no journal, the check keeps state none, with `total` set and `done` zero.
  if (reading.state == JournalReading::State::missing) return check;
  FileLock probe;
  // The lock is probed before the unreadable case, so a journal that a running run is writing is
  // reported busy rather than unreadable.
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
  // Only the rows that standing was cut to count, so records beyond the list's length add nothing.
  check.done = static_cast<int>(std::ranges::count_if(
      standing, [](const StandingRecord& record) { return record.succeeded; }));
  return check;
}

JournalOpening openJournal(const PackageLocation& location, const RunIdentity& identity,
                           const ListedItems& items, JournalChoice choice, FileLock& lock,
                           RunJournal& journal) {
  std::string error;
  // The lock stays in the caller's `lock` after return and guards the later reading and writing
  // against another run.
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
  // Restart skips reading the old journal and goes straight to create, which replaces it.
  if (choice != JournalChoice::restart) {
    std::vector<StandingRecord> standing;
    const JournalReading reading = scanStanding(file, true, standing);
    // A finished run's journal stands in no one's way: a new run replaces it.
    const bool replaced = choice == JournalChoice::none && reading.packageWritten;
    if (reading.state != JournalReading::State::missing && !replaced) {
      // With `none`, any unfinished or unreadable journal refuses the run instead of replacing it.
      if (choice == JournalChoice::none) {
        return {gbk("这个数据包的上次采集没有完成，请选择继续或重新开始")};
      }
      std::string problem = reading.state == JournalReading::State::unreadable
                                ? reading.problem
                                : identityDifference(reading.identity, identity);
      if (!problem.empty()) return {gbk("无法接着上次的采集：") + problem};
      opening.taken.resize(standing.size());
      for (size_t row = 0; row < standing.size(); ++row) {
        const StandingRecord& record = standing[row];
        if (!record.succeeded || !record.picturesThere) continue;
        opening.taken[row] = true;
        ++opening.takenCount;
        opening.picturesFailed += record.picturesFailed;
        opening.descriptionPicturesFailed += record.descriptionPicturesFailed;
      }
      // Resume cuts the file to the end of its last whole frame, so a torn tail never sits before
      // new appends.
      if (!journal.resume(file, reading.wholeLength, &error)) {
        return {unwritableReason(location, error)};
      }
      opening.resumed = true;
      opening.retried = reading.packageWritten;
      return opening;
    }
  }
  // Reached for restart, for a missing journal, or for `none` over a finished run's journal;
  // `taken` is then left empty.
  if (!journal.create(file, identity, items, &error)) return {unwritableReason(location, error)};
  return opening;
}

}  // namespace shopmover
