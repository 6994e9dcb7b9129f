#include <gtest/gtest.h>

#include "sources/ItemList.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

ItemListRow titled(const char* title, const char* id) {
  return {.title = title, .price = "", .link = "", .id = id};
}

TEST(ItemListTest, DeletesExactlyTheSelectedRowsEvenWhenTitlesRepeat) {
  ItemList list;
  list.append({titled("Cup", "1"), titled("Bowl", "2"), titled("cup", "3"), titled("Cup", "4")});
  list.removeRows({3});  // the lower "Cup" only
  EXPECT_EQ(list.rows(),
            (std::vector{titled("Cup", "1"), titled("Bowl", "2"), titled("cup", "3")}));

  list.removeRows({2, 0, 2, 7});  // any order; repeats and rows that are not there ignored
  EXPECT_EQ(list.rows(), (std::vector{titled("Bowl", "2")}));
}

TEST(ItemListTest, AppendReturnsTheRowCountAndRowsReadByIndex) {
  ItemList list;
  EXPECT_EQ(list.append({titled("A", "1")}).rowCount, 1u);
  EXPECT_EQ(list.append({titled("B", "2"), titled("C", "3")}).rowCount, 3u);
  EXPECT_EQ(list.append({}).rowCount, 3u);
  EXPECT_EQ(list.row(1), titled("B", "2"));
  EXPECT_FALSE(list.row(3));
  list.clear();
  EXPECT_EQ(list.size(), 0u);
  list.replaceAll({titled("D", "4")});
  EXPECT_EQ(list.rows(), (std::vector{titled("D", "4")}));
}

TEST(ItemListTest, NeverListsOneItemIdTwice) {
  struct Step {
    const char* name;
    std::vector<ItemListRow> added;
    size_t skipped;
    std::vector<ItemListRow> listed;
  };
  const Step steps[] = {
      {"first rows", {titled("A", "1"), titled("B", "2")}, 0, {titled("A", "1"), titled("B", "2")}},
      {"an id listed already, whatever the title",
       {titled("A again", "1"), titled("C", "3")},
       1,
       {titled("A", "1"), titled("B", "2"), titled("C", "3")}},
      {"an id met earlier in the same add, blanks aside",
       {titled("D", "4"), titled("D twice", " 4 "), titled("D thrice", "4")},
       2,
       {titled("A", "1"), titled("B", "2"), titled("C", "3"), titled("D", "4")}},
      {"rows without an id name no item",
       {titled("E", ""), titled("F", " ")},
       0,
       {titled("A", "1"), titled("B", "2"), titled("C", "3"), titled("D", "4"), titled("E", ""),
        titled("F", " ")}},
  };
  ItemList list;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const RowsAdded added = list.append(step.added);
    EXPECT_EQ(added.duplicatesSkipped, step.skipped);
    EXPECT_EQ(added.rowCount, step.listed.size());
    EXPECT_EQ(list.rows(), step.listed);
  }
}

TEST(ItemListTest, ARemovedOrClearedItemCanBeListedAgain) {
  ItemList list;
  list.append({titled("A", "1"), titled("B", "2")});
  list.removeRows({0});
  EXPECT_EQ(list.append({titled("A", "1"), titled("B", "2")}).duplicatesSkipped, 1u);
  EXPECT_EQ(list.rows(), (std::vector{titled("B", "2"), titled("A", "1")}));
  list.clear();
  EXPECT_EQ(list.append({titled("B", "2")}).duplicatesSkipped, 0u);
}

TEST(ItemListTest, ReplacingTheRowsKeepsEachItemsFirstRow) {
  ItemList list;
  list.append({titled("Old", "1")});
  const RowsAdded added = list.replaceAll({titled("A", "1"), titled("B", "2"), titled("A2", "1")});
  EXPECT_EQ(added.duplicatesSkipped, 1u);
  EXPECT_EQ(added.rowCount, 2u);
  EXPECT_EQ(list.rows(), (std::vector{titled("A", "1"), titled("B", "2")}));
}

TEST(ItemListTest, DuplicatesSkippedMessage) {
  EXPECT_EQ(duplicatesSkippedMessage(3), gbk("  跳过重复宝贝：3 个\r\n"));
}

}  // namespace
}  // namespace shopmover
