#pragma once
// Reading a few elements out of a page's markup without a full HTML parser:
// start tags found one after another, their attributes, and the text of an
// element. Made for pages the marketplace writes; markup it does not write
// (comments holding tags, ">" inside attribute values) may be misread. Pure
// functions; thread-safe. Texts are GBK: "<", ">", "=" and quotes never stand
// inside a double-byte character, so they are looked for byte by byte.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace shopmover {

// One start tag: "<name ...>".
struct StartTag {
  std::string_view name;  // as written
  std::string_view text;  // from "<" to ">", both included
  size_t end = 0;         // the offset just after ">" in the searched markup
};

// The first start tag at or after `from` named `name` (case ignored; any
// name when empty) whose class attribute holds `className` as one of its
// words (any class when empty); nothing when there is none or the markup ends
// inside the tag.
std::optional<StartTag> nextStartTag(std::string_view markup, size_t from,
                                     std::string_view name = {}, std::string_view className = {});

// The value of attribute `name` (case ignored) as written between its quotes
// (or up to the next blank when unquoted); empty when the tag lacks it.
std::string_view attributeValue(std::string_view tagText, std::string_view name);

// The text of the element `tag` opens: what stands between it and the first
// closing tag of its name after it (the rest of the markup when there is
// none), its inner tags removed, character references decoded once and
// white space trimmed at both ends.
std::string elementText(std::string_view markup, const StartTag& tag);

// `text` without the white space (blanks, tabs, CR, LF, form feeds) at both ends.
std::string_view trimWhiteSpace(std::string_view text);

// The digits right after "?NAME=" or "&NAME=" in an address (with "&amp;"
// read as "&"); empty when there are none.
std::string queryDigits(std::string_view address, std::string_view name);

}  // namespace shopmover
