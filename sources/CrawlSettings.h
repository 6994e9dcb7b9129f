#pragma once
// What a listing crawl reads: where the listing is and how many pages it has.

#include <string>

namespace shopmover {

struct CrawlSettings {
  std::string storeHost;  // host of the store or list site, taken from the address
  // The scheme of that address, "http://" or "https://": the listing pages
  // are read the way the store was given.
  std::string storeScheme = "http://";
  // 0 none (store mode); 1 listing by store category id ("scid="); 2 by
  // category id ("catId=" or "category-"); 3 by the whole list address.
  int listKind = 0;
  std::string listKey;  // the category id (kinds 1, 2) or the whole trimmed address (kind 3)
  int pageTotal = 0;
  int pagesClaimed = 0;  // pages handed out to crawler threads so far
};

}  // namespace shopmover
