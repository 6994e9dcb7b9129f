#pragma once
// How the package's picture files are named and typed: digests, the picture
// type read from the leading bytes, the per-run unique picture names and the
// description folder derived from an item title. All texts are GBK. The free
// functions are pure apart from the clock; PictureNamer is thread-safe.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace shopmover {

// The 16 characters from the 9th to the 24th of md5Hex(text).
std::string md5Short(std::string_view text);

// The whole seconds from 1970-01-01 08:00:00 to the current local time, times
// 1000, plus the current millisecond, in decimal.
std::string millisecondStamp();

// Whether `bytes` begin as a picture the listing tool shows: jpg, png, gif,
// bmp or webp. The bytes decide, whatever type the server named.
bool isKnownPicture(std::string_view bytes);

// The picture type from the first ten bytes: "jpg", "tga", "gif", "png",
// "bmp", "pcx", "tiff", "ico", "cur", "iff", "webp", "ani"; otherwise the upper-case
// hex digits of the first five bytes (fewer for shorter data) followed by
// ".JPG" (just ".JPG" for empty data).
std::string pictureType(std::string_view bytes);

// Every byte as "%" and two upper-case hex digits.
std::string percentEncodeEveryByte(std::string_view text);

// The description folder of an item: its title without "/", "\", ".", "%",
// blanks, the characters Windows refuses in names (: * ? " < > |) and control
// characters, so the folder stays inside the picture folder on any system; a
// name Windows keeps for a device (see isReservedDeviceName) gets a "_" after it.
std::string descriptionFolderName(std::string_view title);

// The folder an item's description pictures go to: the item's description
// folder inside `pictureFolder` (GBK), or the picture folder itself when the
// title leaves no name.
std::string descriptionPictureFolder(std::string_view pictureFolder, std::string_view title);

// The file a description picture from `address` of type `type` is stored
// in, inside its item's description picture `folder`.
std::string descriptionPictureFile(std::string_view folder, std::string_view address,
                                   std::string_view type);

// Names the main and property pictures of one run: 32 lower-case hex digits
// of md5Hex(millisecondStamp + title + item id + serial). The serial, unique
// within the run, keeps two pictures named in the same millisecond apart.
class PictureNamer {
 public:
  std::string nextName(std::string_view title, std::string_view itemId);

 private:
  std::atomic<std::uint64_t> serial_{0};
};

}  // namespace shopmover
