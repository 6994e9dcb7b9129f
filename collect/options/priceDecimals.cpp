#include "collect/options/priceDecimals.h"

#include <algorithm>
#include <cstdlib>

#include "text/gbkText.h"

namespace shopmover {
namespace {

// A decimal number as its significant digits and where the point goes:
// value = 0.digits × 10^pointAt, negated when `negative`.
struct DecimalDigits {
  bool negative = false;
  std::string digits;
  int pointAt = 0;
};

std::optional<DecimalDigits> decimalDigitsOf(std::string_view text) {
  DecimalDigits number;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    number.negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const size_t exponentAt = text.find_first_of("eE");
  const std::string_view mantissa = text.substr(0, exponentAt);
  int exponent = 0;
  if (exponentAt != std::string_view::npos) {
    exponent = std::atoi(std::string(text.substr(exponentAt + 1)).c_str());
  }
  const size_t pointAt = mantissa.find('.');
  for (char c : mantissa) {
    if (c == '.') continue;
    if (c < '0' || c > '9') return std::nullopt;
    number.digits += c;
  }
  if (number.digits.empty()) return std::nullopt;
  number.pointAt =
      static_cast<int>(pointAt == std::string_view::npos ? mantissa.size() : pointAt) + exponent;
  return number;
}

// Adds one unit in the last place of `number`; all nines carry into a new
// leading digit.
void roundUp(DecimalDigits& number) {
  for (auto digit = number.digits.rbegin(); digit != number.digits.rend(); ++digit) {
    if (*digit != '9') {
      ++*digit;
      return;
    }
    *digit = '0';
  }
  number.digits.insert(number.digits.begin(), '1');
  ++number.pointAt;
}

std::string plainText(const DecimalDigits& number) {
  std::string text = number.negative ? "-" : "";
  const int digitCount = static_cast<int>(number.digits.size());
  if (number.pointAt <= 0) {
    text += "0." + std::string(static_cast<size_t>(-number.pointAt), '0') + number.digits;
  } else if (number.pointAt >= digitCount) {
    text += number.digits + std::string(static_cast<size_t>(number.pointAt - digitCount), '0');
  } else {
    text += number.digits.substr(0, static_cast<size_t>(number.pointAt)) + "." +
            number.digits.substr(static_cast<size_t>(number.pointAt));
  }
  return text;
}

}  // namespace

std::optional<int> priceDecimalsOf(std::string_view text) {
  text = trimBlanks(text);
  if (text.size() != 1 || text.front() < '0' || text.front() > '0' + kMostPriceDecimals) {
    return std::nullopt;
  }
  return text.front() - '0';
}

std::string roundedPrice(std::string_view price, int decimals) {
  std::optional<DecimalDigits> number = decimalDigitsOf(price);
  if (!number) return std::string(price);
  const bool positive = !number->negative && readNumber(price) > 0;
  const int kept = number->pointAt + decimals;
  if (kept >= static_cast<int>(number->digits.size())) return std::string(price);

  // The first dropped digit decides; below the kept places it is a 0.
  const bool up = kept >= 0 && number->digits[static_cast<size_t>(kept)] >= '5';
  number->digits.resize(static_cast<size_t>(std::max(kept, 0)));
  if (up) roundUp(*number);
  const double value =
      number->digits.empty() ? 0 : std::strtod(plainText(*number).c_str(), nullptr);
  if (value == 0) return positive ? "0.01" : "0";
  return formatNumber(value);
}

}  // namespace shopmover
