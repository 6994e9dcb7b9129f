#include "itemlist/listSpreadsheet.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "itemlist/zipArchive.h"
#include "platform/codePage.h"
#include "platform/runDirectory.h"
#include "text/gbkText.h"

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
// The captions of row 1, by column.
constexpr std::array<const char*, 4> kCaptions = {"名称", "ID", "价格", "地址"};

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
    constexpr std::array<double, 4> widths = {60, 16, 10, 60};
    for (lxw_col_t column = 0; written && column < kCaptions.size(); ++column) {
      written =
          writeText(sheet, 0, column, kCaptions[column], formats) &&
          worksheet_set_column(sheet, column, column, widths[column], nullptr) == LXW_NO_ERROR;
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

namespace {

// How a workbook's relationships name the parts read here.
constexpr std::string_view kWorksheetType = "/worksheet";
constexpr std::string_view kSharedStringsType = "/sharedStrings";
constexpr std::string_view kStylesType = "/styles";
constexpr size_t kProgressRows = 4096;

// Why a workbook is not read as a list, in the seller's words (UTF-8 here).
constexpr const char* kDamaged = "文件已经损坏，读不出里面的工作表。";
constexpr const char* kNotAWorkbook = "这个文件不是 Excel 工作簿（.xlsx）。";
constexpr const char* kNoSheet = "工作簿里没有工作表。";
constexpr const char* kNotAList =
    "第一个工作表的第一行没有“名称”“ID”“价格”“地址”这几列，它不是导出的宝贝列表。";
constexpr const char* kNoItems = "工作表里只有标题行，没有宝贝。";

ListFileContents refused(const char* reason) { return {ListFileKind::notAList, {}, gbk(reason)}; }

bool loadPart(ZipArchive& archive, const std::string& name, pugi::xml_document& document) {
  const std::optional<std::string> bytes = archive.member(name);
  return bytes && document.load_buffer(bytes->data(), bytes->size());
}

// A relationship's target is relative to the workbook's folder, or starts at
// the archive's root with "/".
std::string partName(std::string_view target) {
  if (target.starts_with('/')) return std::string(target.substr(1));
  return "xl/" + std::string(target);
}

// The relationship id of a <sheet>: its "id" attribute in the relationships
// namespace, whatever prefix that has.
std::string_view relationshipId(pugi::xml_node sheet) {
  for (pugi::xml_attribute attribute : sheet.attributes()) {
    if (std::string_view(attribute.name()).ends_with(":id")) return attribute.value();
  }
  return {};
}

struct SheetParts {
  std::string sheet;  // the first worksheet
  std::string sharedStrings;
  std::string styles;
};

SheetParts sheetParts(const pugi::xml_document& workbook, const pugi::xml_document& relationships) {
  const std::string_view firstSheet =
      relationshipId(workbook.child("workbook").child("sheets").child("sheet"));
  SheetParts parts;
  for (pugi::xml_node relationship :
       relationships.child("Relationships").children("Relationship")) {
    const std::string_view type = relationship.attribute("Type").value();
    const std::string target = partName(relationship.attribute("Target").value());
    if (type.ends_with(kWorksheetType) && !firstSheet.empty() &&
        relationship.attribute("Id").value() == firstSheet) {
      parts.sheet = target;
    } else if (type.ends_with(kSharedStringsType)) {
      parts.sharedStrings = target;
    } else if (type.ends_with(kStylesType)) {
      parts.styles = target;
    }
  }
  return parts;
}

// The text of a shared or inline string: its own <t>, or the <t> of each of
// its runs (phonetic guides left out).
std::string stringText(pugi::xml_node string) {
  std::string text = string.child("t").text().get();
  for (pugi::xml_node run : string.children("r")) text += run.child("t").text().get();
  return text;
}

// For each cell style (a cell's "s"), whether it shows numbers with two
// decimals: the built-in format "0.00", or a format of the workbook's own
// written the same way (as a spreadsheet program may save it again).
std::vector<bool> twoDecimalStyles(const pugi::xml_document& styles) {
  const pugi::xml_node sheet = styles.child("styleSheet");
  std::vector<unsigned> twoDecimalFormats{kPriceFormatIndex};
  for (pugi::xml_node format : sheet.child("numFmts").children("numFmt")) {
    if (std::string_view(format.attribute("formatCode").value()) == "0.00") {
      twoDecimalFormats.push_back(format.attribute("numFmtId").as_uint());
    }
  }
  std::vector<bool> twoDecimals;
  for (pugi::xml_node style : sheet.child("cellXfs").children("xf")) {
    twoDecimals.push_back(
        std::ranges::find(twoDecimalFormats, style.attribute("numFmtId").as_uint()) !=
        twoDecimalFormats.end());
  }
  return twoDecimals;
}

struct SheetText {
  std::vector<std::string> shared;
  std::vector<bool> twoDecimalStyles;
};

std::optional<size_t> parseIndex(std::string_view digits) {
  size_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

std::string numberText(std::string_view value, bool twoDecimals) {
  double number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (error != std::errc() || end != value.data() + value.size()) return std::string(value);
  std::array<char, 400> digits{};
  const auto fixed = std::to_chars(digits.data(), digits.data() + digits.size(), number,
                                   std::chars_format::fixed, 2);
  if (!twoDecimals || fixed.ec != std::errc()) return formatNumber(number);
  return std::string(digits.data(), fixed.ptr);
}

// A cell's text (UTF-8): a shared string, an inline string, a number as the
// sheet shows it, or any other value as it stands.
std::string cellText(pugi::xml_node cell, const SheetText& text) {
  const std::string_view type = cell.attribute("t").value();
  const std::string_view value = cell.child("v").text().get();
  if (type == "s") {
    const std::optional<size_t> index = parseIndex(value);
    return index && *index < text.shared.size() ? text.shared[*index] : std::string();
  }
  if (type == "inlineStr") return stringText(cell.child("is"));
  if ((!type.empty() && type != "n") || value.empty()) return std::string(value);
  const size_t style = cell.attribute("s").as_uint();
  return numberText(value, style < text.twoDecimalStyles.size() && text.twoDecimalStyles[style]);
}

// The 0-based column of a cell reference ("C12" gives 2); nothing without
// its letters.
std::optional<size_t> referenceColumn(std::string_view reference) {
  size_t column = 0;
  size_t letters = 0;
  for (; letters < reference.size() && reference[letters] >= 'A' && reference[letters] <= 'Z';
       ++letters) {
    column = column * 26 + static_cast<size_t>(reference[letters] - 'A' + 1);
  }
  if (letters == 0 || letters > 3) return std::nullopt;
  return column - 1;
}

// A row's cells (GBK) by column; a cell without a reference stands after the
// one before it.
std::map<size_t, std::string> rowCells(pugi::xml_node row, const SheetText& text) {
  std::map<size_t, std::string> cells;
  size_t next = 0;
  for (pugi::xml_node cell : row.children("c")) {
    const size_t column = referenceColumn(cell.attribute("r").value()).value_or(next);
    cells[column] = utf8ToGbk(cellText(cell, text));
    next = column + 1;
  }
  return cells;
}

// Where each caption stands in the caption row, in the order of kCaptions.
std::optional<std::array<size_t, 4>> captionColumns(const std::map<size_t, std::string>& cells) {
  std::array<std::optional<size_t>, 4> found;
  for (const auto& [column, caption] : cells) {
    for (size_t i = 0; i < kCaptions.size(); ++i) {
      if (!found[i] && trimBlanks(caption) == gbk(kCaptions[i])) found[i] = column;
    }
  }
  std::array<size_t, 4> columns{};
  for (size_t i = 0; i < found.size(); ++i) {
    if (!found[i]) return std::nullopt;
    columns[i] = *found[i];
  }
  return columns;
}

}  // namespace

ListFileContents listSpreadsheetContents(std::string_view bytes, const ListFileProgress& progress) {
  ZipArchive archive(bytes);
  if (!archive.isOpen()) return refused(kDamaged);
  pugi::xml_document workbook;
  pugi::xml_document relationships;
  if (!loadPart(archive, "xl/workbook.xml", workbook) ||
      !loadPart(archive, "xl/_rels/workbook.xml.rels", relationships)) {
    return refused(kNotAWorkbook);
  }
  const SheetParts parts = sheetParts(workbook, relationships);
  if (parts.sheet.empty()) return refused(kNoSheet);
  pugi::xml_document sheet;
  pugi::xml_document sharedStrings;
  pugi::xml_document styles;
  if (!loadPart(archive, parts.sheet, sheet) ||
      (!parts.sharedStrings.empty() && !loadPart(archive, parts.sharedStrings, sharedStrings)) ||
      (!parts.styles.empty() && !loadPart(archive, parts.styles, styles))) {
    return refused(kDamaged);
  }
  SheetText text{{}, twoDecimalStyles(styles)};
  for (pugi::xml_node string : sharedStrings.child("sst").children("si")) {
    text.shared.push_back(stringText(string));
  }

  const auto rows = sheet.child("worksheet").child("sheetData").children("row");
  const auto rowCount = static_cast<size_t>(std::distance(rows.begin(), rows.end()));
  std::optional<std::array<size_t, 4>> columns;
  ListFileContents contents{ListFileKind::list, {}};
  size_t rowsRead = 0;
  for (pugi::xml_node row : rows) {
    const std::map<size_t, std::string> cells = rowCells(row, text);
    if (progress && ++rowsRead % kProgressRows == 0) progress(rowsRead, rowCount);
    const auto cell = [&cells](size_t column) {
      const auto found = cells.find(column);
      return found == cells.end() ? std::string() : found->second;
    };
    if (!columns) {
      // The caption row is the first row holding anything.
      if (std::ranges::all_of(cells, [](const auto& entry) { return entry.second.empty(); })) {
        continue;
      }
      columns = captionColumns(cells);
      if (!columns) return refused(kNotAList);
      continue;
    }
    ItemListRow item{.title = cell((*columns)[kTitle]),
                     .price = cell((*columns)[kPrice]),
                     .link = cell((*columns)[kAddress]),
                     .id = cell((*columns)[kId])};
    if (item == ItemListRow{}) continue;
    contents.rows.push_back(std::move(item));
  }
  if (!columns) return refused(kNotAList);
  if (contents.rows.empty()) return refused(kNoItems);
  return contents;
}

}  // namespace shopmover
