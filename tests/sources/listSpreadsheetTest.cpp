/*
 * Tests the .xlsx form of the item list. writeListSpreadsheet's output is taken apart with
 * zipMember, a small reader of the zip's central directory that inflates members with zlib, then
 * checked cell by cell with regexes. Workbooks as a spreadsheet program might save them are built
 * from XML parts by workbookParts and packed by zipOf through minizip, then fed to
 * listFileContents. Reading must give rows in the export's own shape; anything else is notAList
 * with a GBK refusal text saying why.
 */
#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "itemlist/listSpreadsheet.h"
#include "platform/codePage.h"
#include "tests/support/testFolder.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

namespace fs = std::filesystem;

// One member of the workbook (a zip archive): found in the archive's central
// directory, then read from its local entry, stored or deflated.
std::string zipMember(const fs::path& archive, const std::string& member) {
  std::ifstream in(archive, std::ios::binary);
  const std::string zip(std::istreambuf_iterator<char>(in), {});
  // Little-endian fields read from the raw bytes, as zip stores them.
  const auto u16 = [&](size_t at) {
    return size_t(static_cast<unsigned char>(zip[at])) |
           size_t(static_cast<unsigned char>(zip[at + 1])) << 8;
  };
  const auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  // The end-of-central-directory record, taking the last one in the file. Its offset 16 holds
  // where the directory starts, and offset 10 holds the entry count.
  const size_t directoryEnd = zip.rfind("PK\x05\x06");
  if (directoryEnd == std::string::npos) return {};
  size_t entry = u32(directoryEnd + 16);
  for (size_t count = u16(directoryEnd + 10); count > 0; --count) {
    // Each central entry keeps the method at 10, compressed size at 20, full size at 24, and name
    // length at 28. Extra and comment lengths sit at 30 and 32, the local header offset at 42, and
    // the name starts at 46.
    if (zip.compare(entry, 4, "PK\x01\x02") != 0) return {};
    const size_t nameLength = u16(entry + 28);
    if (zip.compare(entry + 46, nameLength, member) == 0 && nameLength == member.size()) {
      const size_t local = u32(entry + 42);
      // The data follow the 30-byte local header plus its own name and extra field, whose lengths
      // may differ from the central entry's.
      const size_t data = local + 30 + u16(local + 26) + u16(local + 28);
      // Sized from the full length, so inflate must fill it exactly. A stored member is copied as
      // it is.
      std::string text(u32(entry + 24), '\0');
      if (u16(entry + 10) == 0) return zip.substr(data, text.size());  // stored
      z_stream stream{};
      // Negative window bits, because zip members are raw deflate streams without a zlib header.
      inflateInit2(&stream, -MAX_WBITS);  // deflated, without a zlib header
      stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zip.data() + data));
      stream.avail_in = uInt(u32(entry + 20));
      stream.next_out = reinterpret_cast<Bytef*>(text.data());
      stream.avail_out = uInt(text.size());
      // Only a stream that ends exactly counts. A short or damaged one gives an empty string.
      const bool whole = inflate(&stream, Z_FINISH) == Z_STREAM_END;
      inflateEnd(&stream);
      return whole ? text : std::string();
    }
    // Moves to the next central entry, past this one's name, extra field and comment.
    entry += 46 + nameLength + u16(entry + 30) + u16(entry + 32);
  }
  return {};
}

// The first capture group of every match, in order.
std::vector<std::string> allGroups(const std::string& text, const std::string& pattern) {
  std::vector<std::string> found;
  const std::regex expression(pattern);
  for (std::sregex_iterator match(text.begin(), text.end(), expression), end; match != end;
       ++match) {
    found.push_back((*match)[1]);
  }
  return found;
}

// The attributes of cell `ref` in the sheet, and its value.
std::string cell(const std::string& sheet, const std::string& ref) {
  // The regex needs r to be the cell's first attribute. The result is the other attributes, "|",
  // then the value, so t="s" marks a shared string.
  const std::regex expression("<c r=\"" + ref + "\"([^>]*)>(<v>([^<]*)</v>)?");
  std::smatch match;
  return std::regex_search(sheet, match, expression) ? match[1].str() + "|" + match[3].str()
                                                     : std::string("<none>");
}

