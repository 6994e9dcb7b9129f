/*
 * Tests the regular expression matcher that works on GBK bytes: the worker's picture, background
 * and Chinese-character patterns, pattern syntax, case folding beyond ASCII, negated classes, the
 * three flags, refused patterns, out-of-range indexes, runaway backtracking, copies and
 * replacement references. Expected texts are written in UTF-8 and turned into GBK before
 * comparing. Results are read through execute, which returns the match count, then through 1-based
 * match and sub-match indexes; a later execute or create replaces them.
 */
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "text/RegexMatcher.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

// The worker's three patterns, exactly as it passes them.
const char* const kPicturePattern = "<IMG .*?\"http://(.*?)\".*?>";
// The address must sit between doubled double quotes, so a value in single double quotes is not
// taken.
const char* const kBackgroundPattern = "background=\"\"http://(.*?)\"\"";
const char* const kChinesePattern = "([\\u4e00-\\u9fa5])";

// "譢" is D7 5C and "輡" is DD 7C in GBK: their trail bytes are "\" and "|".

// Sub-match 1 of every match, as the worker reads them.
std::vector<std::string> firstGroups(RegexMatcher& matcher, const std::string& text) {
  // Matches and groups are numbered from 1, and execute's count must equal matchCount.
  std::vector<std::string> groups;
  const int count = matcher.execute(text);
  EXPECT_EQ(count, matcher.matchCount());
  for (int i = 1; i <= count; ++i) groups.push_back(matcher.subMatch(i, 1));
  return groups;
}

std::vector<std::string> matchTexts(RegexMatcher& matcher, const std::string& text) {
  std::vector<std::string> texts;
  const int count = matcher.execute(text);
  for (int i = 1; i <= count; ++i) texts.push_back(matcher.matchText(i));
  return texts;
}

// Matcher results are GBK bytes, so UTF-8 expectations are converted the same way before
// comparing.
std::vector<std::string> gbkAll(const std::vector<std::string>& utf8) {
  std::vector<std::string> out;
  for (const std::string& text : utf8) out.push_back(gbk(text));
  return out;
}

// A pattern, a text and what its matches give, all in UTF-8.
struct PatternCase {
  const char* name;
  const char* pattern;
  std::string text;
  std::vector<std::string> expected;
};

// Each case's pattern, with the default flags, matches the expected texts.
void expectMatchTexts(std::span<const PatternCase> cases) {
  for (const PatternCase& c : cases) {
    SCOPED_TRACE(c.name);
    RegexMatcher matcher;
    // The pattern is converted too, so literal Chinese text in it is GBK, like the subject.
    ASSERT_TRUE(matcher.create(gbk(c.pattern)));
    EXPECT_EQ(matchTexts(matcher, gbk(c.text)), gbkAll(c.expected));
  }
}

