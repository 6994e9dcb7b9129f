#include <gtest/gtest.h>

#include <optional>

#include "collect/item/contentRules.h"
#include "collect/options/uniformStock.h"
#include "platform/codePage.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

struct TextCase {
  std::string input;
  std::string expected;
};

TEST(CleanTitle, ReplacesMarkupAndPlaceholderCharactersInOrder) {
  const TextCase cases[] = {
      {"A&amp;B*C|D", "A B C D"},
      {"&amp;amp;", " "},
      {"V1.0?", "V1 0 "},
      {"&apos;x&apos;", "'x'"},
      {"<b>|*|", " b    "},
      {"a,\"b\"", "a,\"b\""},
      {gbk("连衣裙 2024"), gbk("连衣裙 2024")},
      // 81 7C is one character whose second byte is "|": it stays whole.
      {"\x81\x7c|", "\x81\x7c "},
  };
  for (const TextCase& c : cases) EXPECT_EQ(cleanTitle(c.input), c.expected) << c.input;
}

TEST(CleanDescription, LeavesEveryQuoteDoubledAndNoAsciiComma) {
  const TextCase cases[] = {
      {"a=&quot;x&quot;, b", gbk("a=\"\"x\"\"， b")},
      {"<img src=\"http://a/b.jpg\">", "<img src=\"\"http://a/b.jpg\"\">"},
      {"&lt;p&gt;&amp;nbsp;|*|", "<p> |*|"},
      {"&amp;ldquo;x&amp;rdquo;&amp;hellip;", gbk("“x”…")},
      {"x\r\ny\nz\r", "xy\nz\r"},
      {"&amp;lt;", "&amp;lt;"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(cleanDescription(c.input), c.expected) << c.input;
}

TEST(ApplyReplacementsOutsideTags, ChangesTheWordsAndNeverATag) {
  struct Case {
    const char* name;
    std::string from;
    std::string to;
    std::string description;
    std::string expected;
  };
  const Case cases[] = {
      {"number in a picture address, escaped tags as the reply has them", "12345678", gbk("微信"),
       "&lt;img src=&quot;http://img.test/12345678/a.jpg&quot;&gt;QQ 12345678",
       "&lt;img src=&quot;http://img.test/12345678/a.jpg&quot;&gt;QQ " + gbk("微信")},
      {"word of the picture host", "taobao", "tb",
       "taobao&lt;IMG src=&quot;http://img.taobao.com/a.jpg&quot;&gt;taobao",
       "tb&lt;IMG src=&quot;http://img.taobao.com/a.jpg&quot;&gt;tb"},
      {"alt and href", gbk("电话"), gbk("联系"),
       gbk("&lt;a href=&quot;/电话&quot;&gt;&lt;img alt=&quot;电话&quot;&gt;电话&lt;/a&gt;"),
       gbk("&lt;a href=&quot;/电话&quot;&gt;&lt;img alt=&quot;电话&quot;&gt;联系&lt;/a&gt;")},
      {"plain tags", "QQ", "WX", "<p class=\"QQ\">QQ</p>QQ", "<p class=\"QQ\">WX</p>WX"},
      {"a match never spans a tag", "QQ123", "x", "QQ&lt;b&gt;123 <i>QQ</i>123",
       "QQ&lt;b&gt;123 <i>QQ</i>123"},
      {"an opening without a closing is text", "QQ", "WX", "QQ &lt;b QQ < QQ", "WX &lt;b WX < WX"},
      {"a closing before any opening is text", "QQ", "WX", "QQ&gt; QQ> <b>QQ", "WX&gt; WX> <b>WX"},
      {"what a row puts in is not a tag", "QQ", "<QQ>", "QQ<b>QQ</b>", "<QQ><b><QQ></b>"},
      // 81 7C is one character whose trail byte is "|".
      {"matching per character", "|", "I", "\x81\x7c|<a title=\"|\">", "\x81\x7cI<a title=\"|\">"},
      {"no tags", "a", "b", "banana", "bbnbnb"},
  };
  for (const Case& c : cases) {
    Settings settings;
    settings.replaceFrom = {c.from, "", ""};
    settings.replaceTo = {c.to, "", ""};
    EXPECT_EQ(applyReplacementsOutsideTags(c.description, runOptionsOf(settings)), c.expected)
        << c.name;
  }
}

TEST(ApplyReplacementsOutsideTags, KeepsTheRowsInOrder) {
  Settings settings;
  settings.replaceFrom = {"a", "b", "c"};
  settings.replaceTo = {"b", "c", "d"};
  EXPECT_EQ(applyReplacementsOutsideTags("a<a b c>b", runOptionsOf(settings)), "d<a b c>d");
  EXPECT_EQ(applyReplacements("a<a b c>b", runOptionsOf(settings)), "d<d d d>d");
}

TEST(ApplyReplacementsOutsideTags, HandlesALongDescriptionAndALongFromText) {
  const std::string from(1000, 'Q');
  const std::string tag = "&lt;img src=&quot;http://img.test/" + from + ".jpg&quot;&gt;";
  std::string description;
  std::string expected;
  while (description.size() < 200 * 1024) {
    description += tag + from + "QQQ" + gbk("文字");
    expected += tag + "x" + "QQQ" + gbk("文字");
  }
  Settings settings;
  settings.replaceFrom = {from, "", ""};
  settings.replaceTo = {"x", "", ""};
  EXPECT_EQ(applyReplacementsOutsideTags(description, runOptionsOf(settings)), expected);
}

TEST(AdjustedPrice, ScalesByThePercentInShortestForm) {
  struct Case {
    std::string price;
    std::string percent;
    std::string expected;
  } const cases[] = {
      {"35.50", "120", "42.6"},
      {"35.50", "100", "35.5"},
      {"10", "33.3", "3.33"},
      {"99.00", "100", "99"},
      {"abc", "120", "0"},
      {"10", "", "0"},
      {"1", "33.333333333333333", "0.33"},
  };
  for (const Case& c : cases) {
    Settings settings;
    settings.adjustPrice = true;
    settings.pricePercent = c.percent;
    settings.priceDecimals = "2";
    EXPECT_EQ(adjustedPrice(c.price, runOptionsOf(settings)), c.expected)
        << c.price << " x " << c.percent;
  }
}

TEST(AdjustedPrice, RoundsHalfAwayFromZeroToTheDecimalsKept) {
  struct Case {
    std::string price;
    std::string percent;
    std::string decimals;
    std::string expected;
  } const cases[] = {
      {"19.99", "120", "0", "24"},
      {"19.99", "120", "1", "24"},
      {"19.99", "120", "2", "23.99"},
      // The decimal text "1.005" rounds up, though its double lies below it.
      {"1.005", "100", "2", "1.01"},
      {"2.675", "100", "2", "2.68"},
      {"0.125", "100", "2", "0.13"},
      {"0.5", "100", "0", "1"},
      {"9.995", "100", "2", "10"},
      {"99.96", "100", "1", "100"},
      {"35.50", "120", "2", "42.6"},
      {"35.83", "120", "1", "43"},
      {"12", "150", "2", "18"},
      // A positive price never becomes 0.
      {"0.01", "50", "0", "0.01"},
      {"0.01", "50", "2", "0.01"},
      {"0.004", "100", "2", "0.01"},
      {"0.00001", "100", "2", "0.01"},
      {"0", "120", "2", "0"},
      {"abc", "120", "2", "0"},
      {"-1.005", "100", "2", "-1.01"},
      {"-0.001", "100", "2", "0"},
      // Blanks around the decimals; a text that names no decimals keeps two.
      {"19.99", "120", " 1 ", "24"},
      {"19.99", "120", "abc", "23.99"},
      {"1e20", "100", "2", "1e+20"},
  };
  for (const Case& c : cases) {
    Settings settings;
    settings.adjustPrice = true;
    settings.pricePercent = c.percent;
    settings.priceDecimals = c.decimals;
    EXPECT_EQ(adjustedPrice(c.price, runOptionsOf(settings)), c.expected)
        << c.price << " x " << c.percent << " to " << c.decimals;
  }
}

TEST(AdjustedPrice, LeavesThePriceTextAloneWhenOff) {
  Settings settings;
  settings.pricePercent = "120";
  for (const std::string decimals : {"0", "2", "abc"}) {
    settings.priceDecimals = decimals;
    EXPECT_EQ(adjustedPrice("99.00", runOptionsOf(settings)), "99.00");
    EXPECT_EQ(adjustedPrice("23.988", runOptionsOf(settings)), "23.988");
  }
}

TEST(UniformStock, OnlyWholeNumbersUpToTheMostAreFigures) {
  struct Case {
    std::string typed;
    std::optional<long long> figure;
  } const cases[] = {
      {"0", 0},
      {"5", 5},
      {"007", 7},
      {"999999", 999999},
      {"0000999999", 999999},
      {"", std::nullopt},
      {" 5", std::nullopt},
      {"5 ", std::nullopt},
      {"5.0", std::nullopt},
      {"1e3", std::nullopt},
      {"99999999", std::nullopt},
      {"1000000", std::nullopt},
      {"-0", std::nullopt},
      {"-5", std::nullopt},
      {"+5", std::nullopt},
      {"xyz", std::nullopt},
      {gbk("50件"), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(uniformStockOf(c.typed), c.figure) << gbkToUtf8(c.typed);
  }
}

TEST(StockFor, UsesTheUniformFigureWithoutLeadingZeros) {
  Settings settings;
  settings.stockCount = "050";
  EXPECT_EQ(stockFor("7", runOptionsOf(settings)), "7");
  EXPECT_EQ(itemQuantityFor("76", 3, runOptionsOf(settings)), "76");
  settings.uniformStock = true;
  EXPECT_EQ(stockFor("7", runOptionsOf(settings)), "50");
  EXPECT_EQ(itemQuantityFor("76", 3, runOptionsOf(settings)), "150");
  EXPECT_EQ(itemQuantityFor("76", 0, runOptionsOf(settings)), "50");
  settings.stockCount = "999999";
  EXPECT_EQ(itemQuantityFor("1", 40, runOptionsOf(settings)), "39999960");
  settings.stockCount = "xyz";
  EXPECT_EQ(stockFor("7", runOptionsOf(settings)), "7");
  EXPECT_EQ(itemQuantityFor("76", 3, runOptionsOf(settings)), "76");
}

TEST(FreightPayerCode, DependsOnTheLayout) {
  struct Case {
    std::string value;
    std::string layout4;
    std::string layout5;
  } const cases[] = {
      {"seller", "2", "1"}, {"buyer", "1", "2"}, {"", "0", "0"}, {"Seller", "Seller", "Seller"}};
  for (const Case& c : cases) {
    EXPECT_EQ(freightPayerCode(c.value, PackageFormat::assistant4), c.layout4) << c.value;
    EXPECT_EQ(freightPayerCode(c.value, PackageFormat::assistant5), c.layout5) << c.value;
  }
}

TEST(CodeMappings, ApproveStatusAndWarranty) {
  EXPECT_EQ(approveStatusCode(""), "100");
  EXPECT_EQ(approveStatusCode("onsale"), "200");
  EXPECT_EQ(approveStatusCode("instock"), "instock");
  EXPECT_EQ(warrantyCode("true"), "1");
  EXPECT_EQ(warrantyCode("TRUE"), "0");
  EXPECT_EQ(warrantyCode("false"), "0");
  EXPECT_EQ(warrantyCode(""), "0");
}

TEST(CloseProps, AppendsUnlessTheLastSemicolonLeadsTheText) {
  const TextCase cases[] = {
      {"", ";"}, {"a", "a;"}, {"a;", "a;;"}, {"a;b", "a;b;"}, {";", ";"}, {";a", ";a"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(closeProps(c.input), c.expected) << c.input;
}

TEST(CloseAlias, AlwaysAppends) {
  EXPECT_EQ(closeAlias(""), ";");
  EXPECT_EQ(closeAlias("1:2:red;"), "1:2:red;;");
}

}  // namespace
}  // namespace shopmover
