/*
 * Implements the GBK text toolkit declared in the header. Searching, replacing, splitting and
 * marker extraction all rest on findAt, which first finds byte matches and then walks character
 * boundaries forward with charLengthAt, so a match that would start on a trail byte is discarded.
 * The trims return views into the caller's text; the other functions build new strings. The only
 * shared state is the function-local static GBK constants, each converted once from a UTF-8
 * literal on first use.
 */
#include "text/gbkText.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "platform/codePage.h"
#include "platform/localClock.h"

namespace shopmover {
namespace {

bool isLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }
// Any byte from 0x40 up, 0x7F and 0xFF included, completes a pair; a lower byte after a lead byte
// leaves the lead byte standing alone.
bool isTrailByte(unsigned char byte) { return byte >= 0x40; }

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

bool sameBytes(std::string_view a, std::string_view b, bool ignoreCase) {
  if (a.size() != b.size()) return false;
  if (!ignoreCase) return a == b;
  for (size_t i = 0; i < a.size(); ++i)
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  return true;
}

// Only ASCII letters fold, and the bytes being compared start at a character
// boundary, so a trail byte inside the needle lines up with a trail byte of
// the text; folding a trail byte (0x41..0x5A or 0x61..0x7A) would be wrong,
// so letters fold only where the needle holds a single-byte character.
bool matchesAt(std::string_view text, size_t pos, std::string_view needle, bool ignoreCase) {
  // string_view::compare clamps the count, so a needle running past the end of the text simply
  // fails to match.
  if (!ignoreCase) return text.compare(pos, needle.size(), needle) == 0;
  for (size_t i = 0; i < needle.size();) {
    // The width comes from the needle: for a needle "\xB0\x41" (a lead byte, then 'A') the width
    // is 2, so the 'A' byte is compared exactly and never folded.
    size_t width = charLengthAt(needle, i);
    if (width == 2) {
      if (text[pos + i] != needle[i] || text[pos + i + 1] != needle[i + 1]) return false;
    } else if (lowerAscii(text[pos + i]) != lowerAscii(needle[i])) {
      return false;
    }
    i += width;
  }
  return true;
}

size_t findAt(std::string_view text, std::string_view needle, size_t from, bool ignoreCase) {
  if (from > text.size()) return npos;
  if (needle.empty()) return from;
  // Candidates are found by bytes and kept only where they start on a
  // character boundary; the boundary walk only moves forward.
  size_t boundary = from;
  if (ignoreCase) {
    // A byte that folds to the needle's first byte; a lead byte folds to itself.
    const char first = lowerAscii(needle[0]);
    // Stopping once the needle no longer fits keeps matchesAt from reading past the end of the
    // text.
    for (size_t pos = from; pos + needle.size() <= text.size(); ++pos) {
      if (lowerAscii(text[pos]) != first) continue;
      while (boundary < pos) boundary += charLengthAt(text, boundary);
      if (boundary == pos && matchesAt(text, pos, needle, true)) return pos;
    }
    return npos;
  }
  // Exact search: the library finds the byte matches.
  for (size_t candidate = text.find(needle, from); candidate != npos;
       candidate = text.find(needle, candidate + 1)) {
    while (boundary < candidate) boundary += charLengthAt(text, boundary);
    if (boundary == candidate) return candidate;
  }
  return npos;
}

std::string changeCase(std::string_view text, char (*change)(char)) {
  std::string out(text);
  // Only the first byte of each character goes through `change`; a pair's lead byte is 0x81 or
  // above and stays as it is, and the step skips its trail byte.
  for (size_t i = 0; i < out.size(); i += charLengthAt(out, i)) out[i] = change(out[i]);
  return out;
}

// What a trim removes: blanks alone, with full-width blanks, or blanks of
// any kind (blanks, tabs, CR, LF and full-width blanks).
enum class Trimmed { blanks, blanksAndFullWidth, anyKind };

bool trimsByte(char c, Trimmed trimmed) {
  if (c == ' ') return true;
  return trimmed == Trimmed::anyKind && (c == '\t' || c == '\r' || c == '\n');
}

// The front is consumed from position 0, which is a boundary, and each step lands on a boundary
// again: with anyKind, "\xA1\xA1 \tab" gives begin 4 and the view "ab".
std::string_view trimWith(std::string_view text, Trimmed trimmed) {
  static constexpr std::string_view kFullWidthBlank = "\xA1\xA1";
  const bool fullWidthToo = trimmed != Trimmed::blanks;
  size_t begin = 0;
  for (;;) {
    if (begin < text.size() && trimsByte(text[begin], trimmed)) {
      ++begin;
    } else if (fullWidthToo && text.substr(begin, 2) == kFullWidthBlank) {
      begin += 2;
    } else {
      break;
    }
  }
  // At the end, a blank or "A1 A1" only counts when it starts at a character
  // boundary, so walk the characters once and remember the last non-blank.
  size_t end = begin;
  for (size_t pos = begin; pos < text.size();) {
    size_t width = charLengthAt(text, pos);
    bool blank = (width == 1 && trimsByte(text[pos], trimmed)) ||
                 (fullWidthToo && width == 2 && text.substr(pos, 2) == kFullWidthBlank);
    pos += width;
    // end only moves past non-blank characters, so trailing blanks are excluded; if nothing
    // follows the front blanks, the view is empty.
    if (!blank) end = pos;
  }
  return text.substr(begin, end - begin);
}

}  // namespace

