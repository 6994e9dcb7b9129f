#pragma once
// The stock figure the configuration page may set for every item: a whole
// number the marketplace takes as a quantity. Pure functions; thread-safe.

#include <optional>
#include <string_view>

namespace shopmover {

// The largest quantity the box takes.
inline constexpr long long kMostUniformStock = 999999;

// The number the box's text names: digits only (no sign, blank, decimal point
// or exponent), 0 to kMostUniformStock once leading zeros are dropped;
// nothing for any other text, the empty text included.
std::optional<long long> uniformStockOf(std::string_view text);

}  // namespace shopmover
