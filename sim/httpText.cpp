#include "sim/httpText.h"

#include "text/gbkText.h"
#include "text/hexText.h"

namespace shopmover::sim {
std::string percentDecode(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hexDigitValue(text[i + 1]) >= 0 &&
        hexDigitValue(text[i + 2]) >= 0) {
      decoded += static_cast<char>(hexDigitValue(text[i + 1]) * 16 + hexDigitValue(text[i + 2]));
      i += 2;
    } else if (text[i] == '+') {
      decoded += ' ';
    } else {
      decoded += text[i];
    }
  }
  return decoded;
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
