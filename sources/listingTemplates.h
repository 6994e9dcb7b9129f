#pragma once
// Reading the items off one store or category listing page. The page is
// narrowed to its item grid and recognised as one of four page templates by
// trying their item expressions in a fixed order. The compiled expressions
// are shared and immutable; every function is thread-safe.

#include <string_view>
#include <vector>

#include "itemlist/ItemListRow.h"

namespace shopmover {

// The item grid of a page: the text after the first "排序" (the whole page
// when there is none) and before the first "到第" after it (empty when there
// is none). The view points into `pageText`.
std::string_view itemGridOf(std::string_view pageText);

// The rows of a listing page, in page order: the title as matched with its
// character references decoded, the price as matched, the link built from
// `itemHost` and the id, items without an id left out. A page
// no template matches, or on which an expression gives up, yields no rows.
std::vector<ItemListRow> listingPageRows(std::string_view pageText, std::string_view itemHost);

}  // namespace shopmover
