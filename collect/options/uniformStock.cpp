#include "collect/options/uniformStock.h"

#include <algorithm>

namespace shopmover {

std::optional<long long> uniformStockOf(std::string_view text) {
  if (text.empty()) return std::nullopt;
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  const size_t firstSignificant = text.find_first_not_of('0');
  if (firstSignificant == std::string_view::npos) return 0;
  const std::string_view digits = text.substr(firstSignificant);
  // More digits than the largest figure has cannot be in range (and could
  // overflow).
  if (digits.size() > 6) return std::nullopt;
  long long value = 0;
  for (char digit : digits) value = value * 10 + (digit - '0');
  if (value > kMostUniformStock) return std::nullopt;
  return value;
}

}  // namespace shopmover
