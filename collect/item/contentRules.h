#pragma once
// The rules that turn reply values into package values: cleaning of title
// and description, price adjustment, uniform stock and the code mappings.
// Pure functions of their text and the run's options; thread-safe. All texts
// GBK.

#include <string>
#include <string_view>

#include "collect/options/RunOptions.h"

namespace shopmover {

// The user's replacement pairs of the configuration page, in order: every
// occurrence of a non-empty replaceFrom becomes its replaceTo. Applied to the
// title and the description as read, before their cleaning, so that what a
// pair puts in is cleaned like the rest. The title is replaced whole.
std::string applyReplacements(std::string_view text, const RunOptions& options);

// applyReplacements on the description's text outside its tags only, so
// that tags, their attributes and picture addresses never change. A tag runs
// from "<" (or "&lt;", as the reply escapes it) to the next ">" (or "&gt;");
// an opening without a closing after it is text. A match never spans a tag.
// Linear in the description's length.
std::string applyReplacementsOutsideTags(std::string_view description, const RunOptions& options);

// "&amp;" → blank, "amp;" → "", "&apos;" → "'", and "*", "|", "<", ">", ".",
// "?" → blank. Not trimmed.
std::string cleanTitle(std::string_view title);

// Makes the description fit a quoted CSV column: raw double quotes are
// doubled, then "&quot;" becomes two double quotes, "," the full-width "，",
// the escaped angle brackets, blanks and typographic quotes are restored and
// CR LF pairs removed.
std::string cleanDescription(std::string_view description);

// With a price adjustment: number(price) × percent ÷ 100 in the "%.13g"
// form, rounded to the adjustment's decimals as roundedPrice does; otherwise
// the price exactly as given.
std::string adjustedPrice(std::string_view price, const RunOptions& options);

// With a uniform stock: that figure; otherwise the quantity as read.
std::string stockFor(std::string_view quantity, const RunOptions& options);

// The item's own quantity, which the marketplace requires to be the sum of its
// SKUs' quantities: with a uniform stock N, N for an item without SKUs and N
// times `skuCount` for one with SKUs; otherwise `num` as read.
std::string itemQuantityFor(std::string_view num, int skuCount, const RunOptions& options);

// "seller"/"buyer" to the layout's code, empty → "0", other texts unchanged.
std::string freightPayerCode(std::string_view freightPayer, PackageFormat format);

// empty → "100", "onsale" → "200", other texts unchanged.
std::string approveStatusCode(std::string_view approveStatus);

// "true" → "1", anything else → "0".
std::string warrantyCode(std::string_view hasWarranty);

// Appends ";" unless the last ";" is the first character.
std::string closeProps(std::string_view props);

// Appends ";".
std::string closeAlias(std::string_view propertyAlias);

}  // namespace shopmover
