#pragma once
// The decimals an adjusted price keeps: the number the configuration page's
// decimals box names, and the rounding of a price text to it. Pure
// functions; thread-safe.

#include <optional>
#include <string>
#include <string_view>

namespace shopmover {

// The marketplace takes prices with at most two decimals.
inline constexpr int kMostPriceDecimals = 2;

// The number of decimals the box's text names: "0", "1" or "2" (blanks
// around it allowed); nothing for any other text.
std::optional<int> priceDecimalsOf(std::string_view text);

// `price`, a number in the "%.13g" form, rounded half away from zero to
// `decimals` decimals on its decimal digits (so "1.005" to two decimals is
// 1.01), written in the same form ("42.60" → "42.6", "43.00" → "43"). A
// positive price that would round to 0 becomes "0.01", the smallest price
// the marketplace accepts. Texts that are not finite numbers stay as given.
std::string roundedPrice(std::string_view price, int decimals);

}  // namespace shopmover
