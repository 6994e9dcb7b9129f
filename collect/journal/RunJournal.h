#pragma once
// The run journal: a file beside the package (PackageLocation's journal) that
// keeps a collection run's finished items on disk, so that a run cut short
// by a stop, a crash or a power cut can be taken up again.
//
// The file is a version line, then frames, each "@" + payload length + " " +
// CRC-32 of the payload (8 hex digits) + LF + payload + LF. A payload is a
// list of fields, each name + " " + value length + ":" + value + LF, so any
// byte may stand in a value and records can carry further fields later
// (readers pass over names they do not know). The first frame says what the
// run is (its identity); every further frame records one finished item, or
// marks that the package was written whole from the records before it (a run
// that ended with failed items keeps its journal for a retry, which goes on
// appending). A reader keeps the frames up to the first one that is cut short
// or fails its checksum, and trusts nothing after it.
//
// The journal holds item ids, package rows, picture paths and the options;
// never an application key or secret. Texts are GBK. The free functions are
// thread-safe; a RunJournal serialises its own appends; a JournalRecordReader
// serves one thread.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "collect/RunHost.h"
#include "collect/options/Settings.h"
#include "platform/syncedAppendFile.h"

namespace shopmover {

// What a run's rows depend on: the listed item ids in order, the package
// layout and every option that shapes a row. Two runs with the same identity
// make the same rows (apart from the pictures' fresh names). The ids are
// kept as their count and a digest, so that no one holds a big list's ids.
struct RunIdentity {
  int itemCount = 0;
  std::uint64_t itemDigest = 0;                              // of the ids in list order
  std::vector<std::pair<std::string, std::string>> options;  // name, value; in a fixed order
  friend bool operator==(const RunIdentity&, const RunIdentity&) = default;
};

// Reads each row of `items` once. Options that do not act (the price percent
// while prices are not adjusted) are left empty, so changing them does not
// part two runs.
RunIdentity runIdentity(const ListedItems& items, const Settings& settings,
                        std::string_view mallHost);

// Why a journal of the `recorded` run cannot serve the `current` one, for the
// user (GBK); empty when the two are the same run.
std::string identityDifference(const RunIdentity& recorded, const RunIdentity& current);

// One finished item as the journal records it.
struct ItemOutcome {
  int position = 0;  // 1-based row of the item list
  std::string itemId;
  bool succeeded = false;
  std::string row;                        // the package row, CR LF included; empty on failure
  std::vector<std::string> pictureFiles;  // the picture files the row names (GBK paths)
  int picturesFailed = 0;  // main and property pictures left out of the row
  int descriptionPicturesFailed = 0;  // description pictures that could not be stored
  friend bool operator==(const ItemOutcome&, const ItemOutcome&) = default;
};

// The bytes of a new journal up to its identity frame, of one record, and of
// the mark that the package was written. The identity frame lists the ids of
// `items`, the list `identity` was made of, and the identity's options.
std::string journalStart(const RunIdentity& identity, const ListedItems& items);
// The same bytes as journalStart, handed to `write` piece by piece, so that
// a long list's identity frame is never in memory whole.
void writeJournalStart(const RunIdentity& identity, const ListedItems& items,
                       const std::function<void(std::string_view)>& write);
std::string journalRecord(const ItemOutcome& outcome);
std::string journalPackageWritten();

struct JournalReading {
  enum class State {
    missing,     // no journal at the path
    unreadable,  // empty, another format version, or not a journal: `problem` says which
    read,
  };
  State state = State::missing;
  std::string problem;  // GBK, for the user
  RunIdentity identity;
  // The whole records in file order; a later record of a position stands over
  // an earlier one.
  std::vector<ItemOutcome> records;
  // The last whole frame marks the package written: the run ended and its
  // package holds every succeeded record. Records after the last mark are
  // those of a retry that has not ended.
  bool packageWritten = false;
  std::uint64_t wholeLength = 0;  // bytes up to the end of the last whole frame
};

// Reads a whole journal at once, every record kept in `records`.
JournalReading readJournalBytes(std::string_view bytes);
JournalReading readJournal(const std::filesystem::path& file);

// Reads the journal at `file` frame by frame, holding no more than one frame
// in memory: `visit` sees each whole record in file order with the offset of
// its frame in the file, and `records` of the answer stays empty.
using RecordVisitor = std::function<void(const ItemOutcome& record, std::uint64_t frameAt)>;
JournalReading scanJournal(const std::filesystem::path& file, const RecordVisitor& visit);

// Reads single records of a journal by the offsets of their frames, as a
// scan gave them (the scan checked each against the run's ids), one record
// in memory at a time.
class JournalRecordReader {
 public:
  // Opens the journal `file` of the run `identity`; false when it cannot be
  // read.
  bool open(const std::filesystem::path& file, const RunIdentity& identity);
  // The record whose frame starts at `frameAt`; nothing when no whole record
  // of a row of the run's list can be read there.
  std::optional<ItemOutcome> recordAt(std::uint64_t frameAt);

 private:
  std::ifstream in_;
  std::uint64_t size_ = 0;
  int itemCount_ = 0;
};

// The journal a run writes. Every append is on the disk before it returns.
class RunJournal {
 public:
  // Starts a new journal at `file` of the run `identity`, made of `items`,
  // replacing whatever stood there.
  bool create(const std::filesystem::path& file, const RunIdentity& identity,
              const ListedItems& items, std::string* error);
  // Goes on with the journal at `file` after its first `wholeLength` bytes,
  // cutting off a torn tail.
  bool resume(const std::filesystem::path& file, std::uint64_t wholeLength, std::string* error);
  // Adds the records with one write and one sync. False, with the reason,
  // when they could not be written (a full disk) or the journal was closed;
  // the file then still ends after its last whole record before them.
  bool append(std::span<const ItemOutcome> outcomes, std::string* error);
  // Marks the package written whole from the records so far, with one write
  // and one sync; false, with the reason, as append.
  bool markPackageWritten(std::string* error);
  // No append reaches the file after close returns.
  void close();

 private:
  std::mutex lock_;
  SyncedAppendFile file_;
};

}  // namespace shopmover
