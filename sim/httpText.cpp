#include "sim/httpText.h"

#include "text/gbkText.h"

namespace shopmover::sim {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string percentDecode(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
        hexValue(text[i + 2]) >= 0) {
      decoded += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else if (text[i] == '+') {
      decoded += ' ';
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

std::string percentEncode(std::string_view text) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHexDigits[byte >> 4];
      encoded += kHexDigits[byte & 0xF];
    }
  }
  return encoded;
}

QueryParams parseQuery(std::string_view query) {
  QueryParams params;
  for (const std::string& piece : splitText(query, "&")) {
    if (piece.empty()) continue;
    const size_t equals = findText(piece, "=");
    if (equals == npos) {
      params.emplace_back(percentDecode(piece), std::string());
    } else {
      params.emplace_back(percentDecode(std::string_view(piece).substr(0, equals)),
                          percentDecode(std::string_view(piece).substr(equals + 1)));
    }
  }
  return params;
}

std::string queryValue(const QueryParams& params, std::string_view name) {
  for (const auto& [paramName, value] : params) {
    if (paramName == name) return value;
  }
  return {};
}

std::string escapeMarkup(std::string_view text) {
  // "&" first, so the entities written after it are not escaped again.
  std::string escaped = replaceAll(text, "&", "&amp;");
  escaped = replaceAll(escaped, "<", "&lt;");
  escaped = replaceAll(escaped, ">", "&gt;");
  escaped = replaceAll(escaped, "\"", "&quot;");
  return replaceAll(escaped, "'", "&apos;");
}

}  // namespace shopmover::sim
