#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

#include "sources/listSpreadsheet.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

namespace fs = std::filesystem;

// One member of the workbook (a zip archive), read through unzip.
std::string zipMember(const fs::path& archive, const std::string& member) {
  const std::string command = "unzip -p '" + archive.string() + "' '" + member + "'";
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    std::array<char, 4096> buffer;
    while (size_t got = fread(buffer.data(), 1, buffer.size(), pipe))
      text.append(buffer.data(), got);
    pclose(pipe);
  }
  return text;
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
  const fs::path file = fs::temp_directory_path() / "listSpreadsheetTest" / kListSpreadsheetName;
  fs::create_directories(file.parent_path());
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
