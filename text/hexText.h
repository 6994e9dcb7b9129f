#pragma once
// Bytes written as hexadecimal digits, and read back one digit at a time.
// Pure functions; thread-safe.

#include <string>
#include <string_view>

namespace shopmover {

enum class HexLetters { lower, upper };

// Two digits per byte, the high half first.
std::string hexText(std::string_view bytes, HexLetters letters);

// The value of one hexadecimal digit in either case; -1 for any other byte.
int hexDigitValue(char c);

// `bytes` for a query value or a path segment on the wire: the unreserved
// bytes of RFC 3986 (letters, digits, "-", "_", ".", "~") stay as they are,
// every other byte becomes "%" and two upper-case digits.
std::string percentEncode(std::string_view bytes);

}  // namespace shopmover
