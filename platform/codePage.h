#pragma once
// Conversion between code page 936 (GBK) and UTF-8, and from GBK to UTF-16.
// A character the target cannot hold becomes the replacement character
// (U+FFFD in UTF-8 and UTF-16, "?" in GBK); conversion never fails.
// Thread-safe.

#include <string>
#include <string_view>

namespace shopmover {

std::string gbkToUtf8(std::string_view gbk);
std::string utf8ToGbk(std::string_view utf8);
// UTF-16LE bytes, without a byte-order mark.
std::string gbkToUtf16Le(std::string_view gbk);
// Appends one Unicode code point as UTF-8.
void appendUtf8(std::string& utf8, char32_t codePoint);

}  // namespace shopmover
