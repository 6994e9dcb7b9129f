/*
 * Checks the strict test reader against hand-written texts: GBK CSV and UTF-16LE tab text it must
 * read into records, texts it must refuse with an exact reason, the bytes utf16LeFileBytes writes,
 * and the field limit, which counts characters rather than bytes. Each table test runs every case
 * and tags a failure with the case's name, so one broken case does not hide the others.
 */
#include <gtest/gtest.h>

#include "tests/support/strictCsv.h"

namespace shopmover {
namespace {

using Records = std::vector<std::vector<std::string>>;
using namespace std::string_literals;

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
    // The refusal is checked first, so a text that is refused shows its reason rather than only a
    // mismatch of empty records.
    EXPECT_EQ(reading.refusal, "") << c.name;
    EXPECT_EQ(reading.records, c.records) << c.name;
  }
}

// A refusal from the reader carries its line, counted from 1. The end of data inside quotes and an
// undecodable byte carry no line, and the byte is counted from 0.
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
    // A refused reading keeps none of the records read before the refusal.
    EXPECT_TRUE(reading.records.empty()) << c.name;
  }
}

// Most of these texts are built with utf16LeFileBytes, so the writer is tested here too. The
// surrogate case gives its bytes directly: D83D then DE00 make 0x10000 + (0x3D << 10) + 0x200 =
// 0x1F600, a four-byte UTF-8 sequence.
TEST(StrictCsvTest, ReadsUtf16TabTextAsTheStandardReaderDoes) {
  struct Case {
    const char* name;
    std::string bytes;
    Records records;
  };
  const Case cases[] = {
      {"LF line ends", utf16LeFileBytes("a\tb\nc\td\n"), {{"a", "b"}, {"c", "d"}}},
      {"Chinese, empty fields and commas",
       utf16LeFileBytes("宝贝\t\ta,b\n"),
       {{"宝贝", "", "a,b"}}},
      {"TAB, quotes and line ends inside quotes",
       utf16LeFileBytes("\"a\tb\"\t\"say \"\"hi\"\"\"\t\"1\r\n2\"\n"),
       {{"a\tb", "say \"hi\"", "1\r\n2"}}},
      {"a pair of surrogates", "\xFF\xFE\x3D\xD8\x00\xDE"s, {{"\xF0\x9F\x98\x80"}}},
      {"nothing behind the mark", "\xFF\xFE", {}},
  };
  for (const Case& c : cases) {
    const CsvReading reading = readUtf16TabText(c.bytes);
    EXPECT_EQ(reading.refusal, "") << c.name;
    EXPECT_EQ(reading.records, c.records) << c.name;
  }
}

TEST(StrictCsvTest, RefusesUtf16TextTheStandardReaderRefuses) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string refusal;
  };
  // The odd-byte case holds five bytes, so the unit at byte 4 has no second byte. In the
  // lone-high-surrogate case, the unit at byte 4 is followed by "b", which is not a low surrogate.
  const Case cases[] = {
      {"no byte-order mark", "a\0\t\0"s, "no UTF-16LE byte-order mark"},
      {"the big-endian mark", "\xFE\xFF\0a"s, "no UTF-16LE byte-order mark"},
      {"an odd byte at the end",
       "\xFF\xFE"
       "a\0b"s,
       "truncated data at byte 4"},
      {"a lone high surrogate",
       "\xFF\xFE"
       "a\0\x3D\xD8"
       "b\0"s,
       "illegal UTF-16 surrogate at byte 4"},
      {"a lone low surrogate", "\xFF\xFE\x00\xDE"s, "illegal UTF-16 surrogate at byte 2"},
      {"text after a closing quote", utf16LeFileBytes("\"a\"b\tc"),
       "line 1: '\t' expected after '\"'"},
      {"the end inside quotes", utf16LeFileBytes("a\t\"b\n"), "unexpected end of data"},
  };
  for (const Case& c : cases) {
    const CsvReading reading = readUtf16TabText(c.bytes);
    EXPECT_EQ(reading.refusal, c.refusal) << c.name;
    EXPECT_TRUE(reading.records.empty()) << c.name;
  }
  // With a limit of 2, the third character of "abc" is the one that overflows.
  EXPECT_EQ(readUtf16TabText(utf16LeFileBytes("abc"), 2).refusal,
            "line 1: field larger than field limit (2)");
}

TEST(StrictCsvTest, WritesUtf16LeFileBytes) {
  EXPECT_EQ(utf16LeFileBytes("a\t店\n\xF0\x9F\x98\x80"),
            "\xFF\xFE"
            "a\0\t\0\x97\x5E\n\0\x3D\xD8\x00\xDE"s);
  // C3 A9 is a two-byte sequence. Its lead byte keeps its low five bits, 3, and 3 << 6 | 0x29
  // gives U+00E9, which is written low byte first.
  EXPECT_EQ(utf16LeFileBytes("\xC3\xA9"), "\xFF\xFE\xE9\x00"s);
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
