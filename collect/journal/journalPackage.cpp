#include "collect/journal/journalPackage.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "collect/package/packageWriter.h"

namespace shopmover {

JournalPackage writePackageFromJournal(const PackageLocation& location, int itemTotal,
                                       int expectedRows,
                                       const std::function<void(const ItemOutcome&)>& eachRow) {
  const std::filesystem::path& journal = location.journal.path;
  // Where the standing record of each row starts (index 0 is row 1); 0 for
  // a row without one, as no record starts at the file's first byte. A
  // failed record stands too: the row is then left out.
  std::vector<std::uint64_t> standing(static_cast<size_t>(itemTotal), 0);
  const JournalReading reading =
      scanJournal(journal, [&](const ItemOutcome& record, std::uint64_t frameAt) {
        if (record.position <= itemTotal) {
          standing[static_cast<size_t>(record.position - 1)] = record.succeeded ? frameAt : 0;
        }
      });
  const JournalPackage unreadable{false, "采集记录无法读取"};
  JournalRecordReader records;
  if (reading.state != JournalReading::State::read || !records.open(journal, reading.identity)) {
    return unreadable;
  }
  PackageFileWriter package;
  JournalPackage result;
  if (!package.open(location.package.path, location.format, &result.error)) return result;
  int rows = 0;
  for (size_t row = 1; row <= standing.size(); ++row) {
    const std::uint64_t frameAt = standing[row - 1];
    if (frameAt == 0) continue;
    const std::optional<ItemOutcome> record = records.recordAt(frameAt);
    if (!record || !record->succeeded || record->position != static_cast<int>(row)) {
      return unreadable;
    }
    package.addRows(record->row);
    eachRow(*record);
    ++rows;
  }
  // A journal that lost records since they were written would make a
  // package without them.
  if (rows != expectedRows) return unreadable;
  result.written = package.commit(&result.error);
  return result;
}

}  // namespace shopmover