// The lazy ".*?" may run past a tag's ">" into the next tag, as in the no-address case, but never
// over a line feed, so a tag broken by a line feed yields nothing.
TEST(RegexMatcherTest, WorkerPatternsGiveTheScriptingEngineResults) {
  const PatternCase cases[] = {
      {"doubled-quote tag",
       kPicturePattern,
       "<IMG src=\"\"http://host/x.jpg\"\" width=1>",
       {"host/x.jpg"}},
      {"lower-case tag", kPicturePattern, "<img src=\"\"http://a/1.jpg\"\">", {"a/1.jpg"}},
      {"every tag of a line",
       kPicturePattern,
       "<IMG src=\"\"http://a/1.jpg\"\"><p>x</p><IMG alt=\"\"\"\" src=\"\"http://a/2.gif\"\">",
       {"a/1.jpg", "a/2.gif"}},
      {"a tag without address reaches into the next",
       kPicturePattern,
       "<img src=\"\"/s.gif\"\"><img src=\"\"http://a/3.jpg\"\">",
       {"a/3.jpg"}},
      {"a tag broken by a line feed is skipped",
       kPicturePattern,
       "<IMG src=\"\"http://a/1.jpg\"\"\nwidth=1><IMG src=\"\"http://a/2.jpg\"\">",
       {"a/2.jpg"}},
      {"https is not taken", kPicturePattern, "<IMG src=\"\"https://a/1.jpg\"\">", {}},
      {"Chinese address",
       kPicturePattern,
       "<IMG src=\"\"http://a/图片/譢輡.jpg\"\">",
       {"a/图片/譢輡.jpg"}},
      {"no tag", kPicturePattern, "<p>没有图片</p>", {}},
      {"background",
       kBackgroundPattern,
       "<td background=\"\"http://a/bg.jpg\"\" width=1>",
       {"a/bg.jpg"}},
      {"background in capitals keeps its case",
       kBackgroundPattern,
       "<TD BACKGROUND=\"\"HTTP://A/BG.JPG\"\">",
       {"A/BG.JPG"}},
      {"two backgrounds",
       kBackgroundPattern,
       "background=\"\"http://a/1.jpg\"\" x background=\"\"http://a/2.jpg\"\"",
       {"a/1.jpg", "a/2.jpg"}},
      {"background with single quotes", kBackgroundPattern, "background=\"http://a/1.jpg\"", {}},
      {"each Chinese character", kChinesePattern, "http://a/图片x.jpg", {"图", "片"}},
      {"range ends", kChinesePattern, "一龥", {"一", "龥"}},
      {"outside the range", kChinesePattern, "〇，Ａ１abc", {}},
      {"characters with backslash and bar trail bytes", kChinesePattern, "a譢|輡\\", {"譢", "輡"}},
  };
  for (const PatternCase& c : cases) {
    SCOPED_TRACE(c.name);
    RegexMatcher matcher;
    // The worker patterns are pure ASCII and are passed unconverted, as the worker does.
    ASSERT_TRUE(matcher.create(c.pattern));
    EXPECT_EQ(firstGroups(matcher, gbk(c.text)), gbkAll(c.expected));
  }
}

// matchText is the whole match, here starting at the first tag because the lazy prefix reached
// into the second.
TEST(RegexMatcherTest, MatchTextCoversTheWholeMatch) {
  RegexMatcher matcher;
  ASSERT_TRUE(matcher.create(kPicturePattern));
  const std::string text = "<img src=\"\"/s.gif\"\"><img src=\"\"http://a/3.jpg\"\"> tail";
  ASSERT_EQ(matcher.execute(text), 1);
  EXPECT_EQ(matcher.matchText(1), "<img src=\"\"/s.gif\"\"><img src=\"\"http://a/3.jpg\"\">");
  EXPECT_EQ(matcher.subMatchCount(), 1);
}

// Default flags ignore case, let "^" and "$" match at every line and find every match. After an
// empty match the search steps one character on: "x*" on "ab" matches empty at offsets 0, 1 and 2,
// and "\d*" on "1a" gives "1", then empty at 1 and at 2.
TEST(RegexMatcherTest, ReadsPatternsTheWayTheScriptingEngineDoes) {
  const PatternCase cases[] = {
      {"\\u escape, case ignored", "\\u0041", "xAa", {"A", "a"}},
      {"escaped backslash before u", "\\\\u0041", "\\u0041 A", {"\\u0041"}},
      {"\\u without four digits is u", "\\u12", "u12", {"u12"}},
      {"\\x escape", "\\x41", "bA", {"A"}},
      {"\\d is ASCII only", "\\d+", "１２3", {"3"}},
      {"\\d in a class", "[\\d]", "a1", {"1"}},
      {"\\w is ASCII only", "\\w+", "ab中c_", {"ab", "c_"}},
      {"\\s leaves the full-width blank", "\\s", "a　b c", {" "}},
      {"\\b at a Chinese neighbour", "\\bab\\b", "ab中ab x ab_", {"ab", "ab"}},
      {"unknown escapes are the letter", "\\e\\h\\Q", "ehq", {"ehq"}},
      {"backslash never matches a trail byte", "\\\\", "a譢\\", {"\\"}},
      {"bar never matches a trail byte", "\\|", "輡|", {"|"}},
      {"Chinese text matches by character", "譢", "輡譢譢", {"譢", "譢"}},
      {"bracket in a class", "[[]", "a[", {"["}},
      {"empty class matches nothing", "a[]", "a", {}},
      {"negated empty class matches anything", "a[^]", "a\nb", {"a\n"}},
      {"dot stops at a line feed", "a.c", "a\nc a-c", {"a-c"}},
      {"lazy group stays on its line", "<(.*?)>", "<a\nb> <c>", {"<c>"}},
      {"anchors at every line", "^\\w", "ab\ncd", {"a", "c"}},
      {"end anchors at every line", "\\w$", "ab\r\ncd", {"b", "d"}},
      {"empty matches step one character on", "x*", "ab", {"", "", ""}},
      {"empty match after a match", "\\d*", "1a", {"1", "", ""}},
  };
  expectMatchTexts(cases);
}

