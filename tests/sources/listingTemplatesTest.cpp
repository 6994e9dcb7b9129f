#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/atomicFile.h"
#include "sources/listingTemplates.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

std::string fixture(const std::string& name) {
  std::string bytes;
  EXPECT_TRUE(readWholeFile(std::string(SHOPMOVER_TEST_DATA) + "/" + name, bytes)) << name;
  return bytes;
}

ItemListRow row(const char* titleUtf8, const char* price, const char* id) {
  return {.title = gbk(titleUtf8),
          .price = price,
          .link = std::string("http://item.test:81/item.htm?id=") + id,
          .id = id};
}

TEST(ListingTemplatesTest, ReadsEachTemplateFromItsFixturePage) {
  struct Case {
    const char* page;
    std::vector<ItemListRow> expected;
  } cases[] = {
      // "&rn=1" and an upper-case "ID=" give ids; a bare "id=456" gives none, and
      // its price still takes its place, so 789 gets the third price.
      {"ordinary.htm", {row("Red Shoes", "12.50", "123"), row("红色 连衣裙", "199.00", "789")}},
      // CLASS="item-name" matches; the second item has no price left.
      {"shop.htm", {row("保温杯", "9.90", "11"), row("Mug", "", "12")}},
      // The third price has no item and is dropped.
      {"shopStreet.htm", {row("Red cup", "9.90", "77"), row("小碗", "3.00", "78")}},
      // An id without "&" after it is skipped; prices pair by position.
      {"newTmall.htm", {row("天猫 外套", "299.00", "55"), row("Coat", "88.00", "57")}},
      // The grid ends at "到第"; without it the page yields nothing.
      {"withoutPager.htm", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(listingPageRows(fixture(c.page), "item.test:81"), c.expected) << c.page;
  }
}

TEST(ListingTemplatesTest, TitlesOfEveryTemplateHaveTheirReferencesDecoded) {
  struct Case {
    const char* name;
    std::string grid;
    std::string title;
  };
  const Case cases[] = {
      {"ordinary",
       "<a target=\"_blank\" href=\"http://x/item.htm?id=1&rn=1\" class=\"permalink\" "
       "style=\"\">\n" +
           gbk("【包邮】H&amp;M同款") + "\n  </a>",
       gbk("【包邮】H&M同款")},
      {"shop",
       "<a class=\"item-name\" href=\"x.htm?id=1\" target=\"_blank\">" +
           gbk("情侣款&apos;经典&apos;") + "</a>",
       gbk("情侣款'经典'")},
      {"shop street",
       "<a title=\"&lt;B&gt; &quot;C&quot;&nbsp;&amp;amp;\"  href=\"x.htm?id=1\" "
       "target=\"_blank\">",
       "<B> \"C\" &amp;"},
      {"new Tmall",
       "<a class=\"item-name\" x=\"1\" href=\"x.htm?id=1&a=1\" target=\"_blank\">"
       "&#20013;&#x6587; &#x1F600; &amp &#xZZ;</a>",
       gbk("中文 ? &amp &#xZZ;")},
  };
  for (const Case& c : cases) {
    const std::vector<ItemListRow> rows =
        listingPageRows(gbk("排序") + c.grid + gbk("到第"), "item.test");
    ASSERT_EQ(rows.size(), 1u) << c.name;
    EXPECT_EQ(rows[0].title, c.title) << c.name;
  }
}

TEST(ListingTemplatesTest, NarrowsToTheTextBetweenSortAndPager) {
  const std::string sort = gbk("排序");
  const std::string pager = gbk("到第");
  struct Case {
    std::string page;
    std::string expected;
  } cases[] = {
      {"a" + sort + "grid" + pager + "b" + pager, "grid"},
      {"grid" + pager, "grid"},  // no sort marker: from the start
      {"a" + sort + "grid", ""},
      {pager + sort + "grid", ""},  // the pager before the sort marker does not count
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(itemGridOf(c.page), c.expected) << c.page;
}

TEST(ListingTemplatesTest, TextWithoutItemsYieldsNoRows) {
  EXPECT_TRUE(listingPageRows(gbk("排序<p>nothing here</p>到第"), "item.test").empty());
}

// Anchors that open the "店铺街" pattern but never close it leave the grid to
// the next template that matches.
TEST(ListingTemplatesTest, UnclosedAnchorsOfOneTemplateLeaveThePageToTheNext) {
  std::string grid = gbk("排序");
  for (int i = 0; i < 2000; ++i) grid += "<a title=\"t\" href=\"i.htm?id=1\" target=\"_blank\">";
  grid += "<a class=\"item-name\" x=\"1\" href=\"i.htm?id=5&a=1\" target=\"_blank\">Cup</a>";
  grid += gbk("到第");
  const std::vector<ItemListRow> rows = listingPageRows(grid, "item.test");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].id, "5");
  EXPECT_EQ(rows[0].title, "Cup");
}

}  // namespace
}  // namespace shopmover
