#include "itemlist/listFile.h"

#include <algorithm>
#include <array>

#include "itemlist/listSpreadsheet.h"
#include "platform/atomicFile.h"
#include "platform/codePage.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

constexpr std::string_view kSeparator = "||";
constexpr std::string_view kZipMagic = "PK\x03\x04";
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr size_t kProgressStep = 1 << 20;

// The leading bytes of the other files a seller most likely picks by
// mistake: the older workbooks (xls), PDF.
constexpr std::array<std::string_view, 2> kDocumentMagic = {"\xD0\xCF\x11\xE0", "%PDF"};

bool looksLikeDocument(std::string_view bytes) {
  for (std::string_view magic : kDocumentMagic) {
    if (bytes.starts_with(magic)) return true;
  }
  // Text files never hold a NUL byte.
  return bytes.find('\0') != std::string_view::npos;
}

// Well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF)
// that holds at least one non-ASCII character. Pure ASCII is the same in
// both code pages and is left as it is.
bool isUtf8WithNonAscii(std::string_view bytes) {
  bool nonAscii = false;
  size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    nonAscii = true;
    size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (i + length > bytes.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return false;
    }
    i += length;
  }
  return nonAscii;
}

std::string cellForFile(std::string_view cell) {
  std::string text = replaceAll(cell, "\r", " ");
  text = replaceAll(text, "\n", " ");
  text = replaceAll(text, kSeparator, " ");
  // A cell ending in "|" would join the separator after it into "|||", which
  // splits one character early.
  if (!text.empty() && findLastText(text, "|") == text.size() - 1) text.back() = ' ';
  return text;
}

}  // namespace

std::string listFileText(const std::vector<ItemListRow>& rows) {
  std::string text;
  for (const ItemListRow& row : rows) {
    text += cellForFile(row.title);
    text += kSeparator;
    text += cellForFile(row.id);
    text += kSeparator;
    text += cellForFile(row.price);
    text += kSeparator;
    text += cellForFile(row.link);
    text += "\r\n";
  }
  return std::string(trimBlanksAndFullWidth(text));
}

bool writeListFile(const std::filesystem::path& file, const std::vector<ItemListRow>& rows,
                   std::string* error) {
  return writeFileAtomically(file, listFileText(rows), error);
}

std::optional<ItemListRow> listFileRow(std::string_view line) {
  std::vector<std::string> pieces = splitText(line, kSeparator);
  if (!pieces.empty() && pieces.back().empty()) pieces.pop_back();
  if (pieces.size() != 4) return std::nullopt;
  return ItemListRow{.title = std::move(pieces[0]),
                     .price = std::move(pieces[2]),
                     .link = std::move(pieces[3]),
                     .id = std::move(pieces[1])};
}

ListFileContents listFileContents(std::string_view bytes, const ListFileProgress& progress) {
  if (bytes.empty()) return {ListFileKind::empty, {}};
  if (bytes.starts_with(kZipMagic)) return listSpreadsheetContents(bytes, progress);
  if (looksLikeDocument(bytes)) return {ListFileKind::notAList, {}};
  std::string converted;
  std::string_view text = bytes;
  if (text.starts_with(kUtf8Mark)) {
    converted = utf8ToGbk(text.substr(kUtf8Mark.size()));
    text = converted;
  } else if (isUtf8WithNonAscii(text)) {
    converted = utf8ToGbk(text);
    text = converted;
  }
  ListFileContents contents{ListFileKind::list, {}};
  size_t lineStart = 0;
  size_t nextReport = kProgressStep;
  while (lineStart < text.size()) {
    size_t lineEnd = text.find('\n', lineStart);
    if (lineEnd == std::string_view::npos) lineEnd = text.size();
    std::string_view line = text.substr(lineStart, lineEnd - lineStart);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (auto row = listFileRow(line)) contents.rows.push_back(std::move(*row));
    lineStart = lineEnd + 1;
    if (progress && lineStart >= nextReport) {
      progress(std::min(lineStart, text.size()), text.size());
      nextReport = lineStart + kProgressStep;
    }
  }
  if (contents.rows.empty()) contents.kind = ListFileKind::notAList;
  return contents;
}

ListFileContents loadListFile(const std::filesystem::path& file, const ListFileProgress& progress) {
  std::string bytes;
  std::error_code folder;
  if (std::filesystem::is_directory(file, folder) || !readWholeFile(file, bytes)) {
    return {ListFileKind::unreadable, {}};
  }
  return listFileContents(bytes, progress);
}

std::optional<std::vector<ItemListRow>> readListFile(const std::filesystem::path& file) {
  ListFileContents contents = loadListFile(file);
  if (contents.kind == ListFileKind::unreadable) return std::nullopt;
  return std::move(contents.rows);
}

}  // namespace shopmover
