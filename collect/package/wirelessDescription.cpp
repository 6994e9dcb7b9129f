#include "collect/package/wirelessDescription.h"

#include "text/characterReferences.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

// The description holds the reply's references as written, and within them
// the page's own: "&amp;nbsp;" is a blank, "&amp;amp;" an "&". The cleaning
// decoded only a few of them.
std::string plainText(std::string_view html) {
  return decodeCharacterReferences(decodeCharacterReferences(html));
}

std::string escapedForXml(std::string_view text) {
  return replaceAll(replaceAll(replaceAll(text, "&", "&amp;"), "<", "&lt;"), ">", "&gt;");
}

bool isImageTag(std::string_view tag) {
  if (!startsWithText(tag, "<img", true) || tag.size() < 5) return false;
  const char next = tag[4];
  return next == ' ' || next == '\t' || next == '\r' || next == '\n' || next == '/' || next == '>';
}

bool isWebAddress(std::string_view value) {
  return startsWithText(value, "http://", true) || startsWithText(value, "https://", true) ||
         startsWithText(value, "//");
}

class WapDescBuilder {
 public:
  explicit WapDescBuilder(std::span<const StoredDescriptionPicture> storedPictures)
      : storedPictures_(storedPictures) {}

  void addText(std::string_view run) {
    const std::string decoded = plainText(run);
    const std::string_view text = trimBlanksOfAnyKind(decoded);
    if (text.empty()) return;
    parts_ += "<txt>";
    parts_ += escapedForXml(text);
    parts_ += "</txt>";
  }

  void addTag(std::string_view tag) {
    if (!isImageTag(tag)) return;
    const std::string address = pictureAddress(tag);
    if (address.empty()) return;
    parts_ += "<img>";
    parts_ += escapedForXml(address);
    parts_ += "</img>";
  }

  std::string finish() const {
    if (parts_.empty()) return {};
    return "<wapDesc>" + parts_ + "</wapDesc>";
  }

 private:
  // The first quoted value of the tag that names a picture on the web, or
  // that the picture pass put in place of one; empty when there is none.
  std::string pictureAddress(std::string_view tag) const {
    for (size_t open = findText(tag, "\""); open != npos;) {
      const size_t close = findText(tag, "\"", open + 1);
      if (close == npos) break;
      std::string_view value = tag.substr(open + 1, close - open - 1);
      for (const StoredDescriptionPicture& stored : storedPictures_) {
        if (stored.localReference == value) {
          value = stored.address;
          break;
        }
      }
      if (isWebAddress(value)) {
        std::string address = plainText(value);
        if (startsWithText(address, "//")) address.insert(0, "https:");
        return address;
      }
      open = findText(tag, "\"", close + 1);
    }
    return {};
  }

  std::span<const StoredDescriptionPicture> storedPictures_;
  std::string parts_;
};

}  // namespace

std::string wirelessDescription(std::string_view description,
                                std::span<const StoredDescriptionPicture> storedPictures) {
  // The cleaning doubled every double quote for the package's quoted column.
  const std::string html = replaceAll(description, "\"\"", "\"");
  WapDescBuilder builder(storedPictures);
  size_t done = 0;
  while (done < html.size()) {
    const size_t tagStart = findText(html, "<", done);
    const size_t tagEnd = tagStart == npos ? npos : findText(html, ">", tagStart + 1);
    // An opening without a closing after it is text.
    if (tagEnd == npos) {
      builder.addText(std::string_view(html).substr(done));
      break;
    }
    builder.addText(std::string_view(html).substr(done, tagStart - done));
    builder.addTag(std::string_view(html).substr(tagStart, tagEnd + 1 - tagStart));
    done = tagEnd + 1;
  }
  return builder.finish();
}

}  // namespace shopmover
