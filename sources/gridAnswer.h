#pragma once
// Reading the item grid that a store or category page loads by itself from
// its grid address (see gridAddress.h). The answer is JSONP or plain HTML
// whose markup has its quotes escaped as \"; its grid is div.J_TItems holding
// rows of dl.item cells, each with the item id in data-id, the title in the
// a.item-name link and the price in .c-price. The pager shows the page count
// in b.ui-page-s-len ("1/80") and links the next page with a.ui-page-s-next;
// an empty result shows p.item-not-found. Pure functions; thread-safe. Texts
// are GBK.

#include <string>
#include <string_view>
#include <vector>

#include "itemlist/ItemListRow.h"

namespace shopmover {

// The markup of a grid answer: the argument a JSONP answer hands its callback
// or the whole plain answer, with the script escapes (\", \\, \/, \n, \uXXXX
// and the like) undone when it is JSONP or holds an escaped quote.
std::string gridMarkupOf(std::string_view answer);

struct GridPage {
  // One row per whole dl.item cell after J_TItems, in grid order: the id
  // from data-id, or from the item-name link's "id=" when data-id is not a
  // number; the link's text as title; the .c-price text as price; the link
  // built from the item host and the id. Cells without an id are left out,
  // and so is a cell the answer breaks off in.
  std::vector<ItemListRow> rows;
  int lastPage = 0;           // the last page number the pager shows; 0 when it shows none
  int nextPage = 0;           // the "pageNo" the next link points to; 0 when there is no such link
  bool itemNotFound = false;  // the grid says it found nothing
};

// The grid page in `markup` (as gridMarkupOf gives it).
GridPage readGridPage(std::string_view markup, std::string_view itemHost);

}  // namespace shopmover