TEST(ListSpreadsheetTest, WritesNameIdPriceAndAddressWithNumbersAndLinks) {
  const TestFolder folder;
  const fs::path file = folder.path() / kListSpreadsheetName;
  const std::vector<ItemListRow> rows{
      {.title = gbk("红色 连衣裙"), .price = "012.50", .link = "http://i/item.htm?id=1", .id = "1"},
      {.title = "Cup", .price = "", .link = "not a link", .id = "00022"},
      {.title = "Mug", .price = "12.00 - 15.00", .link = "https://i/x", .id = "33"},
  };
  ASSERT_TRUE(writeListSpreadsheet(file, rows));

  // The shared strings hold the four captions first, then the texts in UTF-8, though the rows were
  // given in GBK.
  const std::vector<std::string> strings =
      allGroups(zipMember(file, "xl/sharedStrings.xml"), "<t>([^<]*)</t>");
  ASSERT_GE(strings.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(strings.begin(), strings.begin() + 4),
            (std::vector<std::string>{"名称", "ID", "价格", "地址"}));
  EXPECT_NE(std::find(strings.begin(), strings.end(), "红色 连衣裙"), strings.end());
  EXPECT_NE(std::find(strings.begin(), strings.end(), "00022"), strings.end());

  const std::string sheet = zipMember(file, "xl/worksheets/sheet1.xml");
  // A plain decimal price is a number; anything else stays text, ids too.
  EXPECT_EQ(cell(sheet, "C2").find("t=\"s\""), std::string::npos) << cell(sheet, "C2");
  // "012.50" is a plain decimal, so it is written as the number 12.5.
  EXPECT_TRUE(cell(sheet, "C2").ends_with("|12.5")) << cell(sheet, "C2");
  EXPECT_NE(cell(sheet, "C4").find("t=\"s\""), std::string::npos);
  EXPECT_NE(cell(sheet, "B3").find("t=\"s\""), std::string::npos);
  // Web addresses are links; other texts are not.
  EXPECT_EQ(allGroups(sheet, "<hyperlink ref=\"([A-Z0-9]+)\""),
            (std::vector<std::string>{"D2", "D4"}));
  const std::string links = zipMember(file, "xl/worksheets/_rels/sheet1.xml.rels");
  EXPECT_NE(links.find("Target=\"http://i/item.htm?id=1\""), std::string::npos);
  EXPECT_NE(links.find("Target=\"https://i/x\""), std::string::npos);
  fs::remove_all(file.parent_path());
}

TEST(ListSpreadsheetTest, ReportsAFileThatCannotBeWritten) {
  // The folder does not exist, and the write returns false.
  EXPECT_FALSE(writeListSpreadsheet("/nonexistent-folder/temp.xlsx", {}));
}

std::string fileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

using Members = std::vector<std::pair<std::string, std::string>>;

// A zip archive holding `members` (name, bytes), deflated.
std::string zipOf(const TestFolder& folder, const Members& members) {
  // Writes made.zip in `folder`, replacing it on each call, and returns the archive's bytes.
  const fs::path file = folder.path() / "made.zip";
  zipFile zip = zipOpen64(file.string().c_str(), APPEND_STATUS_CREATE);
  for (const auto& [name, bytes] : members) {
    zipOpenNewFileInZip64(zip, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                          Z_DEFAULT_COMPRESSION, 0);
    zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size()));
    zipCloseFileInZip(zip);
  }
  zipClose(zip, nullptr);
  return fileBytes(file);
}

