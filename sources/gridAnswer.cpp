#include "sources/gridAnswer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

#include "net/ServiceConfig.h"
#include "sources/pageMarkup.h"
#include "text/characterReferences.h"
#include "text/gbkText.h"
#include "text/hexText.h"

namespace shopmover {
namespace {

bool isNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || c == '.';
}

// What a JSONP answer "name(argument)" or "name(argument);" hands its
// callback; nothing for any other text.
std::optional<std::string_view> callbackArgument(std::string_view answer) {
  size_t nameEnd = 0;
  while (nameEnd < answer.size() && isNameCharacter(answer[nameEnd])) ++nameEnd;
  if (nameEnd == 0 || (answer[0] >= '0' && answer[0] <= '9')) return std::nullopt;
  const std::string_view call = trimWhiteSpace(answer.substr(nameEnd));
  if (!call.starts_with('(')) return std::nullopt;
  std::string_view argument = call.substr(1);
  if (argument.ends_with(';')) argument = trimWhiteSpace(argument.substr(0, argument.size() - 1));
  if (!argument.ends_with(')')) return std::nullopt;
  argument.remove_suffix(1);
  return argument;
}

// The value of the `digits` hexadecimal digits at `pos`; nothing when they
// are not all there.
std::optional<char32_t> hexValue(std::string_view text, size_t pos, size_t digits) {
  if (pos + digits > text.size()) return std::nullopt;
  char32_t value = 0;
  for (size_t i = 0; i < digits; ++i) {
    const int digit = hexDigitValue(text[pos + i]);
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<char32_t>(digit);
  }
  return value;
}

bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The character a "\uXXXX" escape at `pos` stands for (a surrogate pair
// written as two escapes counts as one), and how many bytes it takes.
std::optional<std::pair<char32_t, size_t>> unicodeEscape(std::string_view text, size_t pos) {
  const std::optional<char32_t> unit = hexValue(text, pos + 2, 4);
  if (!unit) return std::nullopt;
  if (isHighSurrogate(*unit) && text.substr(pos + 6, 2) == "\\u") {
    if (const std::optional<char32_t> low = hexValue(text, pos + 8, 4);
        low && isLowSurrogate(*low)) {
      return std::pair{0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00), size_t{12}};
    }
  }
  return std::pair{*unit, size_t{6}};
}

// A script string's escapes undone, stepping over double-byte characters,
// whose trail byte may be a backslash. An escape that is not whole stays as
// written.
std::string undoScriptEscapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    if (text[pos] != '\\' || pos + 1 == text.size()) {
      const size_t length = charLengthAt(text, pos);
      out.append(text.substr(pos, length));
      pos += length;
      continue;
    }
    const char escaped = text[pos + 1];
    if (escaped == 'n' || escaped == 'r' || escaped == 't') {
      out += escaped == 'n' ? '\n' : escaped == 'r' ? '\r' : '\t';
      pos += 2;
    } else if (escaped == 'u' || escaped == 'x') {
      std::optional<std::pair<char32_t, size_t>> character;
      if (escaped == 'u') {
        character = unicodeEscape(text, pos);
      } else if (const std::optional<char32_t> byte = hexValue(text, pos + 2, 2)) {
        character = std::pair{*byte, size_t{4}};
      }
      if (!character) {
        out += '\\';
        ++pos;
        continue;
      }
      const bool loneSurrogate = character->first >= 0xD800 && character->first <= 0xDFFF;
      out += loneSurrogate ? std::string("?") : codePointText(character->first);
      pos += character->second;
    } else {
      // Any other escaped character (a quote, "\", "/") stands for itself.
      const size_t length = charLengthAt(text, pos + 1);
      out.append(text.substr(pos + 1, length));
      pos += 1 + length;
    }
  }
  return out;
}

// A page number read off the pager, 0 when there is none. Read as atof
// reads it, "nan" is a number too, but no page.
int pageNumber(std::string_view text) {
  const double number = readNumber(text);
  if (std::isnan(number)) return 0;
  return static_cast<int>(std::clamp(number, 0.0, double{INT_MAX}));
}

bool isNumber(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<ItemListRow> gridRows(std::string_view markup, std::string_view itemHost) {
  std::vector<ItemListRow> rows;
  const std::optional<StartTag> grid = nextStartTag(markup, 0, {}, "J_TItems");
  if (!grid) return rows;
  size_t from = grid->end;
  while (const std::optional<StartTag> cellTag = nextStartTag(markup, from, "dl", "item")) {
    const size_t cellEnd = findTextIgnoreCase(markup, "</dl>", cellTag->end);
    // A cell the answer breaks off in may hold half an id.
    if (cellEnd == npos) break;
    from = cellEnd;
    const std::string_view cell = markup.substr(0, cellEnd);
    const std::optional<StartTag> link = nextStartTag(cell, cellTag->end, "a", "item-name");
    std::string id(trimBlanks(attributeValue(cellTag->text, "data-id")));
    if (!isNumber(id)) id = link ? queryDigits(attributeValue(link->text, "href"), "id") : "";
    if (id.empty()) continue;
    const std::optional<StartTag> price = nextStartTag(cell, cellTag->end, {}, "c-price");
    rows.push_back({.title = link ? elementText(cell, *link) : std::string(),
                    .price = price ? elementText(cell, *price) : std::string(),
                    .link = serviceAddress(itemHost, "/item.htm?id=" + id),
                    .id = id});
  }
  return rows;
}

}  // namespace

std::string gridMarkupOf(std::string_view answer) {
  answer = trimWhiteSpace(answer);
  if (const std::optional<std::string_view> argument = callbackArgument(answer)) {
    return undoScriptEscapes(*argument);
  }
  return containsText(answer, "\\\"") ? undoScriptEscapes(answer) : std::string(answer);
}

GridPage readGridPage(std::string_view markup, std::string_view itemHost) {
  GridPage page;
  page.rows = gridRows(markup, itemHost);
  if (const std::optional<StartTag> pager = nextStartTag(markup, 0, {}, "ui-page-s-len")) {
    page.lastPage = pageNumber(textAfterLast(elementText(markup, *pager), "/"));
  }
  if (const std::optional<StartTag> next = nextStartTag(markup, 0, "a", "ui-page-s-next")) {
    page.nextPage = pageNumber(queryDigits(attributeValue(next->text, "href"), "pageNo"));
  }
  page.itemNotFound = nextStartTag(markup, 0, {}, "item-not-found").has_value();
  return page;
}

}  // namespace shopmover
