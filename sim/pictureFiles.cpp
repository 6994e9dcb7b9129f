/*
 * Builds the bodies of simulated picture files. Each image is assembled once, on first use, into a
 * function-local static string. pictureBytes copies that string and appends the caller's tag, so
 * two pictures of the same kind still differ byte for byte. The htmlError kind answers the picture
 * host's HTML page instead, and the empty kind an empty body.
 */
#include "sim/pictureFiles.h"

#include <cstdint>
#include <initializer_list>

namespace shopmover::sim {
namespace {

// Builds the string from the range, not from a C string, so the zero bytes the images contain stay
// in; each value becomes one char.
std::string bytesOf(std::initializer_list<uint8_t> bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// A DHT segment with one code of length 1 for the symbol 0.
std::string huffmanTable(uint8_t tableClassAndId) {
  // Six header bytes come first, then fifteen zero counts and one symbol byte, 22 bytes in all.
  std::string segment = bytesOf({0xFF, 0xC4, 0x00, 0x14, tableClassAndId, 0x01});
  segment.append(15, '\0');  // no codes of lengths 2..16
  segment += '\0';           // the symbol
  return segment;
}

// A 1x1 grey baseline JPEG: one quantisation table of ones, single-code
// Huffman tables (DC difference 0, then end of block), one entropy byte.
const std::string& jpegImage() {
  // The lambda runs once, on the first call, and later calls return the same string; C++ makes the
  // initialisation of a function-local static thread-safe.
  static const std::string image = [] {
    std::string bytes = bytesOf({0xFF, 0xD8,  // SOI
                                 0xFF, 0xE0, 0x00, 0x10, 'J',  'F',  'I',  'F',  0x00,
                                 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00,  // APP0
                                 0xFF, 0xDB, 0x00, 0x43, 0x00});                        // DQT
    // The 64 table entries, one for each coefficient of the 8x8 block.
    bytes.append(64, '\x01');
    bytes += bytesOf(
        {0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x01, 0x00, 0x01, 0x01, 0x01, 0x11, 0x00});  // SOF0
    bytes += huffmanTable(0x00);                                                          // DC
    bytes += huffmanTable(0x10);                                                          // AC
    bytes += bytesOf({0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00,         // SOS
                      0x3F,                                                               // data
                      0xFF, 0xD9});                                                       // EOI
    return bytes;
  }();
  return image;
}

// A 1x1 RGB PNG.
const std::string& pngImage() {
  static const std::string image =
      bytesOf({0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
               0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00,
               0x00, 0x90, 0x77, 0x53, 0xDE, 0x00, 0x00, 0x00, 0x0C, 0x49, 0x44, 0x41, 0x54, 0x78,
               0x9C, 0x63, 0x78, 0xE0, 0xA0, 0x00, 0x00, 0x03, 0x44, 0x01, 0x41, 0x73, 0xC1, 0x90,
               0x92, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82});
  return image;
}

// A 1x1 transparent GIF.
const std::string& gifImage() {
  static const std::string image = bytesOf(
      {'G',  'I',  'F',  '8',  '9',  'a',  0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xFF, 0xFF,
       0xFF, 0x00, 0x00, 0x00, 0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00,
       0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B});
  return image;
}

// A lossless 1x1 WebP.
const std::string& webpImage() {
  static const std::string image =
      bytesOf({'R',  'I',  'F',  'F',  0x1A, 0x00, 0x00, 0x00, 'W',  'E',  'B',  'P',
               'V',  'P',  '8',  'L',  0x0D, 0x00, 0x00, 0x00, 0x2F, 0x00, 0x00, 0x00,
               0x10, 0x07, 0x10, 0x11, 0x11, 0x88, 0x88, 0xFE, 0x07, 0x00});
  return image;
}

}  // namespace

// Returns a fresh string on each call, so a caller may change it without touching the shared
// image.
std::string pictureBytes(PictureKind kind, std::string_view tag) {
  switch (kind) {
    case PictureKind::jpeg:
    // jpegAsHtml gets the very same bytes as jpeg; this function makes no difference between the
    // two kinds.
    case PictureKind::jpegAsHtml:
      return jpegImage() + std::string(tag);
    case PictureKind::webp:
      return webpImage() + std::string(tag);
    case PictureKind::png:
      return pngImage() + std::string(tag);
    case PictureKind::gif:
      return gifImage() + std::string(tag);
    case PictureKind::empty:
      return {};
    // The tag is not used here, so every error body is identical.
    case PictureKind::htmlError:
      return pictureErrorPage();
  }
  // Reached only for a value outside the enumerators handled above; it answers an empty body.
  return {};
}

std::string pictureErrorPage() {
  return "<html>\r\n<head><title>404 Not Found</title></head>\r\n<body bgcolor=\"white\">\r\n"
         "<center><h1>404 Not Found</h1></center>\r\n<hr><center>picture host</center>\r\n"
         "</body>\r\n</html>\r\n";
}

}  // namespace shopmover::sim
