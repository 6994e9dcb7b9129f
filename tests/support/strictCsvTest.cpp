#include <gtest/gtest.h>

#include "tests/support/strictCsv.h"

namespace shopmover {
namespace {

using Records = std::vector<std::vector<std::string>>;

TEST(StrictCsvTest, ReadsRecordsAsTheStandardReaderDoes) {
  struct Case {
    const char* name;
    std::string text;
    Records records;
  };
  // D7 5C and DD 7C are GBK characters whose trail bytes are "\" and "|".
  const Case cases[] = {
      {"CR LF line ends", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
      {"LF, CR and no line end at the end", "a\nb\rc", {{"a"}, {"b"}, {"c"}}},
      {"empty fields", ",\r\n,,x\r\na,", {{"", ""}, {"", "", "x"}, {"a", ""}}},
      {"an empty line is a record without fields", "a\r\n\r\nb", {{"a"}, {}, {"b"}}},
      {"quoted delimiter and doubled quotes",
       "\"a,b\",\"say \"\"hi\"\"\",\"\"",
       {{"a,b", "say \"hi\"", ""}}},
      {"line ends inside quotes are kept", "\"1\r\n2\n3\r4\",x\r\n", {{"1\r\n2\n3\r4", "x"}}},
      {"a quote inside an unquoted field is a quote", "ab\"c\"d,e", {{"ab\"c\"d", "e"}}},
      {"a closing quote before a line end", "\"a\"\rb\r\n\"c\"", {{"a"}, {"b"}, {"c"}}},
      {"GBK with ASCII trail bytes", "\xD7\x5C,\"\xDD\x7C\"\r\n", {{"\xD7\x5C", "\xDD\x7C"}}},
      {"a null byte is a character", std::string("a\0b", 3), {{std::string("a\0b", 3)}}},
      {"nothing", "", {}},
  };
  for (const Case& c : cases) {
    const CsvReading reading = readCsvText(c.text);
    EXPECT_EQ(reading.refusal, "") << c.name;
    EXPECT_EQ(reading.records, c.records) << c.name;
  }
}

TEST(StrictCsvTest, RefusesWhatTheStandardReaderRefuses) {
  struct Case {
    const char* name;
    std::string text;
    std::string refusal;
  };
  const Case cases[] = {
      {"text after a closing quote", "x\r\n\"a\"b,c", "line 2: ',' expected after '\"'"},
      {"a blank after a closing quote", "\"a\" ,b", "line 1: ',' expected after '\"'"},
      {"the end inside quotes", "a,\"bc\r\nd", "unexpected end of data"},
      {"a lone quote", "\"", "unexpected end of data"},
      {"0x80 alone", "a\x80", "not GBK at byte 1"},
      {"0xFF", "\xFF", "not GBK at byte 0"},
      {"a lead byte at the end", "ab\xB0", "not GBK at byte 2"},
      {"a lead byte before 0x7F", "\xB0\x7F", "not GBK at byte 0"},
      {"a lead byte before a comma", "\xB0,", "not GBK at byte 0"},
      {"the user-defined area", "\xAA\xA1", "not GBK at byte 0"},
      {"a cell without a character", "a,\xA7\xC2", "not GBK at byte 2"},
  };
  for (const Case& c : cases) {
    const CsvReading reading = readCsvText(c.text);
    EXPECT_EQ(reading.refusal, c.refusal) << c.name;
    EXPECT_TRUE(reading.records.empty()) << c.name;
  }
}

TEST(StrictCsvTest, AFieldHoldsAtMost131072Characters) {
  std::string chinese;
  for (int i = 0; i < 131072; ++i) chinese += "\xD6\xD0";  // "中"
  EXPECT_EQ(readCsvText(chinese).records, Records{{chinese}});
  EXPECT_EQ(readCsvText("\"" + chinese + "x\"").refusal,
            "line 1: field larger than field limit (131072)");
}

}  // namespace
}  // namespace shopmover
