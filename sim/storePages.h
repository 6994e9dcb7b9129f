#pragma once
// The store's web pages: item pages; the store search / category listing
// pages around the template grids, with the goods count line, the pager and
// the "排序" and "到第" markers the listing crawler narrows a page by; and
// today's store and category pages, which carry no grid but the address the
// browser loads it from, with that address's answers. All pages are GBK.
// Pure functions; thread-safe.

#include <string>
#include <string_view>

#include "sim/SimCatalogue.h"
#include "sim/httpText.h"
#include "sim/listingTemplates.h"

namespace shopmover::sim {

struct ListingQuery {
  std::string path;        // the store page asked for ("/search.htm", "/category-N.htm")
  std::string categoryId;  // empty: the whole store
  int page = 1;            // 1-based
};

// What a listing address asks for: the category from "scid", "catId" or
// "cat", or from a "/category-N.htm" path; the page from `pageParameter`.
ListingQuery listingQueryFor(std::string_view path, const QueryParams& params,
                             std::string_view pageParameter);

struct ListingLayout {
  int pageTemplate = 1;
  int itemsPerPage = 20;
  GridHosts hosts;
  // The name of the page number in the page's links.
  std::string pageParameter = "pageNum";
};

// A listing page of template 1..4. Its pagination links the next page, when
// there is one, by the layout's page parameter.
std::string listingPage(const Catalogue& catalogue, const ListingQuery& query,
                        const ListingLayout& layout);

// A store or category page of today: no grid, but the grid address
// (/i/asynSearch.htm, naming the page's path and category) in its hidden
// J_ShopAsynSearchURL field, its "&" written as "&amp;" after the first ones.
std::string gridLoadingPage(const ListingQuery& query);

// What a grid address asks for: the store page from "path" (its category
// from a "/category-N.htm" path or "scid"), the page from "pageNo".
ListingQuery gridQueryFor(const QueryParams& params);

struct GridLayout {
  int itemsPerPage = 20;
  GridHosts hosts;
  std::string storeHost;       // "127.0.0.1:PORT", in the next link
  bool showsPageCount = true;  // b.ui-page-s-len "page/last"
  int emptyFromPage = 0;       // from this page on nothing is found; 0: only past the last
};

// The answer of the grid address for `query`: the pager (the count as the
// layout says, a.ui-page-s-next up to the last page), the goods count line
// and the J_TItems grid, or p.item-not-found past the last page. Quotes and
// backslashes are escaped and line ends written as "\n"; with a `callback`
// the text is handed to it as JSONP, without one it is the plain answer.
std::string gridAnswer(const Catalogue& catalogue, const ListingQuery& query,
                       const GridLayout& layout, std::string_view callback);

// The item page, carrying `itemId:"N",` and the title; for a null item the
// marketplace's "no such item" page, which carries neither.
std::string itemPage(const SimItem* item);

// The marketplace's login page, which its "login." host serves.
std::string loginPage();

// The slider verification the marketplace answers in place of a page; its
// script names the "/_____tmd_____/punish" address the slider reports to.
std::string verificationPage();

// The page the marketplace redirects the address of a store that does not
// exist to (/shop/noshop.htm on its store host).
std::string noShopPage();

}  // namespace shopmover::sim
