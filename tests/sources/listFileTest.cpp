/*
 * Tests the plain-text list file. Each row is one line, title||id||price||link, ended by CR LF.
 * listFileText and writeListFile write it; readListFile, listFileRow and listFileContents read it
 * back. listFileContents also sorts bytes into empty, list or notAList and picks UTF-8 or GBK for
 * the whole text, while loadListFile reports paths it cannot read as unreadable. ListFileRows
 * reads the same rows from disk one at a time and must agree with a whole read, workbooks
 * included.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "itemlist/listFile.h"
#include "itemlist/listSpreadsheet.h"
#include "platform/atomicFile.h"
#include "tests/support/testFolder.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

namespace fs = std::filesystem;

class ListFileTest : public ::testing::Test {
 protected:
  // Writes `bytes` unchanged into the test folder, replacing any file of that name.
  fs::path writeBytes(const std::string& name, const std::string& bytes) {
    const fs::path file = folder_ / name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }

  // Declared before folder_, so its path exists when folder_ is initialised from it.
  const TestFolder testFolder_;
  const fs::path folder_ = testFolder_.path();
};

TEST_F(ListFileTest, ExportPutsTheIdBeforeThePriceAndEndsEveryLineWithCrLf) {
  const std::vector<ItemListRow> rows{
      {.title = "T", .price = "12.50", .link = "L", .id = "123"},
      {.title = gbk("杯子"), .price = "", .link = "http://i/item.htm?id=9", .id = "9"},
  };
  // The id comes second and the price third. An empty price leaves nothing between its two
  // separators.
  EXPECT_EQ(listFileText(rows),
            "T||123||12.50||L\r\n" + gbk("杯子") + "||9||||http://i/item.htm?id=9\r\n");
  // No rows give no text, not even a line end.
  EXPECT_EQ(listFileText({}), "");
}

TEST_F(ListFileTest, ExportTrimsHalfAndFullWidthBlanksOfTheWholeText) {
  const std::vector<ItemListRow> rows{
      {.title = gbk("　 T"), .price = "1", .link = "L ", .id = "1"},
      {.title = "U", .price = "2", .link = "M  ", .id = "2"},
  };
  // The leading blanks go; the final CR LF is not a blank, so the link keeps its own.
  EXPECT_EQ(listFileText(rows), "T||1||1||L \r\nU||2||2||M  \r\n");
}

TEST_F(ListFileTest, EveryExportedRowWithALinkComesBackOnImport) {
  const std::vector<ItemListRow> rows{
      {.title = "T", .price = "12.50", .link = "L", .id = "123"},
      {.title = "", .price = "1", .link = "L2", .id = "5"},  // an empty title is a row
      {.title = "a||b", .price = "1\r\n2", .link = "x|", .id = "7\n"},
      {.title = "end|", .price = "|3", .link = "L4", .id = "8"},
      // the trail byte of this character is "|": not a separator
      {.title = gbk("諀"), .price = "4", .link = "L5", .id = "9"},
  };
  const fs::path file = folder_ / "list.txt";
  ASSERT_TRUE(writeListFile(file, rows));
  const auto read = readListFile(file);
  ASSERT_TRUE(read);
  // "a||b" reads "a b": the separator inside becomes one blank. CR and LF each become a blank, so
  // "1\r\n2" reads "1  2". A "|" ending a field becomes a blank, since it would join the separator
  // after it. The "|" that starts "|3" comes back.
  const std::vector<ItemListRow> expected{
      rows[0],
      rows[1],
      {.title = "a b", .price = "1  2", .link = "x ", .id = "7 "},
      {.title = "end ", .price = "|3", .link = "L4", .id = "8"},
      rows[4],
  };
  EXPECT_EQ(*read, expected);
}

TEST_F(ListFileTest, ImportKeepsLinesOfExactlyFourPieces) {
  struct Case {
    const char* line;
    bool isRow;
    ItemListRow row;
  } cases[] = {
      {"T||123||12.50||L", true, {.title = "T", .price = "12.50", .link = "L", .id = "123"}},
      {"||123||12.50||L", true, {.title = "", .price = "12.50", .link = "L", .id = "123"}},
      {"T||123||||L", true, {.title = "T", .price = "", .link = "L", .id = "123"}},
      {"T||123||12.50||L||", true, {.title = "T", .price = "12.50", .link = "L", .id = "123"}},
      {"T||123||12.50||", false, {}},  // an empty link is the dropped last piece
      {"T||123||12.50||L||x", false, {}},
      {"T||123||12.50", false, {}},
      {"", false, {}},
  };
  // A trailing "||" leaves an empty fifth piece that is dropped, so the line still has four. An
  // empty link leaves only three pieces, and five real pieces are too many.
  for (const Case& c : cases) {
    const auto row = listFileRow(c.line);
    ASSERT_EQ(row.has_value(), c.isRow) << c.line;
    if (row) {
      EXPECT_EQ(*row, c.row) << c.line;
    }
  }
}

TEST_F(ListFileTest, ImportReadsLineByLineWhateverTheBytes) {
  // A single line of 300000 bytes is read whole.
  const std::string longTitle(300000, 'x');
  const fs::path file = writeBytes("mixed.txt",
                                   "A||1||2||L1\r\n"
                                   "\xff\xfe\x80||2||3||L2\n"          // not GBK text: still a row
                                   "five||pieces||on||this||line\r\n"  // skipped
                                   "a\rb||3||4||L3\r\n" +  // a lone CR stays in the line
                                       longTitle +
                                       "||4||5||L4");  // no line end at the end
  const auto rows = readListFile(file);
  ASSERT_TRUE(rows);
  // Four of the five lines are rows, and the five-piece line is skipped. LF alone ends a line, and
  // a CR goes only when it stands before that LF.
  ASSERT_EQ(rows->size(), 4u);
  EXPECT_EQ((*rows)[0], (ItemListRow{.title = "A", .price = "2", .link = "L1", .id = "1"}));
  EXPECT_EQ((*rows)[1].title, "\xff\xfe\x80");
  EXPECT_EQ((*rows)[2].title, "a\rb");
  EXPECT_EQ((*rows)[3].title, longTitle);
  EXPECT_EQ((*rows)[3].link, "L4");
}

TEST_F(ListFileTest, ImportOfAFileThatCannotBeOpenedGivesNothing) {
  // A file that cannot be opened gives no result at all. A file that opens but holds no row gives
  // an empty list, so callers can tell the two apart.
  EXPECT_FALSE(readListFile(folder_ / "missing.txt"));
  const auto none = readListFile(writeBytes("junk.txt", "no rows here\r\n"));
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

TEST_F(ListFileTest, TellsWhatAFileThatIsNoListIs) {
  struct Case {
    const char* what;
    std::string bytes;
    ListFileKind kind;
    size_t rows;
  } cases[] = {
      {"empty", "", ListFileKind::empty, 0},
      {"workbook", std::string("PK\x03\x04\x14\0", 6) + "T||1||2||L\r\n", ListFileKind::notAList,
       0},
      {"old workbook", "\xD0\xCF\x11\xE0T||1||2||L\r\n", ListFileKind::notAList, 0},
      {"PDF", "%PDF-1.4\nT||1||2||L\n", ListFileKind::notAList, 0},
      {"NUL byte", std::string("T||1||2||L\r\n\0", 13), ListFileKind::notAList, 0},
      {"no row", "a,b,c\r\nx||y\r\n", ListFileKind::notAList, 0},
      {"one row among others", "a,b,c\r\nT||1||2||L\r\n", ListFileKind::list, 1},
  };
  // A workbook or PDF start, or any NUL byte, makes the text notAList even with a valid row after
  // it. Text with no four-piece line is notAList too, while one row among other lines is enough
  // for a list.
  for (const Case& c : cases) {
    const ListFileContents contents = listFileContents(c.bytes);
    EXPECT_EQ(contents.kind, c.kind) << c.what;
    EXPECT_EQ(contents.rows.size(), c.rows) << c.what;
  }
  // A missing path and a folder both come back unreadable.
  EXPECT_EQ(loadListFile(folder_ / "missing.txt").kind, ListFileKind::unreadable);
  EXPECT_EQ(loadListFile(folder_).kind, ListFileKind::unreadable);
}

TEST_F(ListFileTest, ReadsUtf8WithOrWithoutMarkAndEverythingElseAsGbk) {
  // Rows always come out in GBK, so every expected title is given as gbk(...) whatever bytes the
  // file held.
  const std::string utf8Line = "红色 连衣裙||11||9.90||http://item/11\r\n";
  const ItemListRow expected{
      .title = gbk("红色 连衣裙"), .price = "9.90", .link = "http://item/11", .id = "11"};
  struct Case {
    const char* what;
    std::string bytes;
    std::string title;
  } cases[] = {
      {"GBK", gbk(utf8Line), expected.title},
      {"UTF-8", utf8Line, expected.title},
      {"UTF-8 with mark", "\xEF\xBB\xBF" + utf8Line, expected.title},
      {"ASCII with mark",
       "\xEF\xBB\xBF"
       "Cup||11||9.90||http://item/11\r\n",
       "Cup"},
      // A UTF-8 character in a note line, but GBK text after it: all of it is GBK.
      {"GBK after UTF-8", "\xC3\xA9 note\r\n" + gbk("你好||11||1||L\r\n"), gbk("你好")},
      // A surrogate coded in three bytes is no valid UTF-8.
      {"encoded surrogate", "\xED\xA0\x80||11||9.90||http://item/11\r\n", "\xED\xA0\x80"},
  };
  // A text valid as UTF-8 throughout is converted, and its mark dropped. One invalid UTF-8
  // sequence anywhere makes the whole text GBK, so the surrogate's bytes pass through unchanged.
  for (const Case& c : cases) {
    const ListFileContents contents = listFileContents(c.bytes);
    ASSERT_EQ(contents.kind, ListFileKind::list) << c.what;
    EXPECT_EQ(contents.rows.front().title, c.title) << c.what;
    EXPECT_EQ(contents.rows.front().id, "11") << c.what;
  }
}

// A run reads its list row by row from the disk; it must find the rows a
// whole read finds, in any encoding and any line ending, asked in any order.
TEST_F(ListFileTest, RowByRowReadingFindsTheRowsOfAWholeRead) {
  const std::string utf8Line = "红色 连衣裙||11||9.90||http://item/11\r\n";
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"GBK among other lines", "a,b,c\r\n" + gbk(utf8Line) + "x||y\r\nT||2||1||L\r\n"},
      {"LF only, last line open", "T||1||2||L\nU||3||4||M"},
      {"CR inside a line", "T\rX||1||2||L\r\r\nU||3||4||M\r\n"},
      {"a trail byte that is |", gbk("諀||9||4||L5\r\n諀||10||4||L6\r\n")},
      {"UTF-8", utf8Line + "Cup||12||1||L\r\n"},
      {"UTF-8 with mark", "\xEF\xBB\xBF" + utf8Line + utf8Line},
      {"GBK after UTF-8", "\xC3\xA9 note\r\n" + gbk("你好||11||1||L\r\n")},
      {"empty", ""},
      {"NUL byte", std::string("T||1||2||L\r\n\0", 13)},
      {"PDF", "%PDF-1.4\nT||1||2||L\n"},
      {"broken workbook", std::string("PK\x03\x04\x14\0", 6) + "T||1||2||L\r\n"},
  };
  for (const Case& c : cases) {
    const fs::path file = writeBytes("rows.txt", c.bytes);
    ListFileRows rows;
    ASSERT_TRUE(rows.open(file)) << c.what;
    // The whole read of the same bytes is the reference for the count and each row, including the
    // cases with no row.
    const std::vector<ItemListRow> whole = listFileContents(c.bytes).rows;
    ASSERT_EQ(rows.size(), whole.size()) << c.what;
    // Counts down from the last row, so rows are asked in reverse rather than in file order. The
    // test index-- > 0 stops after index 0 without wrapping the unsigned count.
    for (size_t index = whole.size(); index-- > 0;) {
      EXPECT_EQ(rows.row(index), whole[index]) << c.what << " row " << index;
    }
  }

  const std::vector<ItemListRow> exported{
      {.title = gbk("杯子"), .price = "1", .link = "L", .id = "7"},
      {.title = "T", .price = "2", .link = "M", .id = "8"},
  };
  ASSERT_TRUE(writeListSpreadsheet(folder_ / "rows.xlsx", exported));
  ListFileRows workbook;
  ASSERT_TRUE(workbook.open(folder_ / "rows.xlsx"));
  // The same workbook read whole, the reference for ListFileRows on .xlsx files.
  const std::vector<ItemListRow> wholeWorkbook = readListFile(folder_ / "rows.xlsx").value();
  ASSERT_EQ(workbook.size(), exported.size());
  EXPECT_EQ(workbook.row(1), wholeWorkbook[1]);

  ListFileRows missing;
  // open fails both for a missing path and for a folder.
  EXPECT_FALSE(missing.open(folder_ / "missing.txt"));
  EXPECT_FALSE(missing.open(folder_));
}

TEST_F(ListFileTest, ReportsProgressOverLongFiles) {
  std::string text;
  // 100000 lines, so the text is long enough for more than one progress report.
  for (int line = 0; line < 100000; ++line) {
    text += "T||" + std::to_string(line) + "||1.00||http://item/" + std::to_string(line) + "\r\n";
  }
  std::vector<size_t> reported;
  // The callback gets the bytes done and the text's full size. done never goes back and never
  // passes the size.
  const ListFileContents contents = listFileContents(text, [&](size_t done, size_t total) {
    EXPECT_EQ(total, text.size());
    reported.push_back(done);
  });
  EXPECT_EQ(contents.rows.size(), 100000u);
  ASSERT_GE(reported.size(), 2u);
  EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
  EXPECT_LE(reported.back(), text.size());
}

}  // namespace
}  // namespace shopmover
