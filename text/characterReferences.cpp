#include "text/characterReferences.h"

#include <optional>

#include "platform/codePage.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

struct NamedReference {
  std::string_view name;  // between "&" and ";"
  std::string_view text;
};

// A no-break space has no GBK form: a title shows it as a blank. The
// typographic names are UTF-8 here, GBK once converted.
constexpr NamedReference kNamedReferences[] = {
    {"amp", "&"},  {"lt", "<"},    {"gt", ">"},    {"quot", "\""},  {"apos", "'"},
    {"nbsp", " "}, {"ldquo", "“"}, {"rdquo", "”"}, {"hellip", "…"},
};

constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr char32_t kNoBreakSpace = 0xA0;

int digitValue(char c, int base) {
  if (c >= '0' && c <= '9') return c - '0';
  if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code point "#N" or "#xH" names; nothing when it is not one.
std::optional<char32_t> numericCodePoint(std::string_view name) {
  if (name.size() < 2 || name.front() != '#') return std::nullopt;
  name.remove_prefix(1);
  int base = 10;
  if (name.front() == 'x' || name.front() == 'X') {
    base = 16;
    name.remove_prefix(1);
  }
  if (name.empty()) return std::nullopt;
  char32_t value = 0;
  for (char c : name) {
    const int digit = digitValue(c, base);
    if (digit < 0) return std::nullopt;
    value = value * static_cast<char32_t>(base) + static_cast<char32_t>(digit);
    if (value > kLastCodePoint) return std::nullopt;
  }
  const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
  if (value == 0 || surrogate) return std::nullopt;
  return value;
}

// The text the reference "&" + name + ";" stands for; nothing when it is
// not a reference.
std::optional<std::string> referencedText(std::string_view name) {
  for (const NamedReference& named : kNamedReferences) {
    if (name == named.name) return gbk(named.text);
  }
  const std::optional<char32_t> codePoint = numericCodePoint(name);
  if (!codePoint) return std::nullopt;
  return codePointText(*codePoint);
}

}  // namespace

std::string codePointText(char32_t codePoint) {
  if (codePoint == kNoBreakSpace) return " ";
  std::string utf8;
  appendUtf8(utf8, codePoint);
  return utf8ToGbk(utf8);
}

std::string decodeCharacterReferences(std::string_view text) {
  // Names longer than this (digits padded with many zeros, say) are taken
  // for no reference, which keeps the search for ";" short.
  constexpr size_t kLongestName = 16;
  std::string out;
  out.reserve(text.size());
  size_t done = 0;
  for (size_t amp = findText(text, "&"); amp != npos; amp = findText(text, "&", done)) {
    out.append(text, done, amp - done);
    done = amp + 1;
    const std::string_view rest = text.substr(done, kLongestName + 1);
    const size_t semicolon = rest.find(';');
    if (semicolon == npos) {
      out += '&';
      continue;
    }
    if (std::optional<std::string> decoded = referencedText(rest.substr(0, semicolon))) {
      out += *decoded;
      done += semicolon + 1;
    } else {
      out += '&';
    }
  }
  out.append(text, done);
  return out;
}

}  // namespace shopmover