std::string gbk(std::string_view utf8) { return utf8ToGbk(utf8); }

// A lead byte in the last position has no partner and counts as 1. For example, "\x81\x40" gives
// 2, while "\x81&" and a lone "\x81" give 1.
size_t charLengthAt(std::string_view text, size_t pos) {
  if (pos + 1 < text.size() && isLeadByte(static_cast<unsigned char>(text[pos])) &&
      isTrailByte(static_cast<unsigned char>(text[pos + 1]))) {
    return 2;
  }
  return 1;
}

size_t findText(std::string_view text, std::string_view needle, size_t from) {
  return findAt(text, needle, from, false);
}

size_t findTextIgnoreCase(std::string_view text, std::string_view needle, size_t from) {
  return findAt(text, needle, from, true);
}

size_t findLastText(std::string_view text, std::string_view needle) {
  if (needle.empty()) return text.size();
  size_t last = npos;
  // Each new search starts one character after the last match rather than after the needle, so
  // overlapping matches count: needle "aa" in "aaa" matches at 0 and 1, giving 1.
  for (size_t pos = findText(text, needle); pos != npos;
       pos = findText(text, needle, pos + charLengthAt(text, pos))) {
    last = pos;
  }
  return last;
}

bool containsText(std::string_view text, std::string_view needle, bool ignoreCase) {
  return findAt(text, needle, 0, ignoreCase) != npos;
}

bool startsWithText(std::string_view text, std::string_view prefix, bool ignoreCase) {
  return text.size() >= prefix.size() && matchesAt(text, 0, prefix, ignoreCase);
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) { return sameBytes(a, b, true); }

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to,
                       bool ignoreCase) {
  if (from.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t done = 0;
  // Searching resumes at done, the end of the last occurrence replaced, so matches never overlap
  // and the inserted `to` is never searched: "aa" replaced by "a" in "aaaa" gives "aa".
  for (size_t pos = findAt(text, from, 0, ignoreCase); pos != npos;
       pos = findAt(text, from, done, ignoreCase)) {
    out.append(text, done, pos - done);
    out.append(to);
    done = pos + from.size();
  }
  out.append(text, done);
  return out;
}

std::vector<std::string> splitText(std::string_view text, std::string_view separator) {
  std::vector<std::string> pieces;
  size_t done = 0;
  if (!separator.empty()) {
    for (size_t pos = findText(text, separator); pos != npos;
         pos = findText(text, separator, done)) {
      pieces.emplace_back(text.substr(done, pos - done));
      done = pos + separator.size();
    }
  }
  // The piece after the last separator is always added; "a,b," gives "a", "b" and "". An empty
  // separator skips the loop and leaves the whole text as one piece.
  pieces.emplace_back(text.substr(done));
  return pieces;
}

std::string toLowerAscii(std::string_view text) { return changeCase(text, lowerAscii); }
std::string toUpperAscii(std::string_view text) { return changeCase(text, upperAscii); }

std::string_view trimBlanks(std::string_view text) { return trimWith(text, Trimmed::blanks); }
std::string_view trimBlanksAndFullWidth(std::string_view text) {
  return trimWith(text, Trimmed::blanksAndFullWidth);
}
std::string_view trimBlanksOfAnyKind(std::string_view text) {
  return trimWith(text, Trimmed::anyKind);
}

std::string fieldBetween(std::string_view text, std::string_view left, std::string_view right) {
  if (left.empty() && right.empty()) return {};
  std::string_view rest = text;
  if (!left.empty()) {
    size_t at = findText(text, left);
    if (at == npos) return {};
    rest = text.substr(at + left.size());
    if (right.empty()) return std::string(rest);
  }
  // With left empty, rest is still the whole text, so this is the first right from the start.
  size_t end = findText(rest, right);
  if (end == npos) return {};
  return std::string(rest.substr(0, end));
}

std::string textBetween(std::string_view text, std::string_view left, std::string_view right,
                        size_t start, bool caseSensitive) {
  // Converted on the first call only; later calls reuse the static.
  static const std::string kQuoteWord = gbk("#引号");
  const std::string leftMarker = replaceAll(left, kQuoteWord, "\"");
  const std::string rightMarker = replaceAll(right, kQuoteWord, "\"");
  // The 1-based start becomes a 0-based offset: start 3 searches from byte 2.
  const size_t from = start > 0 ? start - 1 : 0;
  const bool ignoreCase = !caseSensitive;

  size_t at = findAt(text, leftMarker, from, ignoreCase);
  if (at == npos) return {};
  std::string_view rest = text.substr(at + leftMarker.size());
  // The offset applies to the view after the left marker; when it lies beyond that view, findAt
  // returns npos and the result is empty.
  size_t end = findAt(rest, rightMarker, from, ignoreCase);
  if (end == npos) return {};
  return std::string(rest.substr(0, end));
}

std::string textAfterLast(std::string_view text, std::string_view marker) {
  if (marker.empty()) return {};
  size_t at = findLastText(text, marker);
  if (at == npos) return {};
  // A marker at the very end gives an empty result, the same as no marker.
  return std::string(text.substr(at + marker.size()));
}

std::string formatNumber(double value) {
  // chars_format::general with precision 13 is printf's "%.13g" in the C
  // locale, whatever locale the process runs in.
  char buffer[64];
  // Sixty-four bytes are more than a 13-digit general form needs, sign, point and exponent
  // included.
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 13);
  return std::string(buffer, result.ptr);
}

