#pragma once
// The item grids of the four listing page templates the marketplace used:
// 1 ordinary store, 2 shop ("旺铺"), 3 shop street ("店铺街"), 4 new mall.
// Each grid is written so that its own template's item and price patterns
// find every item, and the patterns of the templates tried before it find
// nothing. And the grid of today's store pages, which load it by themselves
// from their grid address: div.J_TItems holding rows of four dl.item cells.
// Pure functions; thread-safe.

#include <string>
#include <vector>

#include "sim/SimCatalogue.h"

namespace shopmover::sim {

struct GridHosts {
  std::string itemHost;  // "localhost:PORT"
  std::string mallHost;
  std::string scheme = "http://";  // of the item links
};

// The grid of `items` in template 1..4 (GBK, LF line ends).
std::string listingGrid(int pageTemplate, const std::vector<const SimItem*>& items,
                        const GridHosts& hosts);

// The J_TItems grid of `items` as a grid address answers it, before its
// quotes are escaped (GBK, LF line ends). Each cell carries the item id in
// data-id, the title in a.item-name, the price in .c-price and the sales in
// .sale-num; the links are protocol-relative, as today's pages write them.
std::string loadedGrid(const std::vector<const SimItem*>& items, const GridHosts& hosts);

// Whether the template shows its pager as <span class="page-info"> (1 and 3)
// rather than <b class="ui-page-s-len"> (2 and 4).
bool usesPageInfoPager(int pageTemplate);

}  // namespace shopmover::sim
