#include "sources/listSpreadsheet.h"

#include <xlsxwriter.h>

#include <array>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>

#include "platform/codePage.h"
#include "platform/runDirectory.h"

namespace shopmover {
namespace {

// The built-in number format "@": the cell holds text as typed.
constexpr uint8_t kTextFormatIndex = 49;
// The built-in number format "0.00".
constexpr uint8_t kPriceFormatIndex = 2;
// What the format allows: links per sheet, characters per link.
constexpr size_t kMaxLinks = LXW_MAX_NUMBER_URLS;
constexpr size_t kMaxLinkLength = 2079;

enum Column : lxw_col_t { kTitle = 0, kId = 1, kPrice = 2, kAddress = 3 };

struct Formats {
  lxw_format* text;
  lxw_format* price;
};

// A price written as digits with at most one decimal point, nothing else.
std::optional<double> plainNumber(std::string_view text) {
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string_view::npos) {
    return std::nullopt;
  }
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool isWebAddress(std::string_view link) {
  return (link.starts_with("http://") || link.starts_with("https://")) &&
         link.size() <= kMaxLinkLength;
}

bool writeText(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, const std::string& utf8,
               const Formats& formats) {
  return worksheet_write_string(sheet, row, column, utf8.c_str(), formats.text) == LXW_NO_ERROR;
}

bool writeRow(lxw_worksheet* sheet, lxw_row_t sheetRow, const Formats& formats,
              const ItemListRow& row, size_t& links) {
  bool written = writeText(sheet, sheetRow, kTitle, gbkToUtf8(row.title), formats) &&
                 writeText(sheet, sheetRow, kId, gbkToUtf8(row.id), formats);
  if (const std::optional<double> price = plainNumber(row.price)) {
    written = written && worksheet_write_number(sheet, sheetRow, kPrice, *price, formats.price) ==
                             LXW_NO_ERROR;
  } else {
    written = written && writeText(sheet, sheetRow, kPrice, gbkToUtf8(row.price), formats);
  }
  const std::string link = gbkToUtf8(row.link);
  // Past the format's limits a link is written as its text.
  if (links < kMaxLinks && isWebAddress(link) &&
      worksheet_write_url(sheet, sheetRow, kAddress, link.c_str(), nullptr) == LXW_NO_ERROR) {
    ++links;
    return written;
  }
  return written && writeText(sheet, sheetRow, kAddress, link, formats);
}

}  // namespace

bool writeListSpreadsheet(const std::filesystem::path& file, const std::vector<ItemListRow>& rows) {
  // The writer opens the file with the C library's narrow fopen.
  const std::string name = narrowOpenName(file);
  if (name.empty()) return false;
  lxw_workbook* workbook = workbook_new(name.c_str());
  if (workbook == nullptr) return false;
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
  const Formats formats{workbook_add_format(workbook), workbook_add_format(workbook)};
  bool written = sheet != nullptr && formats.text != nullptr && formats.price != nullptr;
  if (written) {
    format_set_num_format_index(formats.text, kTextFormatIndex);
    format_set_num_format_index(formats.price, kPriceFormatIndex);
    const std::array<std::pair<const char*, double>, 4> captions = {
        {{"名称", 60}, {"ID", 16}, {"价格", 10}, {"地址", 60}}};
    for (lxw_col_t column = 0; written && column < captions.size(); ++column) {
      written = writeText(sheet, 0, column, captions[column].first, formats) &&
                worksheet_set_column(sheet, column, column, captions[column].second, nullptr) ==
                    LXW_NO_ERROR;
    }
  }
  // A sheet holds at most 1,048,576 rows; the caption takes one.
  size_t links = 0;
  lxw_row_t sheetRow = 1;
  for (auto row = rows.begin(); written && row != rows.end() && sheetRow < LXW_ROW_MAX;
       ++row, ++sheetRow) {
    written = writeRow(sheet, sheetRow, formats, *row, links);
  }
  // Closing writes the file and frees the workbook whatever happened before.
  const bool closed = workbook_close(workbook) == LXW_NO_ERROR;
  return written && closed;
}

}  // namespace shopmover
