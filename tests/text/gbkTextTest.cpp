#include "text/gbkText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include "platform/codePage.h"

namespace shopmover {
namespace {

// "譢" is D7 5C and "輡" is DD 7C in GBK: their trail bytes are "\" and "|".
const std::string kBackslashTrail = "\xD7\x5C";
const std::string kBarTrail = "\xDD\x7C";

TEST(GbkTextTest, ConvertsBetweenGbkAndUtf8) {
  EXPECT_EQ(gbk("店铺"), "\xB5\xEA\xC6\xCC");
  EXPECT_EQ(gbkToUtf8(gbk("宝贝名称 abc")), "宝贝名称 abc");
  // A lone lead byte at the end and a character GBK cannot hold become
  // replacement characters instead of failing.
  EXPECT_EQ(gbkToUtf8("a\xB5"), "a\xEF\xBF\xBD");
  EXPECT_EQ(utf8ToGbk("x\xF0\x9F\x98\x80y"), "x?y");
}

TEST(GbkTextTest, ConvertsGbkToUtf16LittleEndian) {
  using namespace std::string_literals;
  // 店 U+5E97, 铺 U+94FA, € U+20AC (0x80 in code page 936).
  EXPECT_EQ(gbkToUtf16Le(gbk("店铺") + "a\t\x80"),
            "\x97\x5E\xFA\x94"
            "a\0\t\0\xAC\x20"s);
  // A lone lead byte at the end becomes the replacement character U+FFFD.
  EXPECT_EQ(gbkToUtf16Le("a\xB5"), "a\0\xFD\xFF"s);
  EXPECT_EQ(gbkToUtf16Le(""), "");
}

TEST(GbkTextTest, EveryGbkCharacterRoundTripsThroughUtf8) {
  size_t mapped = 0;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      const std::string pair = {char(lead), char(trail)};
      const std::string utf8 = gbkToUtf8(pair);
      if (utf8 == "\xEF\xBF\xBD") continue;  // a code point of the page with no character
      ++mapped;
      EXPECT_EQ(utf8ToGbk(utf8), pair) << std::hex << lead << " " << trail;
    }
  }
  EXPECT_GT(mapped, 21000u);  // GBK holds 21,886 characters
  EXPECT_EQ(gbkToUtf8("\x80"), "\xE2\x82\xAC");
  // Malformed UTF-8: each stray byte becomes one "?", overlong forms too.
  EXPECT_EQ(utf8ToGbk("a\xC0\xAF" "b\xFF\xE4\xB8"), "a??b???");
}

// The converter copies ASCII runs a word at a time and takes runs of
// three-byte characters apart from the rest: every run length on either side
// of those boundaries converts piece by piece.
TEST(GbkTextTest, Utf8RunsOfEveryLengthConvertAsTheirPieces) {
  const std::string pieces[] = {"中", "，", "é", "\xFF", "\xE4\xB8", "\xEE\x80\x80"};
  for (const std::string& piece : pieces) {
    for (size_t before = 0; before <= 17; ++before) {
      const std::string ascii(before, 'a');
      const std::string utf8 = ascii + piece + piece + ascii + piece;
      const std::string one = utf8ToGbk(piece);
      EXPECT_EQ(utf8ToGbk(utf8), ascii + one + one + ascii + one) << piece << " " << before;
    }
  }
}

