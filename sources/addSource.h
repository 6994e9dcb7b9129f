#pragma once
// Adding what the user typed to the item list: one item page, or a store or
// a category listing whose pages a listing crawl then reads.
//
// Threads: addSourceToList blocks its caller while it fetches a page (up to
// the request time limit), so a window calls it off its UI thread. The other
// functions are pure. Everything here is thread-safe.

#include <optional>
#include <string>
#include <string_view>

#include "net/ServiceConfig.h"
#include "sources/ListHost.h"
#include "sources/ListingCrawl.h"
#include "sources/SourceMode.h"

namespace shopmover {

// The row of the item page `page` found at `address`: the id its script
// states (itemId:"…"), its title without the site's name and with its
// character references decoded, the price its script states when that is a
// plain decimal number, and `address` as the link. Nothing when the page
// names no id or no title.
std::optional<ItemListRow> itemPageRow(std::string_view page, std::string_view address);

// The last page number a listing page's pager shows ("current/last"), as
// written; empty when it shows none.
std::string pagerLastPage(std::string_view page);

// How a category listing address names its listing.
struct ListCategory {
  int listKind = 0;     // as CrawlSettings::listKind
  std::string listKey;  // empty when the address names no listing
};

// The rules in order, the last that applies winning: "scid=" (kind 1, the
// query parameter's value, first, last or alone in the query, as browsers
// show it), "catId=" (kind 2, between "&catId=" and "&"),
// "category-" (kind 2, between "category-" and "."), "searcy_type" or
// "categoryp" (kind 3, the whole trimmed address).
ListCategory classifyListAddress(std::string_view address);

// The host of an address: between "http://" (or "https://", whichever
// comes first) and the next "/", trimmed; empty when either is missing.
std::string storeHostOf(std::string_view address);
// The scheme that storeHostOf read past: "https://" or "http://".
std::string_view storeSchemeOf(std::string_view address);

// Adds `address` as `mode` says: a single item becomes one row; a store or a
// category listing has its first page read, its goods and page counts logged
// and, when it has pages, a crawl started on `crawl`. An address of blanks
// does nothing. `services` name the item and mall detail hosts, which are
// not stores, and give the first page's request its time limit and ca_file.
// Every outcome is logged through `host`; the result says whether the
// address was recognised: true when a row was appended or a crawl started,
// false when the address did nothing or a failure was logged.
bool addSourceToList(std::string_view address, SourceMode mode, const ServiceConfig& services,
                     ListHost& host, ListingCrawl& crawl);

}  // namespace shopmover
