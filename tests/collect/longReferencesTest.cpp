#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collect/pictures/longReferences.h"
#include "platform/runDirectory.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

// A picture folder whose longest reference for `title` has exactly
// `characters` characters.
std::string folderGiving(size_t characters, std::string_view title) {
  const size_t base = longestDescriptionReference("/", title);
  return "/" + std::string(characters - base, 'p');
}

TEST(LongReferences, ReferencesAreCountedInCharactersFolderAndTitleAndFileName) {
  const std::string chineseTitle = gbk("连衣裙");
  // "file:///" (or "file://" before an absolute path here), the folder, the
  // title's folder, 16 digits and ".tiff".
  EXPECT_EQ(longestDescriptionReference("/shop/a", chineseTitle),
            fileUrl("/shop/a").size() + 1 + 3 + 1 + 16 + 5);
  // Blanks and dots leave the title's folder; an empty title counts as 30.
  EXPECT_EQ(longestDescriptionReference("/shop/a", "a b.c"),
            longestDescriptionReference("/shop/a", "abc"));
  EXPECT_EQ(longestDescriptionReference("/shop/a", ""),
            longestDescriptionReference("/shop/a", std::string(30, 'x')));
}

TEST(LongReferences, TheWarningComesOnlyPastTwoHundredFifty) {
  const std::string title = gbk("宝贝");
  const std::vector<ListedItem> items = {{"a", "1", "", ""}, {title, "2", "", ""}};
  EXPECT_EQ(longReferenceWarning(folderGiving(250, title), items), "");
  const std::string warning = longReferenceWarning(folderGiving(251, title), items);
  EXPECT_NE(warning.find(gbk("最长将有 251 个字符，超过 250 个字符")), std::string::npos)
      << warning;
  EXPECT_EQ(
      longReferenceWarning(folderGiving(251, title), std::vector<ListedItem>{{"", "1", "", ""}})
          .empty(),
      false);
  EXPECT_EQ(longReferenceWarning("/short", std::vector<ListedItem>{}), "");
}

}  // namespace
}  // namespace shopmover
