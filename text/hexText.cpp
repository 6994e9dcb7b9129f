/*
 * Writes bytes as hexadecimal or percent-encoded text and reads single hex digits back. Each byte
 * splits into its high and low four bits, which index a sixteen-digit table.
 */
#include "text/hexText.h"

namespace shopmover {
namespace {

constexpr std::string_view kLowerDigits = "0123456789abcdef";
constexpr std::string_view kUpperDigits = "0123456789ABCDEF";

bool isUnreserved(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
         (byte >= '0' && byte <= '9') || byte == '-' || byte == '_' || byte == '.' || byte == '~';
}

}  // namespace

std::string hexText(std::string_view bytes, HexLetters letters) {
  const std::string_view digits = letters == HexLetters::upper ? kUpperDigits : kLowerDigits;
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const unsigned char byte : bytes) {
    // byte is unsigned, so both indexes lie in 0..15: 0xAF gives digits 10 and 15, "af" or "AF".
    hex += digits[byte >> 4];
    hex += digits[byte & 0x0F];
  }
  return hex;
}

int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percentEncode(std::string_view bytes) {
  std::string encoded;
  encoded.reserve(bytes.size() * 3);
  for (const unsigned char byte : bytes) {
    // Every other byte is escaped, the GBK bytes of 0x80 and up included; a blank becomes "%20".
    if (isUnreserved(byte)) {
      encoded += static_cast<char>(byte);
    } else {
      encoded += '%';
      encoded += kUpperDigits[byte >> 4];
      encoded += kUpperDigits[byte & 0x0F];
    }
  }
  return encoded;
}

}  // namespace shopmover
