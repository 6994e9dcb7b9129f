/*
 * Checks the byte-to-text encoders: hex output in both letter cases, reading one hex digit back,
 * and which bytes percent encoding passes through unchanged.
 */
#include "text/hexText.h"

#include <gtest/gtest.h>

namespace shopmover {
namespace {

TEST(HexText, WritesEachByteAsTwoDigitsHighHalfFirst) {
  // The explicit length keeps the leading zero byte, which a plain C string literal would end on.
  const std::string_view bytes("\x00\x0f\xa5\xff", 4);
  EXPECT_EQ(hexText(bytes, HexLetters::lower), "000fa5ff");
  EXPECT_EQ(hexText(bytes, HexLetters::upper), "000FA5FF");
  EXPECT_EQ(hexText("", HexLetters::upper), "");
}

TEST(HexText, ReadsDigitsOfEitherCaseAndNothingElse) {
  struct Case {
    char c;
    int value;
  };
  // '/' and ':' are the ASCII neighbours just below '0' and just above '9', so they probe the
  // digit range edges; a byte above 0x7f must also read as -1.
  for (const Case& c : {Case{'0', 0}, Case{'9', 9}, Case{'a', 10}, Case{'F', 15}, Case{'g', -1},
                        Case{'/', -1}, Case{':', -1}, Case{'\xc4', -1}}) {
    EXPECT_EQ(hexDigitValue(c.c), c.value) << c.c;
  }
}

TEST(PercentEncode, KeepsOnlyTheUnreservedBytes) {
  struct Case {
    std::string_view bytes;
    std::string_view encoded;
  };
  const Case cases[] = {
      {"AZaz09-_.~", "AZaz09-_.~"},
      {"2026-12-16 20:40:48", "2026-12-16%2020%3A40%3A48"},
      {"a&b=c+d/e", "a%26b%3Dc%2Bd%2Fe"},
      {"\xc4\xe3", "%C4%E3"},
      {std::string_view("\x00", 1), "%00"},
  };
  for (const Case& c : cases) EXPECT_EQ(percentEncode(c.bytes), c.encoded) << c.bytes;
}

}  // namespace
}  // namespace shopmover
