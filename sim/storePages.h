#pragma once
// The store's web pages: item pages and the store search / category listing
// pages around the template grids, with the goods count line, the pager and
// the "排序" and "到第" markers the listing crawler narrows a page by.
// All pages are GBK. Pure functions; thread-safe.

#include <string>
#include <string_view>

#include "sim/SimCatalogue.h"
#include "sim/httpText.h"
#include "sim/listingTemplates.h"

namespace shopmover::sim {

struct ListingQuery {
  std::string categoryId;  // empty: the whole store
  int page = 1;            // 1-based
};

// What a listing address asks for: the category from "scid", "catId" or
// "cat", or from a "/category-N.htm" path; the page from "pageNum".
ListingQuery listingQueryFor(std::string_view path, const QueryParams& params);

struct ListingLayout {
  int pageTemplate = 1;
  int itemsPerPage = 20;
  GridHosts hosts;
};

std::string listingPage(const Catalogue& catalogue, const ListingQuery& query,
                        const ListingLayout& layout);

// The item page, carrying `itemId:"N",` and the title; for a null item the
// marketplace's "no such item" page, which carries neither.
std::string itemPage(const SimItem* item);

// The marketplace's login page, which its "login." host serves.
std::string loginPage();

// The slider verification the marketplace answers in place of a page; its
// script names the "/_____tmd_____/punish" address the slider reports to.
std::string verificationPage();

}  // namespace shopmover::sim