TEST(GbkTextTest, FindsOnlyAtCharacterBoundaries) {
  struct Case {
    std::string text, needle;
    size_t from;
    size_t expected;
  } cases[] = {
      {"a" + kBackslashTrail + "\\", "\\", 0, 3},  // the trail byte 5C is skipped
      {kBarTrail + "|x", "|", 0, 2},
      {kBarTrail, "|", 0, npos},
      {"abcabc", "bc", 2, 4},
      {"abc", "", 1, 1},
      {"abc", "x", 5, npos},
      {gbk("中文中文"), gbk("文"), 4, 6},
      {"\xB5", "\xB5", 0, 0},  // a dangling lead byte is one unit
      // A lead byte before a byte no pair ends in stands alone, as the code
      // page converter reads it: the "<" and "&" after it are found.
      {"\xCD<", "<", 0, 1},
      {"\xE5&&gt;", "&", 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(findText(c.text, c.needle, c.from), c.expected) << c.needle;
  }
}

TEST(GbkTextTest, IgnoresAsciiCaseButNeverFoldsTrailBytes) {
  EXPECT_EQ(findTextIgnoreCase("xxHREF=", "href="), 2u);
  // B0 41 is one character whose trail byte is "A": "a" must not match it.
  const std::string trailLetter = "\xB0\x41";
  EXPECT_EQ(findTextIgnoreCase(trailLetter + "a", "A"), 2u);
  EXPECT_EQ(findTextIgnoreCase(trailLetter, "\xB0\x61"), npos);
  // A needle that starts with a two-byte character: found on a boundary only,
  // its letters still folded; the second "\xB0" of the text is a trail byte.
  EXPECT_EQ(findTextIgnoreCase("x\x81\xB0\xB0\x41Hrefx", "\xB0\x41href", 1), 3u);
  EXPECT_EQ(findTextIgnoreCase("\x81\xB0\x41h", "\xB0\x41H"), npos);
  EXPECT_TRUE(equalsIgnoreCase("ItemID", "itemid"));
  EXPECT_FALSE(equalsIgnoreCase("ab", "abc"));
  EXPECT_EQ(toUpperAscii(trailLetter + "b"), trailLetter + "B");
  EXPECT_EQ(toLowerAscii("\xB0\x41Q"), "\xB0\x41q");
}

TEST(GbkTextTest, FindsTheLastOccurrence) {
  EXPECT_EQ(findLastText("a/b/c", "/"), 3u);
  EXPECT_EQ(findLastText("aaa", "aa"), 1u);
  EXPECT_EQ(findLastText(kBackslashTrail + "x", "\\"), npos);
  EXPECT_EQ(textAfterLast("http://a/b/c.jpg", "/"), "c.jpg");
  EXPECT_EQ(textAfterLast("abc", "/"), "");
  EXPECT_EQ(textAfterLast(gbk("图") + kBackslashTrail + "x", "\\"), "");
}

TEST(GbkTextTest, ReplacesLeftToRightWithoutOverlap) {
  struct Case {
    std::string text, from, to, expected;
    bool ignoreCase;
  } cases[] = {
      {"aaaa", "aa", "b", "bb", false},
      {"aaa", "aa", "b", "ba", false},
      {"abc", "", "x", "abc", false},
      {"a" + kBackslashTrail + "\\", "\\", "/", "a" + kBackslashTrail + "/", false},
      {"<IMG src><img>", "<img", "<i", "<i src><i>", true},
      {"x|y" + kBarTrail, "|", "", "xy" + kBarTrail, false},
      {"aba", "a", "aa", "aabaa", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(replaceAll(c.text, c.from, c.to, c.ignoreCase), c.expected) << c.text;
  }
}

TEST(GbkTextTest, SplitsKeepingEmptyPieces) {
  using Pieces = std::vector<std::string>;
  EXPECT_EQ(splitText("a||b||", "||"), (Pieces{"a", "b", ""}));
  EXPECT_EQ(splitText("", "||"), (Pieces{""}));
  EXPECT_EQ(splitText(kBarTrail + "|x", "||"), (Pieces{kBarTrail + "|x"}));
}

TEST(GbkTextTest, TrimsBlanksAndOptionallyFullWidthBlanks) {
  const std::string full = "\xA1\xA1";
  EXPECT_EQ(trimBlanks("  a b  "), "a b");
  EXPECT_EQ(trimBlanks("   "), "");
  EXPECT_EQ(trimBlanks(full + "a" + full), full + "a" + full);
  EXPECT_EQ(trimBlanksAndFullWidth(" " + full + " a" + full + " "), "a");
  // "\xB0\xA1" ends in A1 but is one character: the trim must not split it.
  EXPECT_EQ(trimBlanksAndFullWidth("x\xB0\xA1\xA1"), "x\xB0\xA1\xA1");
  EXPECT_EQ(trimBlanks("a\t"), "a\t");
}

TEST(GbkTextTest, TrimsBlanksOfAnyKind) {
  const std::string full = "\xA1\xA1";
  EXPECT_EQ(trimBlanksOfAnyKind("\r\n\t " + full + "a\tb" + full + " \n"), "a\tb");
  EXPECT_EQ(trimBlanksOfAnyKind(full + "\t" + full), "");
  EXPECT_EQ(trimBlanksOfAnyKind("\t\r\n"), "");
}

TEST(GbkTextTest, FieldBetweenTakesFirstOccurrences) {
  struct Case {
    std::string text, left, right, expected;
  } cases[] = {
      {"a=1;b=2;", "b=", ";", "2"},
      {"a=1;b=2;", "a=", "", "1;b=2;"},
      {"a=1;b=2;", "", ";", "a=1"},
      {"a=1", "x", ";", ""},
      {"a=1", "a=", ";", ""},
      {"a=1", "", "", ""},
      {"Set-Cookie: x", "set-cookie:", "", ""},  // exact case
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fieldBetween(c.text, c.left, c.right), c.expected) << c.left << "|" << c.right;
  }
}

TEST(GbkTextTest, TextBetweenHonoursQuoteWordStartAndCase) {
  struct Case {
    std::string text, left, right;
    size_t start;
    bool caseSensitive;
    std::string expected;
  } cases[] = {
      {R"(x itemId:"123", y)", gbk("itemId:#引号"), "\",", 0, false, "123"},
      {"<TITLE>t</Title>", "<title>", "</title>", 0, false, "t"},
      {"<TITLE>t</Title>", "<title>", "</title>", 0, true, ""},
      {"a[1]a[22]", "a[", "]", 1, false, "1"},
      // the right marker is searched from the same start in the remainder
      {"xx[]ab]", "[", "]", 3, false, "]ab"},
      {"a[1]a[2]", "a[", "]", 4, false, ""},
      {"abc", "x", "c", 0, false, ""},
      {"abc", "a", "x", 0, false, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(textBetween(c.text, c.left, c.right, c.start, c.caseSensitive), c.expected)
        << c.text;
  }
}

TEST(GbkTextTest, WritesNumbersInPercent13gFormWhateverTheLocale) {
  std::setlocale(LC_ALL, "de_DE.UTF-8");  // a decimal comma, where installed
  struct Case {
    double value;
    const char* expected;
  } cases[] = {
      {0, "0"},
      {12.5, "12.5"},
      {100, "100"},
      {1.0 / 3, "0.3333333333333"},
      {123.45 * 1.1, "135.795"},
      {1e15, "1e+15"},
      {1234567890123.0, "1234567890123"},
      {-0.5, "-0.5"},
      {0.0001, "0.0001"},
      {0.00001, "1e-05"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatNumber(c.value), c.expected);
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(formatInteger(-42), "-42");
}

TEST(GbkTextTest, ReadsNumbersAsAtofDoes) {
  struct Case {
    const char* text;
    double expected;
  } cases[] = {
      {"12.5", 12.5},   {"  -3", -3},   {"+7x", 7},      {"abc", 0},   {"", 0},
      {".5", 0.5},      {"5.", 5},      {"1e2", 100},    {"1e", 1},    {"0x10", 16},
      {"\t\n42", 42},   {"-", 0},       {"1,5", 1},      {"1e-999", 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(readNumber(c.text), c.expected) << c.text;
  EXPECT_TRUE(std::isinf(readNumber("1e999")));
}

TEST(GbkTextTest, LogTimeTextHasFourForms) {
  auto at = [](int h, int m, int s) {
    std::tm t{};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = h;
    t.tm_min = m;
    t.tm_sec = s;
    return t;
  };
  EXPECT_EQ(gbkToUtf8(logTimeText(at(9, 5, 7))), "2024年3月5日9时5分7秒");
  EXPECT_EQ(gbkToUtf8(logTimeText(at(9, 5, 0))), "2024年3月5日9时5分");
  EXPECT_EQ(gbkToUtf8(logTimeText(at(9, 0, 0))), "2024年3月5日9时");
  EXPECT_EQ(gbkToUtf8(logTimeText(at(0, 0, 0))), "2024年3月5日");
  EXPECT_EQ(gbkToUtf8(logTimeText(at(0, 0, 3))), "2024年3月5日0时0分3秒");
  const std::string line = logLine("  done\r\n");
  EXPECT_EQ(line.substr(line.size() - 8), "  done\r\n");
}

}  // namespace
}  // namespace shopmover
