#pragma once
// What a listing crawl reads: where the listing is and how many pages it has.

#include <string>

namespace shopmover {

// The most pages a crawl reads of a listing that shows no page count.
inline constexpr int kMostPagesFollowed = 1000;

struct CrawlSettings {
  std::string storeHost;  // host of the store or list site, taken from the address
  // The scheme of that address, "http://" or "https://": the listing pages
  // are read the way the store was given.
  std::string storeScheme = "http://";
  // 0 none (store mode); 1 listing by store category id ("scid="); 2 by
  // category id ("catId=" or "category-"); 3 by the whole list address.
  int listKind = 0;
  std::string listKey;  // the category id (kinds 1, 2) or the whole trimmed address (kind 3)
  // The name of the page number in the listing's page addresses: "pageNum",
  // or "pageNo" for stores whose own links page with it.
  std::string pageParameter = "pageNum";
  // For a listing that loads its item grid by itself: the grid's address on
  // the store's host, whose pages are read with "pageNo" in place of the
  // listing's own pages. Empty for the listing pages of the four templates.
  std::string gridAddress;
  // The grid shows no page count: its pages are read until one links no next
  // page, at most `pageTotal` (kMostPagesFollowed) of them; `pageTotal`
  // becomes the number of the first such page met.
  bool followsNextLinks = false;
  int pageTotal = 0;
  int pagesClaimed = 0;  // pages handed out to crawler threads so far
};

}  // namespace shopmover
