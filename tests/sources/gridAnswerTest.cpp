// Reading the answers of a store's grid address, from small fixtures written
// in the shapes the marketplace serves: JSONP or plain HTML, quotes escaped.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "sources/gridAnswer.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

// One dl.item cell as the grid writes it (quotes not yet escaped).
std::string cell(const std::string& dataId, const std::string& linkQuery, const std::string& title,
                 const std::string& price) {
  return "<dl class=\"item \" data-id=\"" + dataId + "\">\n<dt class=\"photo\"><a href=\"" +
         "//item.test/item.htm?" + linkQuery + "\" target=\"_blank\"><img></a></dt>\n" +
         "<dd class=\"detail\">\n<a class=\"item-name J_TGoldData\" href=\"//item.test/item.htm?" +
         linkQuery + "\" target=\"_blank\">" + title + "</a>\n" +
         "<div class=\"cprice-area\"><span class=\"symbol\">&yen;</span><span class=\"c-price\">" +
         price + " </span></div>\n" + gbk("<div class=\"sale-area\">已售：") +
         "<span class=\"sale-num\">3</span></div>\n</dd>\n</dl>\n";
}

std::string grid(const std::string& cells) {
  return "<div class=\"J_TItems\">\n<div class=\"item4line1\">\n" + cells + "</div>\n</div>\n";
}

std::string pager(const std::string& count, const std::string& next) {
  return "<p class=\"ui-page-s\"><b class=\"ui-page-s-len\">" + count + "</b>" + next + "</p>\n";
}

// Backslashes and quotes escaped, line ends written as "\n": what the answer holds.
std::string escaped(const std::string& markup) {
  std::string text = replaceAll(markup, "\\", "\\\\");
  text = replaceAll(text, "\"", "\\\"");
  return replaceAll(text, "\n", "\\n");
}

std::string jsonp(const std::string& markup) { return "jsonp12(\"" + escaped(markup) + "\");"; }

ItemListRow row(const std::string& title, const std::string& price, const std::string& id) {
  return {.title = title, .price = price, .link = "https://item.test/item.htm?id=" + id, .id = id};
}

GridPage read(const std::string& answer) {
  return readGridPage(gridMarkupOf(answer), "https://item.test");
}

const std::string kTwoCells =
    cell("11", "id=11", "Cup", "9.90") + cell("12", "id=12", "Mug", "3.00");
const std::vector<ItemListRow> kTwoRows{row("Cup", "9.90", "11"), row("Mug", "3.00", "12")};

TEST(GridAnswer, ReadsTheRowsOfEachAnswerForm) {
  const std::string markup = pager("1/3", "") + grid(kTwoCells);
  struct Case {
    const char* form;
    std::string answer;
  };
  const Case cases[] = {
      {"JSONP", jsonp(markup)},
      {"JSONP, blanks around, no semicolon", "\r\n  jsonp3 (\"" + escaped(markup) + "\")\n"},
      {"plain HTML with escaped quotes", escaped(markup)},
      {"plain HTML", markup},
  };
  for (const Case& c : cases) {
    const GridPage page = read(c.answer);
    EXPECT_EQ(page.rows, kTwoRows) << c.form;
    EXPECT_EQ(page.lastPage, 3) << c.form;
  }
}

TEST(GridAnswer, AnswerCutAnywhereInACellLeavesThatCellOut) {
  // The third cell's id is longer than the others, so a cut inside it would
  // show as a wrong id.
  const std::string answer = jsonp(grid(kTwoCells + cell("1300", "id=1300", "Bowl", "1.00")));
  const size_t cellStart = answer.find("<dl", answer.find("id=12"));
  const size_t cellEnd = answer.find("</dl>", cellStart) + 5;
  std::vector<ItemListRow> whole = kTwoRows;
  whole.push_back(row("Bowl", "1.00", "1300"));
  for (size_t length = cellStart; length <= answer.size(); ++length) {
    EXPECT_EQ(read(answer.substr(0, length)).rows, length < cellEnd ? kTwoRows : whole) << length;
  }
}

