#include "text/ScriptRegexTraits.h"

#include <string>
#include <string_view>
#include <utility>

#include "platform/lowerCase.h"

namespace shopmover {
namespace {

enum CharClass : ScriptRegexTraits::char_class_type {
  kDigit = 1 << 0,
  kWord = 1 << 1,
  kSpace = 1 << 2,
  kAlpha = 1 << 3,
  kLower = 1 << 4,
  kUpper = 1 << 5,
};

bool isAsciiLower(char32_t c) { return c >= U'a' && c <= U'z'; }
bool isAsciiUpper(char32_t c) { return c >= U'A' && c <= U'Z'; }
bool isAsciiDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

}  // namespace

ScriptRegexTraits::char_type ScriptRegexTraits::translate_nocase(char_type c) const {
  return lowerCaseOf(c);
}

ScriptRegexTraits::char_class_type ScriptRegexTraits::lookup_classname(
    const char_type* first, const char_type* last) const {
  std::string name;
  for (const char_type* c = first; c != last; ++c) {
    if (*c > 0x7F) return 0;
    name += char(isAsciiUpper(*c) ? *c - U'A' + U'a' : *c);
  }
  static constexpr std::pair<std::string_view, char_class_type> kClasses[] = {
      {"d", kDigit},     {"w", kWord},      {"s", kSpace},
      {"alpha", kAlpha}, {"lower", kLower}, {"upper", kUpper},
  };
  for (const auto& [className, mask] : kClasses) {
    if (name == className) return mask;
  }
  return 0;
}

bool ScriptRegexTraits::isctype(char_type c, char_class_type classes) const {
  const bool lower = isAsciiLower(c);
  const bool upper = isAsciiUpper(c);
  const bool digit = isAsciiDigit(c);
  // The engine's white space: blank, tab, line feed, vertical tab, form feed
  // and carriage return; the full-width blank is not among them.
  const bool space = c == U' ' || (c >= U'\t' && c <= U'\r');
  return ((classes & kDigit) && digit) ||
         ((classes & kWord) && (lower || upper || digit || c == U'_')) ||
         ((classes & kSpace) && space) || ((classes & kAlpha) && (lower || upper)) ||
         ((classes & kLower) && lower) || ((classes & kUpper) && upper);
}

int ScriptRegexTraits::value(char_type c, int radix) const {
  int digit = -1;
  if (isAsciiDigit(c)) {
    digit = int(c - U'0');
  } else if (isAsciiLower(c)) {
    digit = int(c - U'a') + 10;
  } else if (isAsciiUpper(c)) {
    digit = int(c - U'A') + 10;
  }
  return digit < radix ? digit : -1;
}

}  // namespace shopmover
