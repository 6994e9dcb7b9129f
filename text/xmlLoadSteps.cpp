/*
 * Carries out the byte-level steps of the XML loader: tests and removes white space, evens out the
 * spacing around "=", splits at a byte with or without regard to quotes, and reads closing-tag
 * names. It also converts a document declared UTF-8 to GBK and draws a random marker the text
 * lacks. The splitters return views into the input; the other steps build new strings. The only
 * state is one random generator per thread, created the first time that thread calls makeMarker.
 */
#include "text/xmlLoadSteps.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>
#include <thread>

#include "platform/codePage.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

bool isXmlWhitespace(char byte) {
  return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n';
}

// The bytes a closing tag's name is read without.
bool isClosingTagNoise(char byte) { return isXmlWhitespace(byte) || byte == '/' || byte == '>'; }

template <typename Dropped>
std::string withoutBytes(std::string_view bytes, Dropped dropped) {
  std::string kept;
  kept.reserve(bytes.size());
  for (char byte : bytes) {
    if (!dropped(byte)) kept += byte;
  }
  return kept;
}

// Five workers load replies at the same moment, so each thread seeds its own
// generator from the clock and its own id.
std::mt19937& markerGenerator() {
  thread_local std::mt19937 generator(static_cast<std::mt19937::result_type>(
      std::chrono::steady_clock::now().time_since_epoch().count() ^
      std::hash<std::thread::id>{}(std::this_thread::get_id())));
  return generator;
}

}  // namespace

bool isXmlBlank(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), isXmlWhitespace);
}

std::string stripWhitespace(std::string_view bytes) { return withoutBytes(bytes, isXmlWhitespace); }

std::string normaliseEquals(std::string_view bytes) {
  // One pass instead of replacing the eight two-byte sequences in turn: that
  // order would leave «a \t=b» with a blank before the "=".
  std::string out;
  out.reserve(bytes.size());
  // White space before an "=" is popped from the output when the "=" arrives, and afterEquals
  // drops white space after it up to the next other byte: «a \t= \tb» gives «a=b».
  bool afterEquals = false;
  for (char byte : bytes) {
    if (byte == '=') {
      while (!out.empty() && isXmlWhitespace(out.back())) out.pop_back();
      afterEquals = true;
    } else if (isXmlWhitespace(byte)) {
      if (afterEquals) continue;
    } else {
      afterEquals = false;
    }
    out += byte;
  }
  return out;
}

std::vector<std::string_view> splitAtByte(std::string_view bytes, char separator) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  // Each new search starts just past the last separator, so adjacent separators give an empty
  // piece: "a,,b" gives "a", "" and "b".
  for (size_t at = bytes.find(separator); at != std::string_view::npos;
       at = bytes.find(separator, start)) {
    pieces.push_back(bytes.substr(start, at - start));
    start = at + 1;
  }
  pieces.push_back(bytes.substr(start));
  return pieces;
}

std::vector<std::string_view> splitOutsideQuotes(std::string_view bytes, char separator) {
  std::vector<std::string_view> pieces;
  bool insideQuotes = false;
  size_t start = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Quotes toggle the state anywhere in a piece, so «a="x,y",b» split at "," gives «a="x,y"» and
    // «b».
    if (bytes[i] == '"') {
      insideQuotes = !insideQuotes;
    } else if (bytes[i] == separator && !insideQuotes) {
      pieces.push_back(bytes.substr(start, i - start));
      start = i + 1;
    }
  }
  pieces.push_back(bytes.substr(start));
  return pieces;
}

std::string closingName(std::string_view piece) { return withoutBytes(piece, isClosingTagNoise); }

bool closesElement(std::string_view piece, std::string_view name) {
  size_t matched = 0;
  for (char byte : piece) {
    if (isClosingTagNoise(byte)) continue;
    // A piece with extra bytes fails once the whole name has been matched: «/items>» against
    // "item" fails at the "s".
    if (matched == name.size() || byte != name[matched]) return false;
    ++matched;
  }
  return matched == name.size();
}

bool normaliseEncoding(std::string_view bytes, std::string& converted, bool force) {
  // Everything from the first zero byte on is ignored, both when reading the declaration and when
  // converting.
  const std::string_view text = bytes.substr(0, bytes.find('\0'));

  std::string declared;
  static constexpr std::string_view kEncoding = "encoding";
  size_t word = findTextIgnoreCase(text, kEncoding);
  if (word != npos) {
    size_t from = word + kEncoding.size();
    // Only the text from the word to the next "?>" is taken, so «encoding="UTF-8"?>» yields
    // «="UTF-8"», which the next two steps turn into "utf-8".
    size_t end = findText(text, "?>", from);
    if (end != npos) declared = text.substr(from, end - from);
  }
  declared = replaceAll(replaceAll(declared, "=", ""), "\"", "");
  declared = toLowerAscii(trimBlanksAndFullWidth(declared));

  // This check comes first, so gb2312 gives false even when `force` is set.
  if (declared == "gb2312") return false;
  if (declared != "utf-8" && !force) return false;
  converted = utf8ToGbk(text);
  return true;
}

std::string makeMarker(std::string_view bytes, size_t length) {
  std::uniform_int_distribution<int> letter('A', 'Z');
  // Position 0 keeps the "@" and only positions 1..length are redrawn; length 0 gives "@" alone,
  // returned only when the bytes hold no "@".
  std::string candidate(length + 1, '@');
  for (int draw = 0; draw < 100; ++draw) {
    for (size_t i = 1; i <= length; ++i)
      candidate[i] = static_cast<char>(letter(markerGenerator()));
    if (bytes.find(candidate) == std::string_view::npos) return candidate;
  }
  return {};
}

}  // namespace shopmover
