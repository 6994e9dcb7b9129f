#include "tests/support/strictCsv.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <functional>
#include <iterator>

#include "platform/codePage.h"

namespace shopmover {
namespace {

// A double-byte GBK character: lead byte 0x81..0xFE, trail byte 0x40..0xFE
// except 0x7F.
constexpr size_t kPairCount = 0x7E * 0xBF;

size_t pairIndex(unsigned char lead, unsigned char trail) {
  return size_t(lead - 0x81) * 0xBF + size_t(trail - 0x40);
}

// Which pairs the gbk codec maps. Code page 936 maps more: the user-defined
// areas (to the private use area) and, on Windows, cells without a character
// (to the private use area too); the gbk codec refuses those.
const std::array<bool, kPairCount>& mappedPairs() {
  static const std::array<bool, kPairCount> mapped = [] {
    std::array<bool, kPairCount> table{};
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
      for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
        if (trail == 0x7F) continue;
        const char pair[2] = {char(lead), char(trail)};
        const std::string utf8 = gbkToUtf8(std::string_view(pair, 2));
        // Every character of the codec is one two- or three-byte UTF-8 sequence.
        char32_t unit;
        if (utf8.size() == 2) {
          unit = char32_t(utf8[0] & 0x1F) << 6 | char32_t(utf8[1] & 0x3F);
        } else if (utf8.size() == 3) {
          unit = char32_t(utf8[0] & 0x0F) << 12 | char32_t(utf8[1] & 0x3F) << 6 |
                 char32_t(utf8[2] & 0x3F);
        } else {
          continue;
        }
        const bool privateUse = unit >= 0xE000 && unit <= 0xF8FF;
        table[pairIndex(lead, trail)] = unit != 0xFFFD && !privateUse;
      }
    }
    return table;
  }();
  return mapped;
}

// Bytes of the GBK character at `pos`, or 0 when the bytes there are not one.
size_t gbkCharacterLength(std::string_view text, size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) return 1;
  if (lead == 0x80 || lead == 0xFF || pos + 1 == text.size()) return 0;
  const auto trail = static_cast<unsigned char>(text[pos + 1]);
  if (trail < 0x40 || trail == 0x7F || trail == 0xFF) return 0;
  return mappedPairs()[pairIndex(lead, trail)] ? 2 : 0;
}

// The strict reader's states, each named by what it has just read.
enum class State {
  recordStart,
  fieldStart,
  plainField,
  quotedField,
  quoteInQuotedField,  // a quote that closes the field or starts a doubled one
  lineBreak,           // a CR or LF outside quotes: the line ends with it
};

// The records of the text, fed one character at a time with the end of each
// line marked, as the reader gets the lines of a file opened without newline
// translation.
class StrictCsvReader {
 public:
  StrictCsvReader(char delimiter, size_t fieldLimit)
      : delimiter_(delimiter), fieldLimit_(fieldLimit) {}

  // False when the character is refused; refusal() says why.
  bool read(std::string_view character) {
    const char c = character.size() == 1 ? character[0] : '\0';
    const bool newline = c == '\r' || c == '\n';
    switch (state_) {
      case State::recordStart:
        if (newline) {
          state_ = State::lineBreak;
          return true;
        }
        state_ = State::fieldStart;
        return read(character);
      case State::fieldStart:
        if (newline) return endField(State::lineBreak);
        if (c == '"') {
          state_ = State::quotedField;
          return true;
        }
        if (c == delimiter_) return endField(State::fieldStart);
        state_ = State::plainField;
        return add(character);
      case State::plainField:
        if (newline) return endField(State::lineBreak);
        if (c == delimiter_) return endField(State::fieldStart);
        return add(character);  // a quote here is taken as it is
      case State::quotedField:
        if (c == '"') {
          state_ = State::quoteInQuotedField;
          return true;
        }
        return add(character);
      case State::quoteInQuotedField:
        if (c == '"') {
          state_ = State::quotedField;
          return add(character);
        }
        if (c == delimiter_) return endField(State::fieldStart);
        if (newline) return endField(State::lineBreak);
        refusal_ = std::string("'") + delimiter_ + "' expected after '\"'";
        return false;
      case State::lineBreak:
        return true;  // the LF of a CR LF
    }
    return true;
  }

  // The end of a line: the record ends unless a quoted field goes on.
  void endLine() {
    if (state_ == State::quotedField) return;
    if (state_ != State::lineBreak) endField(state_);
    records_.push_back(std::move(record_));
    record_.clear();
    state_ = State::recordStart;
  }

  // The end of the text; false when it ends inside quotes.
  bool finish() {
    if (state_ == State::quotedField) refusal_ = "unexpected end of data";
    return refusal_.empty();
  }

  std::vector<std::vector<std::string>>& records() { return records_; }
  const std::string& refusal() const { return refusal_; }

 private:
  bool add(std::string_view character) {
    if (++fieldCharacters_ > fieldLimit_) {
      refusal_ = "field larger than field limit (" + std::to_string(fieldLimit_) + ")";
      return false;
    }
    field_ += character;
    return true;
  }

  bool endField(State next) {
    record_.push_back(std::move(field_));
    field_.clear();
    fieldCharacters_ = 0;
    state_ = next;
    return true;
  }

  const char delimiter_;
  const size_t fieldLimit_;
  State state_ = State::recordStart;
  std::string field_;
  size_t fieldCharacters_ = 0;
  std::vector<std::string> record_;
  std::vector<std::vector<std::string>> records_;
  std::string refusal_;
};

