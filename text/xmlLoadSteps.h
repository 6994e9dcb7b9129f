#pragma once
// The byte-level steps of the XML reader's loading pipeline (see XmlTree).
// Every delimiter they look for ("<", ">", "/", "=", double quote, white
// space) is below 0x40 and so never the trail byte of a GBK character: they
// work on raw bytes. White space here means space, TAB, CR and LF.
// All functions are thread-safe; makeMarker draws from a per-thread generator.
// Views handed out point into the caller's bytes and live as long as those.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace shopmover {

// True when the bytes hold nothing but white space (or nothing at all).
bool isXmlBlank(std::string_view bytes);

// The bytes without any white space, wherever it stands.
std::string stripWhitespace(std::string_view bytes);

// Removes all white space next to any "=", inside quoted values too, so that
// «x = "1"» becomes «x="1"».
std::string normaliseEquals(std::string_view bytes);

// The pieces between the separator bytes; n separators give n + 1 pieces.
std::vector<std::string_view> splitAtByte(std::string_view bytes, char separator);

// The pieces between the separator bytes that stand outside double quotes
// (each double quote toggles the state); the piece after the last separator
// is always added, so n separators give n + 1 pieces.
std::vector<std::string_view> splitOutsideQuotes(std::string_view bytes, char separator);

// The name of a closing-tag piece such as «/item>\r\n»: the piece without
// its white space, "/" and ">" bytes.
std::string closingName(std::string_view piece);

// Whether closingName(piece) is `name`, without building it.
bool closesElement(std::string_view piece, std::string_view name);

// For a document declared encoding="utf-8" (or any document, with `force`)
// stores its GBK form, converted from UTF-8 up to its first zero byte, into
// `converted` and returns true; a document declared gb2312 or anything else
// needs no conversion (false, `converted` untouched). The declaration is read
// from the word "encoding" (case ignored) to the next "?>", without "=" and
// double quotes, trimmed and lower-cased.
bool normaliseEncoding(std::string_view bytes, std::string& converted, bool force = false);

// "@" and `length` random capital letters that occur nowhere in `bytes`;
// empty after 100 draws that all occurred.
std::string makeMarker(std::string_view bytes, size_t length = 5);

}  // namespace shopmover