constexpr const char* kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char* kRelationshipTypes =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// A workbook of one sheet (the <sheetData> given), with its shared strings
// and styles, the styles' part named from the archive's root.
Members workbookParts(
    const std::string& sheetData, const std::string& sharedStrings,
    const std::string& styles = "<cellXfs count=\"1\"><xf numFmtId=\"0\"/></cellXfs>") {
  const std::string types = kRelationshipTypes;
  // The sheet is reached by relation rId7 under the namespace prefix "rel", and the styles by a
  // target from the archive's root. A read succeeds only by following the relations. Parts sit in
  // a fixed order: 0 is the workbook and 3 the shared strings.
  return {
      {"xl/workbook.xml",
       std::string("<workbook xmlns=\"") + kMain + "\" xmlns:rel=\"" + types +
           "\"><sheets><sheet name=\"s\" sheetId=\"1\" rel:id=\"rId7\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels",
       "<Relationships><Relationship Id=\"rId2\" Type=\"" + types +
           "sharedStrings\" Target=\"sharedStrings.xml\"/><Relationship Id=\"rId3\" Type=\"" +
           types + "styles\" Target=\"/xl/styles.xml\"/><Relationship Id=\"rId7\" Type=\"" + types +
           "worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
      {"xl/worksheets/sheet1.xml", std::string("<worksheet xmlns=\"") + kMain + "\"><sheetData>" +
                                       sheetData + "</sheetData></worksheet>"},
      {"xl/sharedStrings.xml",
       std::string("<sst xmlns=\"") + kMain + "\">" + sharedStrings + "</sst>"},
      {"xl/styles.xml",
       std::string("<styleSheet xmlns=\"") + kMain + "\">" + styles + "</styleSheet>"},
  };
}

TEST(ListSpreadsheetTest, ReadsBackItsOwnExport) {
  const TestFolder folder;
  const fs::path file = folder.path() / "list.xlsx";
  const std::vector<ItemListRow> rows{
      {.title = gbk("红色 连衣裙 <新款> & 包邮"),
       .price = "12.50",
       .link = "http://i/item.htm?id=1&b=2",
       .id = "1"},
      {.title = "Cup", .price = "", .link = "not a link", .id = "00022"},
      {.title = "Mug", .price = "12.00 - 15.00", .link = "https://i/x", .id = "33"},
      {.title = gbk("杯子"), .price = "7", .link = "", .id = "600123456789"},
  };
  ASSERT_TRUE(writeListSpreadsheet(file, rows));

  const ListFileContents contents = loadListFile(file);
  ASSERT_EQ(contents.kind, ListFileKind::list) << gbkToUtf8(contents.refusal);
  // A price the sheet holds as a number reads as the sheet shows it.
  std::vector<ItemListRow> expected = rows;
  // 7 is stored as a number and reads back as the sheet shows it, 7.00. The other fields come back
  // as written, & and <> included.
  expected[3].price = "7.00";
  EXPECT_EQ(contents.rows, expected);
}

TEST(ListSpreadsheetTest, ReadsASheetAsASpreadsheetProgramSavesIt) {
  const TestFolder folder;
  // Captions in another order beside a column of the seller's own; a caption
  // and a title in runs of rich text; inline strings; cells without their
  // reference; numbers in the built-in and an own "0.00" format and in none;
  // an empty row and a missing cell.
  const std::string strings =
      "<si><t>ID</t></si><si><r><t>名</t></r><r><t>称</t></r><rPh><t>x</t></rPh></si>"
      "<si><t>备注</t></si><si><r><t>红色</t></r><r><t> 上衣</t></r></si>";
  // Captions: A is the address, B the title, C the note in a cell with no r, D the price with
  // blanks around it, and E the ID.
  const std::string sheet =
      "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>地址</t></is></c>"
      "<c r=\"B1\" t=\"s\"><v>1</v></c><c t=\"s\"><v>2</v></c>"
      "<c r=\"D1\" t=\"inlineStr\"><is><t> 价格 </t></is></c><c r=\"E1\" t=\"s\"><v>0</v></c></row>"
      "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>http://i/1</t></is></c>"
      "<c r=\"B2\" t=\"s\"><v>3</v></c><c r=\"D2\" s=\"1\"><v>12.5</v></c>"
      "<c r=\"E2\"><v>600123456789</v></c></row>"
      "<row r=\"3\"><c r=\"A3\" t=\"str\"><v></v></c></row>"
      "<row r=\"4\"><c r=\"B4\" t=\"inlineStr\"><is><t>Cup</t></is></c><c r=\"D4\" "
      "s=\"2\"><v>3</v></c>"
      "<c r=\"E4\" t=\"inlineStr\"><is><t>0042</t></is></c></row>"
      "<row r=\"5\"><c r=\"D5\"><v>0.1</v></c></row>";
  // Style 1 uses built-in format 2 and style 2 the own format 170, both "0.00". Cells with no s
  // attribute have no format.
  const std::string styles =
      "<numFmts count=\"1\"><numFmt numFmtId=\"170\" formatCode=\"0.00\"/></numFmts>"
      "<cellXfs count=\"3\"><xf numFmtId=\"0\"/><xf numFmtId=\"2\"/><xf "
      "numFmtId=\"170\"/></cellXfs>";
  const ListFileContents contents =
      listFileContents(zipOf(folder, workbookParts(sheet, strings, styles)));
  ASSERT_EQ(contents.kind, ListFileKind::list) << gbkToUtf8(contents.refusal);
  // Row 2 gives 12.50 and the id 600123456789 in full. Row 3 holds only an empty string and is
  // dropped. Row 4 has no address cell, so its link is empty, and 3 becomes 3.00. Row 5, a bare
  // 0.1 with no format, is still a row.
  EXPECT_EQ(
      contents.rows,
      (std::vector<ItemListRow>{
          {.title = gbk("红色 上衣"), .price = "12.50", .link = "http://i/1", .id = "600123456789"},
          {.title = "Cup", .price = "3.00", .link = "", .id = "0042"},
          {.title = "", .price = "0.1", .link = "", .id = ""},
      }));
}

TEST(ListSpreadsheetTest, RefusesWhatIsNotAnItemListWorkbookAndSaysWhy) {
  const TestFolder folder;
  const fs::path exported = folder.path() / "list.xlsx";
  ASSERT_TRUE(
      writeListSpreadsheet(exported, {{.title = "T", .price = "1", .link = "L", .id = "9"}}));
  const std::string whole = fileBytes(exported);
  const std::string captions =
      "<row r=\"1\"><c t=\"inlineStr\"><is><t>名称</t></is></c><c "
      "t=\"inlineStr\"><is><t>ID</t></is>"
      "</c><c t=\"inlineStr\"><is><t>价格</t></is></c><c "
      "t=\"inlineStr\"><is><t>地址</t></is></c></row>";
  // notXml breaks the shared strings part, and noSheets empties the workbook part.
  Members notXml = workbookParts(captions, "");
  notXml[3].second = "<sst><si><t>broken";
  Members noSheets = workbookParts(captions, "");
  noSheets[0].second = "<workbook><sheets/></workbook>";

  const struct {
    const char* what;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"garbage after the zip mark", std::string("PK\x03\x04", 4) + "T||1||2||L\r\n",
       "文件已经损坏，读不出里面的工作表。"},
      {"the export cut short", whole.substr(0, whole.size() - 30),
       "文件已经损坏，读不出里面的工作表。"},
      {"a part that is not XML", zipOf(folder, notXml), "文件已经损坏，读不出里面的工作表。"},
      {"a zip that is no workbook", zipOf(folder, {{"word/document.xml", "<document/>"}}),
       "这个文件不是 Excel 工作簿（.xlsx）。"},
      {"a workbook without sheets", zipOf(folder, noSheets), "工作簿里没有工作表。"},
      {"other captions",
       zipOf(folder, workbookParts("<row r=\"1\"><c t=\"inlineStr\"><is><t>名称</t></is></c>"
                                   "<c t=\"inlineStr\"><is><t>数量</t></is></c></row>",
                                   "")),
       "第一个工作表的第一行没有“名称”“ID”“价格”“地址”这几列，它不是导出的宝贝列表。"},
      {"an empty sheet", zipOf(folder, workbookParts("", "")),
       "第一个工作表的第一行没有“名称”“ID”“价格”“地址”这几列，它不是导出的宝贝列表。"},
      {"captions only", zipOf(folder, workbookParts(captions, "")),
       "工作表里只有标题行，没有宝贝。"},
  };
  // Each case is notAList without rows. Its refusal, given in GBK, is compared in UTF-8.
  for (const auto& c : cases) {
    const ListFileContents contents = listFileContents(c.bytes);
    EXPECT_EQ(contents.kind, ListFileKind::notAList) << c.what;
    EXPECT_TRUE(contents.rows.empty()) << c.what;
    EXPECT_EQ(gbkToUtf8(contents.refusal), c.reason) << c.what;
  }
}

TEST(ListSpreadsheetTest, AnExportCutShortIsRefusedOrReadWhole) {
  const TestFolder folder;
  const fs::path exported = folder.path() / "list.xlsx";
  const std::vector<ItemListRow> rows{{.title = "T", .price = "1.50", .link = "L", .id = "9"}};
  ASSERT_TRUE(writeListSpreadsheet(exported, rows));
  const std::string whole = fileBytes(exported);
  // Every cut from 4 bytes up to the whole file must either read as the one full row or be
  // refused, never give a partial list.
  for (size_t length = 4; length <= whole.size(); ++length) {
    // Each prefix in a buffer of its own, so that reading past it shows. Only
    // the zeros that end the archive may be missing from one read whole.
    const std::string prefix = whole.substr(0, length);
    const ListFileContents contents = listFileContents(prefix);
    if (contents.kind == ListFileKind::list) {
      EXPECT_EQ(contents.rows, rows) << length << " of " << whole.size();
      EXPECT_EQ(whole.find_first_not_of('\0', length), std::string::npos) << length;
    } else {
      EXPECT_EQ(contents.kind, ListFileKind::notAList) << length << " of " << whole.size();
    }
  }
}

}  // namespace
}  // namespace shopmover
