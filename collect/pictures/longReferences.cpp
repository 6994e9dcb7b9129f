#include "collect/pictures/longReferences.h"

#include <algorithm>

#include "collect/pictures/pictureNames.h"
#include "platform/runDirectory.h"
#include "text/gbkText.h"

namespace shopmover {

namespace {

// The marketplace takes titles of up to 60 bytes: 30 Chinese characters.
const std::string& longestTitle() {
  static const std::string title(30, 'W');
  return title;
}

size_t characterCount(std::string_view text) {
  size_t count = 0;
  for (size_t at = 0; at < text.size(); at += charLengthAt(text, at)) ++count;
  return count;
}

}  // namespace

size_t longestDescriptionReference(std::string_view pictureFolder, std::string_view title) {
  const std::string folder =
      descriptionPictureFolder(pictureFolder, title.empty() ? longestTitle() : title);
  // The longest type of a picture read whole ("tiff", "webp"); any address
  // gives a name of the same length.
  return characterCount(fileUrl(descriptionPictureFile(folder, "", "tiff")));
}

std::string longReferenceWarning(std::string_view pictureFolder, const ListedItems& items) {
  size_t longest = 0;
  for (int row = 1; row <= items.count(); ++row) {
    longest = std::max(longest, longestDescriptionReference(pictureFolder, items.row(row).title));
  }
  if (longest <= kLongestFollowedReference) return {};
  return gbk(" 注意：数据包的路径太长，描述图片的本地地址最长将有 " +
             formatInteger(static_cast<long long>(longest)) + " 个字符，超过 " +
             formatInteger(static_cast<long long>(kLongestFollowedReference)) +
             " 个字符，淘宝助理和浏览器可能打不开这些图片；请把数据包存到路径较短的文件夹。\r\n");
}

}  // namespace shopmover
