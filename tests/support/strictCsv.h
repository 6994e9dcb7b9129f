#pragma once
// Reads a package back the way a standard CSV reader does, so the tests judge
// the file by a reader other than our writer: the text must be GBK that
// Python's gbk codec accepts, and its records are read as Python's csv.reader
// reads them in strict mode with the excel dialect (RFC 4180). A package in
// the listing tool's own form must be UTF-16 text that Python's utf-16 codec
// accepts, read with the excel-tab dialect. Thread-safe.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shopmover {

// Python's csv.field_size_limit(), in characters.
inline constexpr size_t kDefaultFieldLimit = 131072;

// The records of a GBK CSV file, each field as its bytes; nothing when the
// reader refuses the file (the reason is reported as a test failure).
// `fieldLimit` is the reader's csv.field_size_limit().
std::optional<std::vector<std::vector<std::string>>> readCsvStrictly(
    const std::filesystem::path& file, size_t fieldLimit = kDefaultFieldLimit);

struct CsvReading {
  std::vector<std::vector<std::string>> records;  // an empty line is a record without fields
  std::string refusal;                            // why the text was refused; empty when read
};

// The same reading of GBK CSV text.
CsvReading readCsvText(std::string_view gbkText, size_t fieldLimit = kDefaultFieldLimit);

// The records of a UTF-16LE file behind the byte-order mark FF FE, fields
// separated by TAB, each field in UTF-8; nothing when the reader refuses the
// file (reported as a test failure). `fieldLimit` is the reader's
// csv.field_size_limit().
std::optional<std::vector<std::vector<std::string>>> readUtf16TabStrictly(
    const std::filesystem::path& file, size_t fieldLimit = kDefaultFieldLimit);

// The same reading of the file's bytes.
CsvReading readUtf16TabText(std::string_view bytes, size_t fieldLimit = kDefaultFieldLimit);

// The bytes a UTF-16LE file holding `utf8` holds, its byte-order mark first:
// what a test compares a written file with.
std::string utf16LeFileBytes(std::string_view utf8);

}  // namespace shopmover
