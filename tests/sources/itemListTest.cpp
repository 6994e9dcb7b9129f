/*
 * Checks ItemList, the list the crawls fill. append returns the new total, row(i) is empty past
 * the end, and removeRows deletes by position rather than by title, ignoring repeats and positions
 * that are not there. dropRepeatedIds filters a fresh batch against the rows already listed and
 * against itself, keeps the first of each id, and returns how many it dropped.
 */
#include <gtest/gtest.h>

#include "sources/ItemList.h"

namespace shopmover {
namespace {

// A row with only a title and an id. Rows compare by all four fields, so price and link stay equal
// here.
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
  // Of Cup 1, Bowl 2 and cup 3, indices 0 and 2 go. The repeated 2 and the absent 7 change
  // nothing.
  EXPECT_EQ(list.rows(), (std::vector{titled("Bowl", "2")}));
}

TEST(ItemListTest, AppendReturnsTheRowCountAndRowsReadByIndex) {
  ItemList list;
  EXPECT_EQ(list.append({titled("A", "1")}), 1u);
  EXPECT_EQ(list.append({titled("B", "2"), titled("C", "3")}), 3u);
  // An empty append adds nothing and still returns the total, 3.
  EXPECT_EQ(list.append({}), 3u);
  EXPECT_EQ(list.row(1), titled("B", "2"));
  // Index 3 is one past the last of the three rows.
  EXPECT_FALSE(list.row(3));
  list.clear();
  EXPECT_EQ(list.size(), 0u);
  list.replaceAll({titled("D", "4")});
  EXPECT_EQ(list.rows(), (std::vector{titled("D", "4")}));
}

TEST(ItemListTest, DropRepeatedIdsKeepsTheFirstOfEachIdInOrder) {
  const std::vector<ItemListRow> listed{titled("A", "1"), titled("B", "2")};
  std::vector<ItemListRow> rows{titled("b", "2"), titled("C", "3"), titled("D", "4"),
                                titled("c", "3"), titled("", ""),   titled("E", "5"),
                                titled("", "")};
  // Of the seven rows: b 2 goes as already listed, c 3 as a repeat of C 3, and the second empty id
  // as a repeat of the first. That is 3 dropped, with four rows kept in order.
  EXPECT_EQ(dropRepeatedIds(rows, listed), 3u);
  EXPECT_EQ(rows,
            (std::vector{titled("C", "3"), titled("D", "4"), titled("", ""), titled("E", "5")}));
  std::vector<ItemListRow> none;
  // An empty batch drops nothing.
  EXPECT_EQ(dropRepeatedIds(none, listed), 0u);
}

}  // namespace
}  // namespace shopmover