// Bytes of the UTF-8 character at `pos` of text this file decoded itself.
size_t utf8CharacterLength(std::string_view text, size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

struct Decoding {
  std::string utf8;
  std::string refusal;
};

// UTF-16LE behind its byte-order mark, as Python's "utf-16" codec decodes it
// in strict mode: a surrogate must be one of a pair, and nothing may be left
// over at the end.
Decoding decodeUtf16(std::string_view bytes) {
  if (!bytes.starts_with("\xFF\xFE")) return {{}, "no UTF-16LE byte-order mark"};
  Decoding decoding;
  const auto unitAt = [&](size_t pos) {
    return char32_t(static_cast<unsigned char>(bytes[pos]) |
                    static_cast<unsigned char>(bytes[pos + 1]) << 8);
  };
  for (size_t pos = 2; pos < bytes.size(); pos += 2) {
    if (pos + 1 == bytes.size()) return {{}, "truncated data at byte " + std::to_string(pos)};
    char32_t unit = unitAt(pos);
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
      return {{}, "illegal UTF-16 surrogate at byte " + std::to_string(pos)};
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      const bool paired =
          pos + 3 < bytes.size() && unitAt(pos + 2) >= 0xDC00 && unitAt(pos + 2) <= 0xDFFF;
      if (!paired) return {{}, "illegal UTF-16 surrogate at byte " + std::to_string(pos)};
      unit = 0x10000 + ((unit - 0xD800) << 10) + (unitAt(pos + 2) - 0xDC00);
      pos += 2;
    }
    appendUtf8(decoding.utf8, unit);
  }
  return decoding;
}

// The records of `text`, whose characters `characterLength` finds (0 where
// the bytes are no character of `encoding`).
CsvReading readRecords(std::string_view text, char delimiter, size_t fieldLimit,
                       size_t (*characterLength)(std::string_view, size_t),
                       std::string_view encoding) {
  StrictCsvReader reader(delimiter, fieldLimit);
  size_t line = 1;
  for (size_t pos = 0; pos < text.size();) {
    const size_t length = characterLength(text, pos);
    if (length == 0) {
      return {{}, "not " + std::string(encoding) + " at byte " + std::to_string(pos)};
    }
    if (!reader.read(text.substr(pos, length))) {
      return {{}, "line " + std::to_string(line) + ": " + reader.refusal()};
    }
    pos += length;
    // A line ends after LF, after CR LF, after a CR alone and at the end.
    const char last = text[pos - 1];
    const bool lineEnds =
        last == '\n' || (last == '\r' && (pos == text.size() || text[pos] != '\n'));
    if (lineEnds || pos == text.size()) {
      reader.endLine();
      ++line;
    }
  }
  if (!reader.finish()) return {{}, reader.refusal()};
  return {std::move(reader.records()), {}};
}

using Records = std::vector<std::vector<std::string>>;

// The records `read` gives for the bytes of `file`; nothing, and a test
// failure, when the file cannot be read or the reader refuses it.
std::optional<Records> readFileStrictly(const std::filesystem::path& file,
                                        const std::function<CsvReading(std::string_view)>& read) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot read " << file;
    return std::nullopt;
  }
  const std::string bytes(std::istreambuf_iterator<char>(in), {});
  CsvReading reading = read(bytes);
  if (!reading.refusal.empty()) {
    ADD_FAILURE() << file << ": " << reading.refusal;
    return std::nullopt;
  }
  return std::move(reading.records);
}

}  // namespace

CsvReading readCsvText(std::string_view text, size_t fieldLimit) {
  return readRecords(text, ',', fieldLimit, gbkCharacterLength, "GBK");
}

CsvReading readUtf16TabText(std::string_view bytes, size_t fieldLimit) {
  Decoding decoding = decodeUtf16(bytes);
  if (!decoding.refusal.empty()) return {{}, decoding.refusal};
  return readRecords(decoding.utf8, '\t', fieldLimit, utf8CharacterLength, "UTF-8");
}

std::optional<Records> readCsvStrictly(const std::filesystem::path& file, size_t fieldLimit) {
  return readFileStrictly(file,
                          [&](std::string_view bytes) { return readCsvText(bytes, fieldLimit); });
}

std::optional<Records> readUtf16TabStrictly(const std::filesystem::path& file, size_t fieldLimit) {
  return readFileStrictly(
      file, [&](std::string_view bytes) { return readUtf16TabText(bytes, fieldLimit); });
}

std::string utf16LeFileBytes(std::string_view utf8) {
  std::string bytes = "\xFF\xFE";
  for (size_t pos = 0; pos < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[pos]);
    const size_t length = utf8CharacterLength(utf8, pos);
    char32_t unit = length == 1 ? lead : lead & (0xFF >> (length + 1));
    for (size_t i = 1; i < length; ++i) unit = unit << 6 | (utf8[pos + i] & 0x3F);
    pos += length;
    if (unit >= 0x10000) {
      const char32_t high = 0xD800 + ((unit - 0x10000) >> 10);
      bytes += char(high & 0xFF);
      bytes += char(high >> 8);
      unit = 0xDC00 + ((unit - 0x10000) & 0x3FF);
    }
    bytes += char(unit & 0xFF);
    bytes += char(unit >> 8);
  }
  return bytes;
}

}  // namespace shopmover
