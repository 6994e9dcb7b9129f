#pragma once
// Warns before a run when its package sits so deep in the folders that the
// local references its descriptions get would be too long to follow. GBK
// texts; pure.

#include <cstddef>
#include <string>
#include <string_view>

#include "collect/RunHost.h"

namespace shopmover {

// The listing tool and browsers may not follow a local reference of more
// characters than this.
inline constexpr size_t kLongestFollowedReference = 250;

// The characters of the longest local reference a description picture of
// an item titled `title` could get in `pictureFolder`. An empty title (the
// list did not say it) counts as the longest title the marketplace takes.
size_t longestDescriptionReference(std::string_view pictureFolder, std::string_view title);

// A log message (GBK) naming the longest reference when some item of
// `items` would get one longer than kLongestFollowedReference; empty when
// none would.
std::string longReferenceWarning(std::string_view pictureFolder, const ListedItems& items);

}  // namespace shopmover
