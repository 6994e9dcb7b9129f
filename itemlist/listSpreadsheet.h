#pragma once
// The item list as a workbook for a spreadsheet program: row 1 holds the
// captions "名称", "ID", "价格", "地址", then one sheet row per list row. The
// title and id are text (ids keep every digit), a price that is a plain
// decimal number is a number shown with two decimals (anything else stays
// text as typed), and a web address is a link. Such a workbook, also as a
// spreadsheet program saved it again, is read back as an item list.
// Thread-safe.

#include <filesystem>
#include <string_view>
#include <vector>

#include "itemlist/ItemListRow.h"
#include "itemlist/listFile.h"

namespace shopmover {

// The workbook's name in the run directory, overwritten on every use.
inline constexpr const char* kListSpreadsheetName = "temp.xlsx";

// Writes the workbook for `rows` to `file` (GBK cells stored as the UTF-8 the
// format requires). False when the file cannot be written.
bool writeListSpreadsheet(const std::filesystem::path& file, const std::vector<ItemListRow>& rows);

// The rows of a workbook's bytes (an .xlsx file). Its first worksheet's first
// row names the columns "名称", "ID", "价格" and "地址", in any order and
// among others; every later row that is not wholly empty is one item list
// row. Cells hold text (shared or in the cell), numbers (a number shown with
// two decimals keeps them, any other is written in the "%.13g" form) or
// nothing. A workbook that cannot be read, has no such row or no row below
// it is ListFileKind::notAList with the reason in `refusal`.
ListFileContents listSpreadsheetContents(std::string_view bytes,
                                         const ListFileProgress& progress = {});

}  // namespace shopmover