TEST(GridAnswer, BadCellsAreLeftOutAndTheRestRead) {
  struct Case {
    const char* fault;
    std::string cells;
    std::vector<ItemListRow> expected;
  };
  const Case cases[] = {
      {"data-id not a number: the link's id",
       cell("abc", "spm=a1z10&scid=5&id=21&rn=1", "Pot", "2.00"),
       {row("Pot", "2.00", "21")}},
      {"data-id empty, link id after &amp;",
       cell("", "spm=1&amp;id=22", "Pan", "4.00"),
       {row("Pan", "4.00", "22")}},
      {"no id at all", cell("x1", "spm=1&scid=5", "Lid", "1.00"), {}},
      {"no price",
       replaceAll(cell("31", "id=31", "Jar", ""), "c-price", "o-price"),
       {row("Jar", "", "31")}},
      {"a dl of another class", replaceAll(kTwoCells, "class=\"item \"", "class=\"shop\""), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(read(jsonp(grid(c.cells))).rows, c.expected) << c.fault;
}

TEST(GridAnswer, TitlesAreDecodedOnceWhateverTheirForm) {
  struct Case {
    const char* form;
    std::string titleInAnswer;  // as it stands in the escaped answer
    std::string title;
  };
  const Case cases[] = {
      {"escaped quotes", gbk("他说\\\"好\\\""), gbk("他说\"好\"")},
      {"character references", "H&amp;M &#20013;&#x6587; &amp;amp;", gbk("H&M 中文 &amp;")},
      {"script escapes", "\\u4e2d\\u6587 \\x41 \\/ \\\\", gbk("中文 A / \\")},
      {"a surrogate pair and a lone half", "\\ud83d\\ude00 \\ud83d", "? ?"},
      {"escapes not whole stay as written", "\\u4e2 \\xZ", "\\u4e2 \\xZ"},
      // The trail byte of this character is a backslash: "n" after it is no escape.
      {"double-byte character before n", gbk("誠nice"), gbk("誠nice")},
      {"inner tags and blanks", "\\n  <span class=\\\"h\\\">Red</span> Cup \\n", "Red Cup"},
  };
  for (const Case& c : cases) {
    const std::string answer =
        "jsonp1(\"<div class=\\\"J_TItems\\\"><dl class=\\\"item\\\" "
        "data-id=\\\"5\\\"><a class=\\\"item-name\\\" href=\\\"x\\\">" +
        c.titleInAnswer + "</a></dl></div>\")";
    const std::vector<ItemListRow> rows = read(answer).rows;
    ASSERT_EQ(rows.size(), 1u) << c.form;
    EXPECT_EQ(rows[0].title, c.title) << c.form;
  }
}

TEST(GridAnswer, PagerAndEmptyResultAreRead) {
  const std::string nextTo =
      "<a class=\"ui-page-s-next\" href=\"//shop.test/search.htm?"
      "search=y&amp;pageNo=";
  struct Case {
    const char* shape;
    std::string markup;
    int lastPage;
    int nextPage;
    bool itemNotFound;
  };
  const Case cases[] = {
      {"count and next link", pager("1/80", nextTo + "2#anchor\">&gt;</a>"), 80, 2, false},
      {"count 1/0", pager("1/0", ""), 0, 0, false},
      {"count without a slash", pager("80", ""), 0, 0, false},
      {"count and next page that are no numbers", pager("1/nan", nextTo + "nan\">&gt;</a>"), 0, 0,
       false},
      {"count past any page", pager("1/1e300", ""), INT_MAX, 0, false},
      {"next link only", "<p class=\"ui-page-s\">" + nextTo + "7\">&gt;</a></p>", 0, 7, false},
      {"next link to no page", "<a class=\"ui-page-s-next\" href=\"javascript:;\">&gt;</a>", 0, 0,
       false},
      {"last page: the next arrow is no link", "<b class=\"ui-page-s-next\">&gt;</b>", 0, 0, false},
      {"nothing found",
       gbk("<div class=\"J_TItems\"><p class=\"item-not-found\">没找到符合条件的商品</p></div>"), 0,
       0, true},
  };
  for (const Case& c : cases) {
    const GridPage page = read(jsonp(c.markup));
    EXPECT_EQ(page.lastPage, c.lastPage) << c.shape;
    EXPECT_EQ(page.nextPage, c.nextPage) << c.shape;
    EXPECT_EQ(page.itemNotFound, c.itemNotFound) << c.shape;
    EXPECT_TRUE(page.rows.empty()) << c.shape;
  }
}

TEST(GridAnswer, AnswersWithoutAGridYieldNothing) {
  const std::string storePage =
      "<html><body><input id=\"J_ShopAsynSearchURL\" type=\"hidden\" "
      "value=\"/i/asynSearch.htm?mid=w-1-0&wid=1&path=/search.htm\" />" +
      kTwoCells + "</body></html>";
  for (const std::string& answer :
       {std::string("jsonp4()"), std::string("jsonp4(\"\")"),
        std::string("jsonp4({\"ret\":[\"FAIL_SYS\"]})"), std::string(""), storePage}) {
    const GridPage page = read(answer);
    EXPECT_TRUE(page.rows.empty()) << answer;
    EXPECT_EQ(page.lastPage, 0) << answer;
    EXPECT_EQ(page.nextPage, 0) << answer;
  }
}

}  // namespace
}  // namespace shopmover
