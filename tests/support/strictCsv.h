#pragma once
// Reads a package back the way a standard CSV reader does, so the tests judge
// the file by a reader other than our writer: the text must be GBK that
// Python's gbk codec accepts, and its records are read as Python's csv.reader
// reads them in strict mode with the excel dialect (RFC 4180). Thread-safe.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shopmover {

// The records of a GBK CSV file, each field as its bytes; nothing when the
// reader refuses the file (the reason is reported as a test failure).
std::optional<std::vector<std::vector<std::string>>> readCsvStrictly(
    const std::filesystem::path& file);

struct CsvReading {
  std::vector<std::vector<std::string>> records;  // an empty line is a record without fields
  std::string refusal;                            // why the text was refused; empty when read
};

// The same reading of GBK CSV text.
CsvReading readCsvText(std::string_view gbkText);

}  // namespace shopmover
