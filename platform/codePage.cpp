#include "platform/codePage.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

namespace shopmover {
namespace {

// Code page 936 is a fixed table: single bytes below 0x80 are ASCII, 0x80 is
// the euro sign, and a lead byte 0x81..0xFE with a trail byte 0x40..0xFE
// (not 0x7F) is one character of the Basic Multilingual Plane. The tables are
// filled once from the system's converter and then used without it, which is
// many times faster on the large replies the workers convert, and makes the
// replacement of what cannot be converted the same on every system.
constexpr char32_t kUnmapped = 0;
constexpr size_t kPairCount = 0x7E * 0xBF;  // leads 0x81..0xFE, trails 0x40..0xFE

size_t pairIndex(unsigned char lead, unsigned char trail) {
  return size_t(lead - 0x81) * 0xBF + size_t(trail - 0x40);
}

struct Cp936Tables {
  std::array<char16_t, kPairCount> pairToUnicode{};
  std::array<uint16_t, 0x10000> unicodeToGbk{};  // 0 = no GBK form
  char16_t euro = 0;
};

#ifdef _WIN32

// The system's converter for code page 936, one character at a time.
class SystemCp936 {
 public:
  bool ready() const { return true; }
  char32_t convert(const char* bytes, size_t length) const {
    wchar_t unit = 0;
    const int n = MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, bytes, int(length), &unit, 1);
    return n == 1 ? char32_t(unit) : kUnmapped;
  }
};

#else

class SystemCp936 {
 public:
  SystemCp936() : cd_(iconv_open("UTF-32LE", "CP936")) {}
  ~SystemCp936() {
    if (ready()) iconv_close(cd_);
  }
  SystemCp936(const SystemCp936&) = delete;
  SystemCp936& operator=(const SystemCp936&) = delete;

  bool ready() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  char32_t convert(const char* bytes, size_t length) const {
    char32_t unit = kUnmapped;
    char* src = const_cast<char*>(bytes);
    char* dst = reinterpret_cast<char*>(&unit);
    size_t srcLeft = length, dstLeft = sizeof unit;
    if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == size_t(-1) || srcLeft != 0) {
      return kUnmapped;
    }
    return unit;
  }

 private:
  iconv_t cd_;
};

#endif

std::unique_ptr<Cp936Tables> buildTables() {
  auto tables = std::make_unique<Cp936Tables>();
  const SystemCp936 system;
  if (!system.ready()) return tables;
  const char euro = '\x80';
  char32_t euroUnit = system.convert(&euro, 1);
  if (euroUnit <= 0xFFFF) tables->euro = char16_t(euroUnit);
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      const char pair[2] = {char(lead), char(trail)};
      char32_t unit = system.convert(pair, 2);
      if (unit == kUnmapped || unit > 0xFFFF) continue;
      tables->pairToUnicode[pairIndex(lead, trail)] = char16_t(unit);
      if (tables->unicodeToGbk[unit] == 0) tables->unicodeToGbk[unit] = uint16_t(lead << 8 | trail);
    }
  }
  if (tables->euro) tables->unicodeToGbk[tables->euro] = 0x80;
  return tables;
}

const Cp936Tables& tables() {
  static const std::unique_ptr<Cp936Tables> instance = buildTables();
  return *instance;
}

// Decodes one UTF-8 sequence at `pos`; returns its length, or 0 when the
// bytes there are not a well-formed sequence (overlong forms and surrogates
// included).
size_t decodeUtf8(std::string_view in, size_t pos, char32_t& unit) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(in[pos + i]); };
  const unsigned char lead = byte(0);
  size_t length;
  char32_t min;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, min = 0x80, unit = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, min = 0x800, unit = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, min = 0x10000, unit = lead & 0x07;
  } else {
    return 0;
  }
  if (pos + length > in.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    unit = unit << 6 | (byte(i) & 0x3F);
  }
  if (unit < min || unit > 0x10FFFF || (unit >= 0xD800 && unit <= 0xDFFF)) return 0;
  return length;
}

// Copies the ASCII bytes at the start of `src`, eight at a time while it can,
// and answers how many. `dst` must have room for `available` bytes.
size_t copyAsciiRun(const char* src, size_t available, char* dst) {
  constexpr uint64_t kHighBits = 0x8080808080808080ULL;
  size_t copied = 0;
  while (copied + 8 <= available) {
    uint64_t word;
    std::memcpy(&word, src + copied, 8);
    std::memcpy(dst + copied, &word, 8);
    if (const uint64_t high = word & kHighBits) {
      if constexpr (std::endian::native == std::endian::little) {
        return copied + size_t(std::countr_zero(high) / 8);
      }
      break;
    }
    copied += 8;
  }
  while (copied < available && static_cast<unsigned char>(src[copied]) < 0x80) {
    dst[copied] = src[copied];
    ++copied;
  }
  return copied;
}

