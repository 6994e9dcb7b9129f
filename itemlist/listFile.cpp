#include "itemlist/listFile.h"

#include <algorithm>
#include <array>
#include <fstream>

#include "itemlist/listSpreadsheet.h"
#include "platform/atomicFile.h"
#include "platform/codePage.h"
#include "platform/runDirectory.h"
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

// Whether text bytes are well-formed UTF-8 (no overlong forms, surrogates or
// values past U+10FFFF) and whether they hold a non-ASCII character. A text
// is well-formed when each of its lines is, as no character spans a LF.
struct Utf8Look {
  bool wellFormed = true;
  bool nonAscii = false;
};

Utf8Look lookAtUtf8(std::string_view bytes) {
  Utf8Look look;
  size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    look.nonAscii = true;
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
      return {false, true};
    }
    if (i + length > bytes.size()) return {false, true};
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return {false, true};
    }
    i += length;
  }
  return look;
}

// Well-formed UTF-8 that holds at least one non-ASCII character. Pure ASCII
// is the same in both code pages and is left as it is.
bool isUtf8WithNonAscii(std::string_view bytes) {
  const Utf8Look look = lookAtUtf8(bytes);
  return look.wellFormed && look.nonAscii;
}

// Hands each line of the file read by `in` to `visit` with the offset of its
// first byte, as listFileContents splits text into lines (the LF and a CR
// before it left off), one line in memory at a time. False when the file
// could not be read to its end.
bool visitLines(std::istream& in,
                const std::function<void(std::string_view, std::uint64_t)>& visit) {
  std::string line;
  std::uint64_t lineAt = 0;
  while (std::getline(in, line)) {
    const std::uint64_t nextAt = lineAt + line.size() + (in.eof() ? 0 : 1);
    std::string_view text = line;
    if (text.ends_with('\r')) text.remove_suffix(1);
    visit(text, lineAt);
    lineAt = nextAt;
  }
  return !in.bad();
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

bool ListFileRows::open(const std::filesystem::path& file) {
  std::error_code folder;
  if (std::filesystem::is_directory(file, folder)) return false;
  in_.open(longPathForm(file), std::ios::binary);
  if (!in_) return false;
  std::string lead(kZipMagic.size(), '\0');
  in_.read(lead.data(), static_cast<std::streamsize>(lead.size()));
  lead.resize(static_cast<size_t>(in_.gcount()));
  if (lead.starts_with(kZipMagic)) {
    // A workbook is packed: its rows are read whole, as loadListFile reads them.
    in_.close();
    std::optional<std::vector<ItemListRow>> rows = readListFile(file);
    if (!rows) return false;
    workbookRows_ = std::move(*rows);
    return true;
  }
  // The first pass finds how the text is to be read; the second where its
  // rows start.
  in_.clear();
  in_.seekg(0);
  Utf8Look look;
  bool document = false;
  bool first = true;
  const bool lined = visitLines(in_, [&](std::string_view line, std::uint64_t) {
    if (first && looksLikeDocument(line)) document = true;
    if (line.find('\0') != std::string_view::npos) document = true;
    const Utf8Look lineLook =
        lookAtUtf8(first && line.starts_with(kUtf8Mark) ? line.substr(kUtf8Mark.size()) : line);
    look.wellFormed = look.wellFormed && lineLook.wellFormed;
    look.nonAscii = look.nonAscii || lineLook.nonAscii;
    first = false;
  });
  if (!lined) return false;
  if (document) return true;
  in_.clear();
  in_.seekg(0);
  std::string mark(kUtf8Mark.size(), '\0');
  in_.read(mark.data(), static_cast<std::streamsize>(mark.size()));
  const bool marked =
      in_.gcount() == static_cast<std::streamsize>(mark.size()) && mark == kUtf8Mark;
  utf8_ = marked || (look.wellFormed && look.nonAscii);
  const std::uint64_t textAt = marked ? kUtf8Mark.size() : 0;
  in_.clear();
  in_.seekg(static_cast<std::streamoff>(textAt));
  const bool indexed = visitLines(in_, [&](std::string_view line, std::uint64_t lineAt) {
    if (rowOf(line)) rowsAt_.push_back(textAt + lineAt);
  });
  in_.clear();
  return indexed;
}

size_t ListFileRows::size() const {
  return workbookRows_.empty() ? rowsAt_.size() : workbookRows_.size();
}

ItemListRow ListFileRows::row(size_t index) {
  if (!workbookRows_.empty()) return workbookRows_.at(index);
  std::string line;
  {
    std::lock_guard lock(lock_);
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(rowsAt_.at(index)));
    std::getline(in_, line);
  }
  std::string_view text = line;
  if (text.ends_with('\r')) text.remove_suffix(1);
  // A file changed since it was opened reads as empty rows.
  return rowOf(text).value_or(ItemListRow{});
}

std::optional<ItemListRow> ListFileRows::rowOf(std::string_view line) const {
  return utf8_ ? listFileRow(utf8ToGbk(line)) : listFileRow(line);
}

}  // namespace shopmover
