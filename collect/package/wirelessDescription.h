#pragma once
// The mobile description (无线详情) of an item, which the listing tool takes
// as a small XML text: "<wapDesc>", then in the description's order
// "<img>ADDRESS</img>" for each picture and "<txt>TEXT</txt>" for each run of
// text, then "</wapDesc>". Pure function; thread-safe. Texts are GBK.

#include <span>
#include <string>
#include <string_view>

#include "collect/item/ItemRecord.h"

namespace shopmover {

// Built from the cleaned description, whose double quotes come doubled, after
// the picture pass: a picture it stored is given by the web address its local
// reference replaced (`storedPictures`), so a phone never meets a "file:///"
// reference; a picture it removed is gone from both. A picture is an image
// tag's first quoted web address ("http://", "https://", or "//", which is read
// over https); a tag without one gives nothing. A text is what stands between
// two tags, its character references decoded (those of the reply and those of
// the page within them) and white space trimmed; a run of white space alone
// gives nothing. "&", "<" and ">" in addresses and texts are written as
// references so the XML stays whole. Empty when the description holds neither
// a picture nor a text.
std::string wirelessDescription(std::string_view description,
                                std::span<const StoredDescriptionPicture> storedPictures);

}  // namespace shopmover
