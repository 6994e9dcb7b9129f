#include "sources/pageMarkup.h"

#include "text/characterReferences.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

bool isWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether the blank-separated words of `classes` include `word` (exact case,
// as class names are).
bool holdsWord(std::string_view classes, std::string_view word) {
  while (!classes.empty()) {
    while (!classes.empty() && isWhiteSpace(classes.front())) classes.remove_prefix(1);
    size_t length = 0;
    while (length < classes.size() && !isWhiteSpace(classes[length])) ++length;
    if (classes.substr(0, length) == word) return true;
    classes.remove_prefix(length);
  }
  return false;
}

// `markup` with every tag ("<" up to ">") left out.
std::string withoutTags(std::string_view markup) {
  std::string text;
  for (size_t pos = 0; pos < markup.size();) {
    const size_t open = markup.find('<', pos);
    text.append(markup.substr(pos, open - pos));
    if (open == std::string_view::npos) break;
    const size_t close = markup.find('>', open);
    if (close == std::string_view::npos) break;
    pos = close + 1;
  }
  return text;
}

}  // namespace

std::optional<StartTag> nextStartTag(std::string_view markup, size_t from, std::string_view name,
                                     std::string_view className) {
  for (size_t open = markup.find('<', from); open != std::string_view::npos;
       open = markup.find('<', open + 1)) {
    size_t nameEnd = open + 1;
    while (nameEnd < markup.size() &&
           (isAsciiLetter(markup[nameEnd]) || isDigit(markup[nameEnd]))) {
      ++nameEnd;
    }
    if (nameEnd == open + 1 || !isAsciiLetter(markup[open + 1])) continue;  // no start tag
    const size_t close = markup.find('>', nameEnd);
    if (close == std::string_view::npos) return std::nullopt;
    const StartTag tag{markup.substr(open + 1, nameEnd - open - 1),
                       markup.substr(open, close + 1 - open), close + 1};
    if (!name.empty() && !equalsIgnoreCase(tag.name, name)) continue;
    if (!className.empty() && !holdsWord(attributeValue(tag.text, "class"), className)) continue;
    return tag;
  }
  return std::nullopt;
}

std::string_view attributeValue(std::string_view tagText, std::string_view name) {
  for (size_t at = findTextIgnoreCase(tagText, name); at != npos;
       at = findTextIgnoreCase(tagText, name, at + 1)) {
    if (at == 0 || !isWhiteSpace(tagText[at - 1])) continue;  // part of a longer name
    size_t pos = at + name.size();
    while (pos < tagText.size() && isWhiteSpace(tagText[pos])) ++pos;
    if (pos >= tagText.size() || tagText[pos] != '=') continue;
    ++pos;
    while (pos < tagText.size() && isWhiteSpace(tagText[pos])) ++pos;
    if (pos >= tagText.size()) return {};
    const char quote = tagText[pos];
    if (quote == '"' || quote == '\'') {
      const size_t end = tagText.find(quote, pos + 1);
      if (end == std::string_view::npos) return {};
      return tagText.substr(pos + 1, end - pos - 1);
    }
    size_t end = pos;
    while (end < tagText.size() && !isWhiteSpace(tagText[end]) && tagText[end] != '>') ++end;
    return tagText.substr(pos, end - pos);
  }
  return {};
}

std::string elementText(std::string_view markup, const StartTag& tag) {
  const std::string closing = "</" + std::string(tag.name);
  const size_t end = findTextIgnoreCase(markup, closing, tag.end);
  const std::string_view inner =
      markup.substr(tag.end, end == npos ? std::string_view::npos : end - tag.end);
  const std::string text = decodeCharacterReferences(withoutTags(inner));
  return std::string(trimWhiteSpace(text));
}

std::string_view trimWhiteSpace(std::string_view text) {
  while (!text.empty() && isWhiteSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isWhiteSpace(text.back())) text.remove_suffix(1);
  return text;
}

std::string queryDigits(std::string_view address, std::string_view name) {
  const std::string key = std::string(name) + "=";
  for (size_t at = findText(address, key); at != npos; at = findText(address, key, at + 1)) {
    const std::string_view before = address.substr(0, at);
    if (!before.ends_with('?') && !before.ends_with('&') && !before.ends_with("&amp;")) continue;
    size_t end = at + key.size();
    while (end < address.size() && isDigit(address[end])) ++end;
    return std::string(address.substr(at + key.size(), end - at - key.size()));
  }
  return {};
}

}  // namespace shopmover
