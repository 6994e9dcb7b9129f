#pragma once
// The GBK text toolkit: every find, replace, trim and split of the program
// goes through here. Texts are GBK bytes; a double-byte character (lead byte
// 0x81..0xFE followed by a trail byte 0x40..0xFF) is one unit, so a search
// never matches from its trail byte, where "\" and "|" may stand. A lead
// byte followed by anything else (ASCII below 0x40, such as "&", "<" or a
// quote) stands alone, as the code page converter reads it; so does a lead
// byte dangling at the end of a text.
// Positions are 0-based byte offsets; npos means "not found".
// All functions are pure and thread-safe.

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace shopmover {

inline constexpr size_t npos = std::string_view::npos;

// Chinese text written in UTF-8 source, as GBK bytes. Converted once per call;
// hold the result in a static where it is used often.
std::string gbk(std::string_view utf8);

// Bytes the character starting at `pos` occupies: 2 for a GBK pair, else 1.
size_t charLengthAt(std::string_view text, size_t pos);

// First occurrence of `needle` at a character boundary at or after `from`
// (`from` is a boundary). An empty needle is found at `from`.
size_t findText(std::string_view text, std::string_view needle, size_t from = 0);
// The same, comparing ASCII letters without regard to case.
size_t findTextIgnoreCase(std::string_view text, std::string_view needle, size_t from = 0);
// Last occurrence at a character boundary, exact case.
size_t findLastText(std::string_view text, std::string_view needle);
bool containsText(std::string_view text, std::string_view needle, bool ignoreCase = false);
bool startsWithText(std::string_view text, std::string_view prefix, bool ignoreCase = false);
bool equalsIgnoreCase(std::string_view a, std::string_view b);

// Every occurrence replaced left to right without overlap; an empty `from`
// leaves the text as it is.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to,
                       bool ignoreCase = false);

// Pieces between occurrences of `separator` (a non-empty separator), all kept,
// the empty ones included.
std::vector<std::string> splitText(std::string_view text, std::string_view separator);

// ASCII letters changed; the bytes of double-byte characters left alone.
std::string toLowerAscii(std::string_view text);
std::string toUpperAscii(std::string_view text);

// Blanks (0x20) removed at both ends.
std::string_view trimBlanks(std::string_view text);
// Blanks and full-width blanks (A1 A1) removed at both ends.
std::string_view trimBlanksAndFullWidth(std::string_view text);
// Blanks, tabs, CR, LF and full-width blanks removed at both ends.
std::string_view trimBlanksOfAnyKind(std::string_view text);

// The part between two markers, exact case, first occurrences only:
// right empty → after the first left; left empty → before the first right;
// otherwise the text after the first left, up to the first right after it.
// Empty when a marker that is used does not occur.
std::string fieldBetween(std::string_view text, std::string_view left, std::string_view right);

// The listing code's marker search: "#引号" in a marker stands for a double
// quote; `left` is searched from the 1-based position `start` (0 and 1 both
// mean the beginning), `right` from the same position of the remainder after
// `left`. Case is ignored unless `caseSensitive`. Empty when either is missing.
std::string textBetween(std::string_view text, std::string_view left, std::string_view right,
                        size_t start = 0, bool caseSensitive = false);

// The part after the last occurrence of `marker` (exact case); empty when none.
std::string textAfterLast(std::string_view text, std::string_view marker);

// A number in the C "%.13g" form, whatever the process locale.
std::string formatNumber(double value);
// A text read as C atof reads it (leading white space skipped, no number → 0),
// whatever the process locale.
double readNumber(std::string_view text);
// The decimal form of an integer.
std::string formatInteger(long long value);

// The log's date-time text: "2024年3月5日" followed by "9时5分7秒",
// "9时5分" (second 0), "9时" (minute and second 0) or nothing at midnight.
std::string logTimeText(const std::tm& local);
// A log line: the current local date-time text directly followed by the
// message (which carries its own leading blanks and closing CR LF).
std::string logLine(std::string_view message);

}  // namespace shopmover
