// The item list file and its import into the list. The first byte chooses:
// - even: the rest is a file a seller picked. Its rows hold no separator and
//   no line break in any cell, progress never runs past the bytes, read row
//   by row from the disk it gives the same rows, and the list it is imported
//   into never holds one item id twice.
// - odd: the rest describes rows, which are written as listFileText writes
//   them, in GBK or UTF-8 (with or without the byte-order mark), with CR LF
//   or LF line ends mixed and the last one left off or not, and read back.
//   Rows of cells that need no mending read back equal; no row reads back
//   that was not written.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

#include "fuzz/fuzzSupport.h"
#include "itemlist/listFile.h"
#include "platform/atomicFile.h"
#include "platform/codePage.h"
#include "sources/ItemList.h"
#include "text/gbkText.h"

namespace {

using shopmover::ItemListRow;
using shopmover::ListFileContents;
using shopmover::ListFileKind;
using shopmover::fuzz::ExactBytes;
using shopmover::fuzz::require;

ListFileContents readExactly(std::string_view bytes, size_t& lastDone) {
  const ExactBytes exact(bytes);
  lastDone = 0;
  return shopmover::listFileContents(exact.view(), [&](size_t done, size_t total) {
    require(done >= lastDone && done <= total, "progress grows and stays within the bytes");
    lastDone = done;
  });
}

// Imported into a list, the rows keep their order and each id comes once.
void checkImport(const std::vector<ItemListRow>& rows) {
  shopmover::ItemList list;
  list.replaceAll(rows);
  const std::vector<ItemListRow> listed = list.rows();
  std::unordered_set<std::string> ids;
  size_t next = 0;
  for (const ItemListRow& row : listed) {
    const std::string id(shopmover::trimBlanks(row.id));
    require(id.empty() || ids.insert(id).second, "the list holds no item id twice");
    while (next < rows.size() && !(rows[next] == row)) ++next;
    require(next < rows.size(), "the list holds the file's rows in their order");
    ++next;
  }
  size_t withoutId = 0;
  for (const ItemListRow& row : rows) withoutId += shopmover::trimBlanks(row.id).empty() ? 1 : 0;
  const shopmover::RowsAdded again = list.append(rows);
  require(again.rowCount == listed.size() + withoutId,
          "rows listed already are not taken again, rows without an id always are");
}

// Read row by row from the disk, as the command line reads its list, in any
// order, the file gives the rows of a whole read.
void checkRowByRowReading(std::string_view bytes, const std::vector<ItemListRow>& whole) {
  const std::filesystem::path file = shopmover::fuzz::scratchFolder() / "list.txt";
  require(shopmover::writeFileAtomically(file, bytes), "the list file is written");
  shopmover::ListFileRows rows;
  require(rows.open(file), "a written list file opens");
  require(rows.size() == whole.size(), "row by row, the file has the rows of a whole read");
  for (size_t index = whole.size(); index-- > 0;) {
    require(rows.row(index) == whole[index], "each row reads as in a whole read");
  }
}

void checkAnyFile(std::string_view bytes) {
  size_t lastDone = 0;
  const ListFileContents contents = readExactly(bytes, lastDone);
  checkRowByRowReading(bytes, contents.rows);
  require((contents.kind == ListFileKind::list) == !contents.rows.empty(),
          "a list is a file with rows");
  for (const ItemListRow& row : contents.rows) {
    for (const std::string* cell : {&row.title, &row.id, &row.price, &row.link}) {
      require(!shopmover::containsText(*cell, "||") && cell->find('\n') == std::string::npos,
              "no cell holds a separator or a line end");
    }
  }
  checkImport(contents.rows);
}

// The pieces cells are made of. Clean ones need no mending on the way into
// the file; their GBK characters (among them two whose second byte is "|" and
// "\") are never well-formed UTF-8, so a GBK file of them reads as GBK, and
// each survives the way to UTF-8 and back.
struct Piece {
  std::string_view gbk;
  bool clean;
};
constexpr std::array<Piece, 16> kPieces = {{
    {"a", true},
    {"7", true},
    {"http://item.taobao.com/item.htm?id=1", true},
    {"\xB5\xEA\xC6\xCC", true},  // 店铺
    {"\xCF\xC4", true},          // 夏
    {"\x81\x7C", true},          // a character ending in "|"
    {"\x95\x5C", true},          // a character ending in "\"
    {"|a", true},
    {" ", true},
    {"\xA1\xA1", true},  // a full-width blank
    {"|", false},
    {"||", false},
    {"\r", false},
    {"\n", false},
    {"\r\n", false},
    {"\xEF\xBB\xBF", false},  // a byte-order mark inside a cell reads as UTF-8 in a GBK file
}};

std::string cellFrom(FuzzedDataProvider& input, bool& clean) {
  std::string cell;
  const size_t count = input.ConsumeIntegralInRange<size_t>(0, 4);
  for (size_t i = 0; i < count; ++i) {
    const Piece& piece = kPieces[input.ConsumeIntegralInRange<size_t>(0, kPieces.size() - 1)];
    cell += piece.gbk;
    clean = clean && piece.clean;
  }
  return cell;
}

bool startsOrEndsBlank(std::string_view text, bool atStart) {
  for (std::string_view blank : {std::string_view(" "), std::string_view("\xA1\xA1")}) {
    if (atStart ? text.starts_with(blank) : text.ends_with(blank)) return true;
  }
  return false;
}

void checkWrittenFile(FuzzedDataProvider& input) {
  std::vector<ItemListRow> rows(input.ConsumeIntegralInRange<size_t>(1, 6));
  bool clean = true;
  for (ItemListRow& row : rows) {
    row = {.title = cellFrom(input, clean),
           .price = cellFrom(input, clean),
           .link = cellFrom(input, clean),
           .id = cellFrom(input, clean)};
    // A line ending in an empty link reads as three cells.
    clean = clean && !row.link.empty();
  }
  // The file's text is trimmed of blanks at its ends.
  clean = clean && !startsOrEndsBlank(rows.front().title, true) &&
          !startsOrEndsBlank(rows.back().link, false);
  const int encoding = input.ConsumeIntegralInRange<int>(0, 2);  // GBK, UTF-8, UTF-8 with mark

  std::string text = shopmover::listFileText(rows);
  std::string mixed;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      mixed += text.substr(at);
      break;
    }
    mixed += text.substr(at, end - at);
    const bool last = end + 2 == text.size();
    if (!(last && input.ConsumeBool())) mixed += input.ConsumeBool() ? "\r\n" : "\n";
    at = end + 2;
  }
  std::string bytes = mixed;
  if (encoding > 0) bytes = shopmover::gbkToUtf8(mixed);
  if (encoding == 2) bytes.insert(0, "\xEF\xBB\xBF");
  size_t lastDone = 0;
  const ListFileContents contents = readExactly(bytes, lastDone);
  require(contents.rows.size() <= rows.size(), "no more rows read than written");
  if (clean) {
    require(contents.kind == ListFileKind::list && contents.rows == rows,
            "rows that need no mending read back equal");
  }
  checkImport(contents.rows);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if ((data[0] & 1) == 0) {
    checkAnyFile({reinterpret_cast<const char*>(data) + 1, size - 1});
  } else {
    FuzzedDataProvider input(data + 1, size - 1);
    checkWrittenFile(input);
  }
  return 0;
}
