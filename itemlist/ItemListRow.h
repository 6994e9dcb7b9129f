#pragma once
// One row of the item list: the work queue of a collection run.

#include <string>

namespace shopmover {

// All four texts are GBK, kept exactly as read from the page or the list file,
// except a title read from a page, whose character references are decoded.
struct ItemListRow {
  std::string title;
  std::string price;
  std::string link;
  std::string id;  // the numeric item id, as text

  bool operator==(const ItemListRow&) const = default;
};

}  // namespace shopmover