double readNumber(std::string_view text) {
  size_t pos = 0;
  // Matches the blank and TAB, LF, VT, FF and CR (0x09..0x0D), the white space of isspace in the C
  // locale.
  auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (pos < text.size() && isSpace(text[pos])) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  std::string_view rest = text.substr(pos);
  // from_chars takes neither a sign nor a "0x" prefix; atof takes both.
  double value = 0;
  if (rest.size() > 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
    // If no hex digit follows, value stays 0, as atof gives. A bare "0x" fails the size test and
    // is read as decimal, stopping after the "0".
    std::from_chars(rest.data() + 2, rest.data() + rest.size(), value, std::chars_format::hex);
  } else {
    // Invalid input leaves value at 0. For example, " -12.5kg" skips the blank, takes the sign,
    // reads 12.5 and stops at "k", giving -12.5.
    auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    if (ec == std::errc::result_out_of_range) {
      // atof gives HUGE_VAL or 0 with ERANGE; from_chars leaves value untouched.
      bool tiny = false;
      // Only the parsed characters are scanned for a negative exponent: "1e-400" gives 0, while
      // "1e400" gives HUGE_VAL before the sign is applied.
      for (const char* p = rest.data(); p < end; ++p) {
        if (*p == 'e' || *p == 'E') {
          tiny = p + 1 < end && p[1] == '-';
          break;
        }
      }
      value = tiny ? 0.0 : HUGE_VAL;
    }
  }
  return negative ? -value : value;
}

std::string formatInteger(long long value) {
  // Twenty-four bytes cover the longest long long, 20 characters including the minus sign.
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string logTimeText(const std::tm& local) {
  static const std::string kYear = gbk("年"), kMonth = gbk("月"), kDay = gbk("日"),
                           kHour = gbk("时"), kMinute = gbk("分"), kSecond = gbk("秒");
  // std::tm counts years from 1900 and months from 0, hence the +1900 and the +1.
  std::string out = formatInteger(local.tm_year + 1900) + kYear + formatInteger(local.tm_mon + 1) +
                    kMonth + formatInteger(local.tm_mday) + kDay;
  // A part is dropped only when it and every smaller part are zero: 9:00:07 gives "9时0分7秒", while
  // 9:05:00 stops after "5分".
  if (local.tm_hour == 0 && local.tm_min == 0 && local.tm_sec == 0) return out;
  out += formatInteger(local.tm_hour) + kHour;
  if (local.tm_min == 0 && local.tm_sec == 0) return out;
  out += formatInteger(local.tm_min) + kMinute;
  if (local.tm_sec == 0) return out;
  return out + formatInteger(local.tm_sec) + kSecond;
}

std::string logLine(std::string_view message) {
  return logTimeText(localTime(std::time(nullptr))) + std::string(message);
}

}  // namespace shopmover