// Chinese text and its full-width punctuation are three-byte sequences of the
// Basic Multilingual Plane: converts the run of those at the start of `src`
// without the general decoder, moves `dst` past the GBK bytes and answers how
// many input bytes it took. Leads E0 (overlong forms) and ED (surrogates),
// and characters without a double-byte GBK form, are left to the decoder.
size_t convertThreeByteRun(const Cp936Tables& table, const char* src, size_t available,
                           char*& dst) {
  size_t taken = 0;
  while (taken + 3 <= available) {
    const unsigned lead = static_cast<unsigned char>(src[taken]);
    const unsigned second = static_cast<unsigned char>(src[taken + 1]);
    const unsigned third = static_cast<unsigned char>(src[taken + 2]);
    if (lead < 0xE1 || lead > 0xEF || lead == 0xED) break;
    if ((second & 0xC0) != 0x80 || (third & 0xC0) != 0x80) break;
    const uint16_t code = table.unicodeToGbk[(lead & 0x0F) << 12 | (second & 0x3F) << 6 |
                                             (third & 0x3F)];
    if (code < 0x100) break;
    dst[0] = char(code >> 8);
    dst[1] = char(code & 0xFF);
    dst += 2;
    taken += 3;
  }
  return taken;
}

// Decodes the GBK character at `pos` (not ASCII) into `unit`, U+FFFD where
// the table has none, and answers how many bytes it took.
size_t decodeGbk(const Cp936Tables& table, std::string_view gbk, size_t pos, char32_t& unit) {
  const unsigned char lead = static_cast<unsigned char>(gbk[pos]);
  unit = kUnmapped;
  size_t used = 1;
  if (lead == 0x80) {
    unit = table.euro;
  } else if (lead <= 0xFE && pos + 1 < gbk.size()) {
    const unsigned char trail = static_cast<unsigned char>(gbk[pos + 1]);
    if (trail >= 0x40) used = 2;  // a pair, even one the table cannot map
    if (trail >= 0x40 && trail <= 0xFE) unit = table.pairToUnicode[pairIndex(lead, trail)];
  }
  if (unit == kUnmapped) unit = U'\uFFFD';
  return used;
}

}  // namespace

void appendUtf8(std::string& utf8, char32_t codePoint) {
  if (codePoint < 0x80) {
    utf8 += char(codePoint);
  } else if (codePoint < 0x800) {
    utf8 += char(0xC0 | (codePoint >> 6));
    utf8 += char(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    utf8 += char(0xE0 | (codePoint >> 12));
    utf8 += char(0x80 | ((codePoint >> 6) & 0x3F));
    utf8 += char(0x80 | (codePoint & 0x3F));
  } else {
    utf8 += char(0xF0 | (codePoint >> 18));
    utf8 += char(0x80 | ((codePoint >> 12) & 0x3F));
    utf8 += char(0x80 | ((codePoint >> 6) & 0x3F));
    utf8 += char(0x80 | (codePoint & 0x3F));
  }
}

std::string gbkToUtf8(std::string_view gbk) {
  const Cp936Tables& table = tables();
  std::string out;
  out.reserve(gbk.size() * 3 / 2);
  for (size_t pos = 0; pos < gbk.size();) {
    const unsigned char lead = static_cast<unsigned char>(gbk[pos]);
    if (lead < 0x80) {
      out += char(lead);
      ++pos;
      continue;
    }
    char32_t unit;
    pos += decodeGbk(table, gbk, pos, unit);
    appendUtf8(out, unit);
  }
  return out;
}

std::string gbkToUtf16Le(std::string_view gbk) {
  const Cp936Tables& table = tables();
  std::string out;
  out.reserve(gbk.size() * 2);
  for (size_t pos = 0; pos < gbk.size();) {
    char32_t unit = static_cast<unsigned char>(gbk[pos]);
    if (unit < 0x80) {
      ++pos;
    } else {
      pos += decodeGbk(table, gbk, pos, unit);
    }
    // Every character of code page 936 lies in the Basic Multilingual Plane:
    // one 16-bit unit each.
    out += char(unit & 0xFF);
    out += char(unit >> 8);
  }
  return out;
}

std::string utf8ToGbk(std::string_view utf8) {
  const Cp936Tables& table = tables();
  // Every sequence gives at most as many GBK bytes as it has UTF-8 bytes, so
  // the output never overtakes the input.
  std::string out(utf8.size(), '\0');
  char* dst = out.data();
  const char* const src = utf8.data();
  const size_t size = utf8.size();
  for (size_t pos = 0; pos < size;) {
    const size_t ascii = copyAsciiRun(src + pos, size - pos, dst);
    pos += ascii;
    dst += ascii;
    pos += convertThreeByteRun(table, src + pos, size - pos, dst);
    if (pos >= size || static_cast<unsigned char>(src[pos]) < 0x80) continue;

    char32_t unit = 0;
    const size_t length = decodeUtf8(utf8, pos, unit);
    const uint16_t code = length && unit <= 0xFFFF ? table.unicodeToGbk[unit] : 0;
    if (code == 0) {
      *dst++ = '?';
    } else if (code < 0x100) {
      *dst++ = char(code);
    } else {
      *dst++ = char(code >> 8);
      *dst++ = char(code & 0xFF);
    }
    pos += length ? length : 1;
  }
  out.resize(size_t(dst - out.data()));
  return out;
}

}  // namespace shopmover
