#include "collect/pictures/pictureNames.h"

#include <chrono>
#include <ctime>

#include "collect/item/md5.h"
#include "collect/package/packagePath.h"
#include "platform/localClock.h"
#include "text/gbkText.h"
#include "text/hexText.h"

namespace shopmover {
namespace {

struct TypeSignature {
  std::string_view leadingHex;
  std::string_view type;
};

// Checked in this order; the first prefix that matches names the type.
constexpr TypeSignature kTypeSignatures[] = {
    {"FFD8", "jpg"},
    {"0000020000", "tga"},
    {"0000100000", "tga"},
    {"474946383961", "gif"},
    {"474946383761", "gif"},
    {"89504E47", "png"},
    {"424D", "bmp"},
    {"0A", "pcx"},
    {"4D4D", "tiff"},
    {"4949", "tiff"},
    {"0000010001002020", "ico"},
    {"0000020001002020", "cur"},
    {"464F524D", "iff"},
    {"52494646", "ani"},
};

bool isWebp(std::string_view bytes) {
  return bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP";
}

}  // namespace

std::string md5Short(std::string_view text) { return md5Hex(text).substr(8, 16); }

std::string millisecondStamp() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  // The local wall-clock time read as if it were UTC, less the eight hours
  // that separate the counting origin from 1970-01-01 00:00:00.
  const long long localSeconds = localWallClockSeconds(system_clock::to_time_t(now)) - 8 * 3600;
  const long long millisecond = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  return formatInteger(localSeconds * 1000 + millisecond);
}

bool isKnownPicture(std::string_view bytes) {
  return bytes.starts_with("\xFF\xD8\xFF") || bytes.starts_with("\x89PNG") ||
         bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a") || bytes.starts_with("BM") ||
         isWebp(bytes);
}

std::string pictureType(std::string_view bytes) {
  // A WebP file is a RIFF container, as an animated cursor is.
  if (isWebp(bytes)) return "webp";
  const std::string leadingHex = hexText(bytes.substr(0, 10), HexLetters::upper);
  for (const TypeSignature& signature : kTypeSignatures) {
    if (leadingHex.starts_with(signature.leadingHex)) {
      return std::string(signature.type);
    }
  }
  // Ten hex digits are the first five bytes.
  return leadingHex.substr(0, 10) + ".JPG";
}

std::string percentEncodeEveryByte(std::string_view text) {
  const std::string hex = hexText(text, HexLetters::upper);
  std::string encoded;
  encoded.reserve(text.size() * 3);
  for (size_t i = 0; i < hex.size(); i += 2) {
    encoded += '%';
    encoded.append(hex, i, 2);
  }
  return encoded;
}

std::string descriptionFolderName(std::string_view title) {
  static constexpr std::string_view kDropped = "/\\.% :*?\"<>|\x7F";
  std::string name(title);
  for (char c : kDropped) name = replaceAll(name, std::string_view(&c, 1), "");
  for (char c = 0x01; c < 0x20; ++c) name = replaceAll(name, std::string_view(&c, 1), "");
  name = replaceAll(name, std::string_view("\0", 1), "");
  // A device name would make the folder the device itself on Windows.
  if (isReservedDeviceName(name)) name += "_";
  return name;
}

std::string descriptionPictureFolder(std::string_view pictureFolder, std::string_view title) {
  std::string folder(pictureFolder);
  const std::string name = descriptionFolderName(title);
  if (!name.empty()) folder += std::string(pathSeparator()) + name;
  return folder;
}

std::string descriptionPictureFile(std::string_view folder, std::string_view address,
                                   std::string_view type) {
  std::string file(folder);
  file += pathSeparator();
  file += md5Short(address);
  file += '.';
  file += type;
  return file;
}

std::string PictureNamer::nextName(std::string_view title, std::string_view itemId) {
  std::string hashed = millisecondStamp();
  hashed += title;
  hashed += itemId;
  hashed += formatInteger(static_cast<long long>(serial_.fetch_add(1)));
  return md5Hex(hashed);
}

}  // namespace shopmover
