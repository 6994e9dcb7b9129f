#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "sources/listSpreadsheet.h"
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
  const auto u16 = [&](size_t at) {
    return size_t(static_cast<unsigned char>(zip[at])) |
           size_t(static_cast<unsigned char>(zip[at + 1])) << 8;
  };
  const auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  const size_t directoryEnd = zip.rfind("PK\x05\x06");
  if (directoryEnd == std::string::npos) return {};
  size_t entry = u32(directoryEnd + 16);
  for (size_t count = u16(directoryEnd + 10); count > 0; --count) {
    if (zip.compare(entry, 4, "PK\x01\x02") != 0) return {};
    const size_t nameLength = u16(entry + 28);
    if (zip.compare(entry + 46, nameLength, member) == 0 && nameLength == member.size()) {
      const size_t local = u32(entry + 42);
      const size_t data = local + 30 + u16(local + 26) + u16(local + 28);
      std::string text(u32(entry + 24), '\0');
      if (u16(entry + 10) == 0) return zip.substr(data, text.size());  // stored
      z_stream stream{};
      inflateInit2(&stream, -MAX_WBITS);  // deflated, without a zlib header
      stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zip.data() + data));
      stream.avail_in = uInt(u32(entry + 20));
      stream.next_out = reinterpret_cast<Bytef*>(text.data());
      stream.avail_out = uInt(text.size());
      const bool whole = inflate(&stream, Z_FINISH) == Z_STREAM_END;
      inflateEnd(&stream);
      return whole ? text : std::string();
    }
    entry += 46 + nameLength + u16(entry + 30) + u16(entry + 32);
  }
  return {};
}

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
  EXPECT_FALSE(writeListSpreadsheet("/nonexistent-folder/temp.xlsx", {}));
}

}  // namespace
}  // namespace shopmover
