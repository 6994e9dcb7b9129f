#pragma once
// The character references of a web page's text, as a page writes a title
// or an item description: "&amp;", "&lt;", "&gt;", "&quot;", "&apos;",
// "&nbsp;", the typographic quotes and ellipsis of the marketplace's
// description editor ("&ldquo;", "&rdquo;", "&hellip;") and the numeric forms
// "&#N;" and "&#xH;". Pure function; thread-safe. Texts are GBK.

#include <string>
#include <string_view>

namespace shopmover {

// `text` with every reference decoded once, left to right ("&amp;amp;"
// gives "&amp;"). A no-break space becomes a blank, a character GBK lacks
// "?". A reference that is not whole or names no character ("&amp" without
// its ";", "&#xZZ;", "&#99999999;", "&#0;") stays as written.
std::string decodeCharacterReferences(std::string_view text);

// The GBK text of one Unicode character, as a title shows it: a no-break
// space as a blank, a character GBK lacks (or no character) as "?".
std::string codePointText(char32_t codePoint);

}  // namespace shopmover