// Letters outside ASCII fold case too, including in ranges, while full-width letters stay apart
// from ASCII ones and Chinese text has no case.
TEST(RegexMatcherTest, IgnoresCaseOfLettersBeyondAscii) {
  const PatternCase cases[] = {
      {"Greek", "ΑΒΓ", "αβγ ΑΒΓ αβΓ", {"αβγ", "ΑΒΓ", "αβΓ"}},
      {"Cyrillic", "привет", "ПРИВЕТ Привет", {"ПРИВЕТ", "Привет"}},
      {"full-width Latin", "ａｂｃ", "ＡＢＣ ａｂｃ", {"ＡＢＣ", "ａｂｃ"}},
      {"accented Latin named by \\u", "caf\\u00C9", "café", {"café"}},
      {"a range of capitals takes small letters", "[Ａ-Ｚ]+", "xａｂy", {"ａｂ"}},
      {"a range of small letters takes capitals", "[а-я]+", "ДОМ", {"ДОМ"}},
      {"full-width letters are not ASCII letters", "ａ", "aA", {}},
      {"Chinese text is matched as it is", "图片", "图片x图", {"图片"}},
  };
  expectMatchTexts(cases);
  RegexMatcher caseKept;
  // The second argument false keeps case, so only the capital omega of the two matches.
  ASSERT_TRUE(caseKept.create(gbk("Ω"), false));
  EXPECT_EQ(caseKept.execute(gbk("ω Ω")), 1);
}

// Negated classes inside brackets take each double-byte character whole, never half of one.
TEST(RegexMatcherTest, NegatedClassesInASetTakeChineseCharacters) {
  const PatternCase cases[] = {
      {"\\W: not a word character", "[\\W]+", "ab中文_1", {"中文"}},
      {"\\S: not white space", "[\\S]+", "中 文　x", {"中", "文　x"}},
      {"\\D: not a digit", "[\\D]+", "1二3１", {"二", "１"}},
      {"beside other members", "[\\W\\d]+", "a中1b", {"中1"}},
      {"Chinese beside a class", "价格[：:](\\d+)", "价格：12 价格:3", {"价格：12", "价格:3"}},
  };
  expectMatchTexts(cases);
}

TEST(RegexMatcherTest, HonoursTheFlags) {
  struct Case {
    const char* name;
    const char* pattern;
    // The order matches create's parameters: ignoreCase, multiline, global.
    bool ignoreCase, multiline, global;
    const char* text;
    int count;
  } cases[] = {
      {"case kept", "a", false, true, true, "aA", 1},
      {"case ignored", "a", true, true, true, "aA", 2},
      {"first match only", "a", true, true, false, "aaa", 1},
      {"single line start", "^b", true, false, true, "a\nb", 0},
      {"single line end", "a$", true, false, true, "a\na", 1},
      {"multi-line start", "^b", true, true, true, "a\nb", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.create(c.pattern, c.ignoreCase, c.multiline, c.global));
    EXPECT_EQ(matcher.execute(c.text), c.count);
  }
}

// A refused pattern wipes the previous pattern and matches, so every reader gives 0 or empty text,
// and replace gives empty text rather than the input.
TEST(RegexMatcherTest, RefusedPatternsLeaveAnObjectThatMatchesNothing) {
  for (const char* pattern : {"(", ")", "[a", "a{2,1}", "*a", "\\"}) {
    SCOPED_TRACE(pattern);
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.create("a"));
    ASSERT_EQ(matcher.execute("a"), 1);
    EXPECT_FALSE(matcher.create(pattern));
    EXPECT_EQ(matcher.pattern(), "");
    EXPECT_EQ(matcher.matchCount(), 0);
    EXPECT_EQ(matcher.execute("a(b)[c]\\"), 0);
    EXPECT_EQ(matcher.matchText(1), "");
    EXPECT_EQ(matcher.subMatch(1, 1), "");
    EXPECT_EQ(matcher.subMatchCount(), 0);
    EXPECT_EQ(matcher.replace("abc", "x"), "");
  }
  // A matcher never given a pattern behaves as a refused one.
  RegexMatcher unused;
  EXPECT_EQ(unused.execute("abc"), 0);
  EXPECT_EQ(unused.pattern(), "");
}

