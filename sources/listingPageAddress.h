#pragma once
// The address of one listing page of a store or a category. Pure; thread-safe.

#include <string>
#include <string_view>

#include "sources/CrawlSettings.h"
#include "sources/SourceMode.h"

namespace shopmover {

// Page `page` (written in decimal) under `mode` and `settings`: of the grid
// address with "pageNo" when the settings have one, else of the listing's
// own pages with their page parameter. Empty when the mode is neither store
// nor list, or the list kind is not 1 to 3.
std::string listingPageAddress(SourceMode mode, const CrawlSettings& settings, int page);

// The page parameter a listing's first page shows its store using: "pageNo"
// when its links page with "pageNo=" and never with "pageNum=", else
// "pageNum".
std::string pageParameterOf(std::string_view firstPage);

}  // namespace shopmover
