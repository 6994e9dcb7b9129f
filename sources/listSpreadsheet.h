#pragma once
// The item list as a workbook for a spreadsheet program: row 1 holds the
// captions "名称", "ID", "价格", "地址", then one sheet row per list row. The
// title and id are text (ids keep every digit), a price that is a plain
// decimal number is a number shown with two decimals (anything else stays
// text as typed), and a web address is a link. Thread-safe.

#include <filesystem>
#include <vector>

#include "itemlist/ItemListRow.h"

namespace shopmover {

// The workbook's name in the run directory, overwritten on every use.
inline constexpr const char* kListSpreadsheetName = "temp.xlsx";

// Writes the workbook for `rows` to `file` (GBK cells stored as the UTF-8 the
// format requires). False when the file cannot be written.
bool writeListSpreadsheet(const std::filesystem::path& file, const std::vector<ItemListRow>& rows);

}  // namespace shopmover
