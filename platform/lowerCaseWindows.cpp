#include <windows.h>

#include <array>

#include "platform/lowerCase.h"

namespace shopmover {
namespace {

// The system's locale-independent mapping of a character given as one or
// two UTF-16 units; the character itself when the mapping does not give
// back one character of the same length.
char32_t systemLowerCase(char32_t c) {
  wchar_t units[2] = {};
  int length = 1;
  if (c >= 0x10000) {
    units[0] = wchar_t(0xD800 + ((c - 0x10000) >> 10));
    units[1] = wchar_t(0xDC00 + ((c - 0x10000) & 0x3FF));
    length = 2;
  } else {
    units[0] = wchar_t(c);
  }
  wchar_t lower[2] = {};
  const int written = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, units, length, lower, 2,
                                    nullptr, nullptr, 0);
  if (written != length) return c;
  if (length == 1) return char32_t(lower[0]);
  return 0x10000 + ((char32_t(lower[0]) - 0xD800) << 10) + (char32_t(lower[1]) - 0xDC00);
}

// Asking the system for each character a regex looks at would slow matching
// down many times, so the Basic Multilingual Plane (where every character of
// GBK text lies) is mapped once, at the first call.
struct BmpLowerCase {
  std::array<char16_t, 0x10000> of{};
  BmpLowerCase() {
    for (char32_t c = 0; c < of.size(); ++c) of[c] = char16_t(systemLowerCase(c));
  }
};

}  // namespace

char32_t lowerCaseOf(char32_t c) {
  static const BmpLowerCase bmp;
  return c < bmp.of.size() ? bmp.of[c] : systemLowerCase(c);
}

}  // namespace shopmover
