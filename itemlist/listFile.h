#pragma once
// The item list file: GBK text without a header, one row per line in the
// layout title "||" id "||" price "||" link, every line ending in CR LF.
// Pure functions apart from the file access; thread-safe.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "itemlist/ItemListRow.h"

namespace shopmover {

// The file's text for `rows`: empty for no rows. CR, LF and "||" inside a
// cell (and a "|" ending one) become a blank, so every line splits back into
// its own four cells; the whole text is trimmed of half- and full-width
// blanks at both ends.
std::string listFileText(const std::vector<ItemListRow>& rows);

// Writes listFileText(rows) to `file` without ever leaving it half-written.
// False on failure, with the reason (UTF-8) in `error` when given.
bool writeListFile(const std::filesystem::path& file, const std::vector<ItemListRow>& rows,
                   std::string* error = nullptr);

// The row a line of the file stands for: the line split at every "||", an
// empty last piece not counted, and exactly four pieces make a row.
std::optional<ItemListRow> listFileRow(std::string_view line);

// What a file offered as an item list turned out to be.
enum class ListFileKind {
  list,        // at least one row
  unreadable,  // missing, locked, a folder, or not readable
  empty,       // no bytes at all
  notAList,    // a workbook not holding a list, an older spreadsheet, a binary
               // file, or text without a single row
};

struct ListFileContents {
  ListFileKind kind = ListFileKind::unreadable;
  std::vector<ItemListRow> rows;  // GBK cells; only for ListFileKind::list
  // Why a workbook is not a list, for the seller (GBK); empty otherwise.
  std::string refusal;
};

// Called now and then while a file's lines are read: the bytes read so far
// and all of them.
using ListFileProgress = std::function<void(size_t done, size_t total)>;

// The rows of a list file's bytes: a workbook (a zip archive) is read as
// listSpreadsheetContents reads it; text is read line by line (a line ends at
// LF, a CR before the LF is not part of it), lines that are not rows skipped.
// Text
// in UTF-8 (with a byte-order mark, or valid UTF-8 holding non-ASCII bytes)
// is converted to GBK; anything else is taken as GBK.
ListFileContents listFileContents(std::string_view bytes, const ListFileProgress& progress = {});

// listFileContents of the whole file.
ListFileContents loadListFile(const std::filesystem::path& file,
                              const ListFileProgress& progress = {});

// Every row of the file, as loadListFile finds them (none for a file that is
// not a list). Nothing when the file cannot be read, so the caller's list is
// left alone.
std::optional<std::vector<ItemListRow>> readListFile(const std::filesystem::path& file);

// The rows of a list file, read from the disk one at a time: opening the
// file reads it through and keeps only where each row's line starts, so that
// a list of 100,000 rows costs its offsets and no more. The rows are those
// readListFile finds, in the same order; a workbook, whose rows are packed,
// is read whole. row may be called from several threads at once; the file
// must not change while the object reads it.
class ListFileRows {
 public:
  // False when the file cannot be read; a file that is not a list has no
  // rows.
  bool open(const std::filesystem::path& file);
  size_t size() const;
  // The row at 0-based `index` (below size()).
  ItemListRow row(size_t index);

 private:
  std::optional<ItemListRow> rowOf(std::string_view line) const;

  std::mutex lock_;  // over in_'s position
  std::ifstream in_;
  bool utf8_ = false;                  // the text is UTF-8, converted row by row
  std::vector<std::uint64_t> rowsAt_;  // where each row's line starts in the file
  std::vector<ItemListRow> workbookRows_;
};

}  // namespace shopmover
