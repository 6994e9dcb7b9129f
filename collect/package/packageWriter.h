#pragma once
// The data package file, its header and rows made from the layout's column
// table (packageLayouts.h): in the Taobao Assistant 4.X and 5.X layouts a CSV
// file in GBK with CR LF, well formed per RFC 4180; in layout 67 the same
// quoting with TAB between fields and LF after each line, written as
// UTF-16LE behind a byte-order mark. Headers and rows are GBK text until the
// file is written. Pure functions apart from the file writes; all thread-safe,
// one PackageFileWriter per file.

#include <filesystem>
#include <string>
#include <string_view>

#include "collect/item/ItemRecord.h"
#include "collect/options/Settings.h"
#include "platform/atomicFile.h"

namespace shopmover {

// The header lines of the layout, line ends included.
std::string packageHeader(PackageFormat format);

// One package row, its line end included. Values go in as the record holds
// them (the content rules have prepared them); a quoted column has its double
// quotes doubled, except the description, whose quotes the cleaning already
// doubled; a bare column is quoted only when its value holds the separator, a
// double quote, CR or LF. `mallHost` makes the item link of layout 4.
std::string packageRow(const ItemRecord& item, PackageFormat format, std::string_view mallHost);

// The package file written row by row, so that no more than one row need
// be in memory: the header goes first, each row is turned into the layout's
// encoding as it comes, and commit replaces any previous file in one step
// (platform/atomicFile.h), so a failed write leaves that file whole.
class PackageFileWriter {
 public:
  // Starts the file with the header of `format`. On failure returns false
  // with the reason (UTF-8) in `error`.
  bool open(const std::filesystem::path& file, PackageFormat format, std::string* error = nullptr);
  // Adds rows (concatenated packageRow texts, whole rows only).
  void addRows(std::string_view rows);
  // Puts the file in place. On failure returns false with the reason (UTF-8)
  // in `error`.
  bool commit(std::string* error = nullptr);

 private:
  bool utf16_ = false;
  AtomicFileWriter file_;
};

// Writes header + rows (concatenated packageRow texts) to `file` in one piece,
// as PackageFileWriter does. On failure returns false with the reason (UTF-8)
// in `error`.
bool writePackageFile(const std::filesystem::path& file, PackageFormat format,
                      std::string_view rows, std::string* error = nullptr);

}  // namespace shopmover