// Match index runs 1 to matchCount and group index 1 to subMatchCount; 0, negative or larger
// values read as empty, as does a group that took no part.
TEST(RegexMatcherTest, IndexesOutOfRangeReadAsEmptyText) {
  RegexMatcher matcher;
  ASSERT_TRUE(matcher.create("(a)(x)?"));
  ASSERT_EQ(matcher.execute("a a"), 2);
  EXPECT_EQ(matcher.subMatchCount(), 2);
  EXPECT_EQ(matcher.subMatch(2, 1), "a");
  EXPECT_EQ(matcher.subMatch(2, 2), "");  // the group took no part
  for (auto [i, j] : {std::pair{0, 1}, {3, 1}, {-1, 1}, {1, 0}, {1, 3}, {1, -5}}) {
    EXPECT_EQ(matcher.subMatch(i, j), "") << i << "," << j;
  }
  EXPECT_EQ(matcher.matchText(0), "");
  EXPECT_EQ(matcher.matchText(3), "");
}

// The nested quantifiers make backtracking explode on 40 "x" with no "y"; the matcher must report
// no match, and replace returns empty text, not the input.
TEST(RegexMatcherTest, RunawayMatchCountsAsNoMatch) {
  RegexMatcher matcher;
  ASSERT_TRUE(matcher.create("(x+x+)+y"));
  EXPECT_EQ(matcher.execute(std::string(40, 'x')), 0);
  EXPECT_EQ(matcher.matchCount(), 0);
  EXPECT_EQ(matcher.replace(std::string(40, 'x'), "z"), "");
}

TEST(RegexMatcherTest, KeepsMatchesUntilTheNextExecuteOrCreate) {
  RegexMatcher matcher;
  ASSERT_TRUE(matcher.create("b(\\d)"));
  EXPECT_EQ(matcher.pattern(), "b(\\d)");
  ASSERT_EQ(matcher.execute("b1 b2"), 2);

  // The copy holds its own results, so executing the original afterwards leaves the copy's matches
  // and pattern intact.
  const RegexMatcher copy = matcher;
  EXPECT_EQ(matcher.execute("none"), 0);
  EXPECT_EQ(copy.matchCount(), 2);
  EXPECT_EQ(copy.subMatch(2, 1), "2");
  EXPECT_EQ(copy.pattern(), "b(\\d)");

  ASSERT_EQ(matcher.execute("b3"), 1);
  // create alone, without execute, already clears the old matches.
  ASSERT_TRUE(matcher.create("c"));
  EXPECT_EQ(matcher.matchCount(), 0);
  EXPECT_EQ(matcher.subMatch(1, 1), "");
}

// $n and $nn name groups, $& the match, $$ a dollar, $` and $' the text before and after. With one
// group, "$10" falls back to group 1 then "0", and "$01" is group 1, giving "a0a"; references to
// absent groups and "$0" stay literal.
TEST(RegexMatcherTest, ReplaceFillsInReferences) {
  struct Case {
    const char* name;
    const char* pattern;
    bool global;
    std::string text, replacement, expected;  // UTF-8
  } cases[] = {
      {"groups, match, dollar", "(\\w+)@(\\w+)", true, "me@host.", "$2 at $1 [$&] $$",
       "host at me [me@host] $."},
      {"before and after", "b", true, "abc", "<$`|$'>", "a<a|c>c"},
      {"references to no group stay", "(a)", true, "a", "$2$0$x$", "$2$0$x$"},
      {"two digits when the group exists", "(a)", true, "a", "$10$01", "a0a"},
      {"GBK around the matches is kept", "b", true, "譢b輡b", "[$&]", "譢[b]輡[b]"},
      {"first match only", "b", false, "bbb", "x", "xbb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.create(c.pattern, true, true, c.global));
    EXPECT_EQ(matcher.replace(gbk(c.text), gbk(c.replacement)), gbk(c.expected));
  }
}

}  // namespace
}  // namespace shopmover
