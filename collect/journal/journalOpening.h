#pragma once
// How a run meets the journal of an earlier run on the same package path:
// whether there is one and whether it can be taken up, and, when a run
// starts, the lock on the path and the journal opened anew or taken up.
// Texts are GBK. Thread-safe as long as each call has its own lock and
// journal objects.

#include <string>
#include <vector>

#include "collect/journal/RunJournal.h"
#include "collect/package/PackageLocation.h"
#include "platform/fileLock.h"

namespace shopmover {

// What to do with the journal of an earlier run.
enum class JournalChoice {
  // There should be none of an unfinished run: a run is refused when one is
  // found. The journal of a finished run is replaced.
  none,
  // Take it up: recorded items are not collected again. Over a finished
  // run's journal this retries its failed items into its package.
  resume,
  restart,  // discard it and collect everything
};

struct JournalCheck {
  enum class State {
    none,          // no journal: a run simply starts
    resumable,     // an unfinished run of the same list and options
    notResumable,  // unreadable, or of another list or other options: `reason` says why
    busy,          // a run is writing this package now: `reason` says so
    // A finished run of the same list and options whose package was written
    // whole while items failed: a retry (JournalChoice::resume) collects them
    // into the same package, any other run replaces the package and journal.
    retryable,
    // A finished run of another list or other options: `reason` says why it
    // cannot be retried; a run replaces it.
    notRetryable,
  };
  State state = State::none;
  int done = 0;  // items the journal holds rows for
  int total = 0;
  std::string reason;
};

// Reads the journal at `location` for a run of `current`. Leaves nothing
// behind on the disk.
JournalCheck checkJournal(const PackageLocation& location, const RunIdentity& current);

struct JournalOpening {
  std::string refusal;   // why the run may not start; empty when it may
  bool resumed = false;  // an earlier journal was taken up
  // The journal taken up was a finished run's: the run retries its failed
  // items into its package.
  bool retried = false;
  // The rows whose recorded items are taken over (index 0 is row 1), sized
  // to the list once a journal was taken up: the last record of the row
  // succeeded and every picture file it names is there. Their package rows
  // stay in the journal.
  std::vector<bool> taken;
  int takenCount = 0;
  // The pictures the taken items left out, as their records count them.
  int picturesFailed = 0;
  int descriptionPicturesFailed = 0;
};

// Takes the lock on the location into `lock`, then opens `journal` as `choice`
// says: a new journal of `identity`, made of `items`, or the earlier one after
// its last whole record. Refused when another run holds the lock, when an unfinished run's
// journal stands in the way of `none`, when the journal cannot be taken up,
// or when it cannot be written.
JournalOpening openJournal(const PackageLocation& location, const RunIdentity& identity,
                           const ListedItems& items, JournalChoice choice, FileLock& lock,
                           RunJournal& journal);

}  // namespace shopmover
