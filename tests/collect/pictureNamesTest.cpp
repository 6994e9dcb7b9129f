/*
 * Tests the helpers that name downloaded pictures and description folders. pictureType reads a
 * type from the leading bytes. md5Short takes the middle of the MD5 hex digest, and
 * percentEncodeEveryByte encodes all bytes. millisecondStamp counts from a local-time origin,
 * PictureNamer gives distinct names within one run, and descriptionFolderName removes what file
 * systems reject.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <set>

#include "collect/item/md5.h"
#include "collect/pictures/pictureNames.h"
#include "tests/support/scopedEnvironment.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

// Data matching no known start gives at most its first five bytes as upper-case hex digits, then
// ".JPG". A four-byte input gives eight digits, and empty data gives ".JPG" alone.
TEST(PictureType, ReadsTheTypeFromTheLeadingBytes) {
  struct Case {
    std::string bytes;
    std::string type;
  };
  const Case cases[] = {
      {std::string("\xFF\xD8\xFF\xE0", 4), "jpg"},
      {std::string("\x00\x00\x02\x00\x00\x01", 6), "tga"},
      {std::string("\x00\x00\x10\x00\x00", 5), "tga"},
      {"GIF89a....", "gif"},
      {"GIF87a", "gif"},
      {"\x89PNG\r\n\x1A\n", "png"},
      {"BM6\x0C", "bmp"},
      {"\x0A\x05\x01", "pcx"},
      {"MM\x00\x2A", "tiff"},
      {"II*\x00", "tiff"},
      {std::string("\x00\x00\x01\x00\x01\x00\x20\x20", 8), "ico"},
      {std::string("\x00\x00\x02\x00\x01\x00\x20\x20", 8), "cur"},
      {"FORM", "iff"},
      {"RIFF....ACON", "ani"},
      // Data of no known type: the digits of its first five bytes at most.
      {"<html><body>not found</body>", "3C68746D6C.JPG"},
      {"<html", "3C68746D6C.JPG"},
      {"<htm", "3C68746D.JPG"},
      {"ABCDEFGHIJKL", "4142434445.JPG"},
      {std::string("\x00\x00\x02\x00\x01\x00\x20\x21", 8), "0000020001.JPG"},
      {"", ".JPG"},
      // Two leading bytes of a tga header are not yet a tga.
      {std::string("\x00\x00", 2), "0000.JPG"},
  };
  for (const Case& c : cases) EXPECT_EQ(pictureType(c.bytes), c.type) << c.type;
}

// The short digest drops eight hex digits from each end of the 32, keeping the middle 16.
TEST(PictureNames, ShortDigestIsTheMiddleOfTheHexDigest) {
  // MD5("abc") = 900150983cd24fb0d6963f7d28e17f72
  EXPECT_EQ(md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(md5Short("abc"), "3cd24fb0d6963f7d");
}

TEST(PictureNames, PercentEncodesEveryByte) {
  // Every byte becomes %XX in upper case, even letters and digits that could stay as they are.
  EXPECT_EQ(percentEncodeEveryByte(gbk("中")), "%D6%D0");
  EXPECT_EQ(percentEncodeEveryByte("a b/"), "%61%20%62%2F");
  EXPECT_EQ(percentEncodeEveryByte(""), "");
}

// The stamp taken at UTC+8 must fall between two second-based readings of the clock around the
// call. The one taken at UTC must be about eight hours smaller, with two seconds allowed for the
// time between the calls.
TEST(PictureNames, MillisecondStampCountsFromEightInTheMorningLocalTime) {
  long long before = 0;
  long long stamp = 0;
  long long after = 0;
  {
    // At UTC+8 the origin 1970-01-01 08:00:00 local is the Unix epoch.
    const ScopedEnvironment zone("TZ", "CST-8");
    before = static_cast<long long>(std::time(nullptr)) * 1000;
    stamp = std::stoll(millisecondStamp());
    after = (static_cast<long long>(std::time(nullptr)) + 1) * 1000;
  }
  const ScopedEnvironment zone("TZ", "UTC0");
  const long long utcStamp = std::stoll(millisecondStamp());
  EXPECT_GE(stamp, before);
  EXPECT_LT(stamp, after);
  EXPECT_NEAR(static_cast<double>(stamp - utcStamp), 8 * 3600 * 1000.0, 2000.0);
}

// The same title and id, 2000 times over, must still give 2000 different names. Each name is 32
// lower-case hex digits.
TEST(PictureNames, NamesWithinOneRunNeverRepeat) {
  PictureNamer namer;
  std::set<std::string> names;
  for (int i = 0; i < 2000; ++i) {
    const std::string name = namer.nextName(gbk("同一个标题"), "520000000001");
    ASSERT_EQ(name.size(), 32u);
    ASSERT_EQ(name.find_first_not_of("0123456789abcdef"), std::string::npos);
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 2000u);
}

// Blanks, dots, slashes, percent signs, reserved punctuation and control bytes are dropped, so
// "../../etc" becomes "etc" and an input of nothing else becomes empty. GBK double-byte characters
// stay whole even when a trail byte equals '\' or '|'.
TEST(DescriptionFolderName, DropsWhatNoFileSystemTakesAndKeepsWholeCharacters) {
  struct Case {
    std::string title;
    std::string folder;
  };
  const Case cases[] = {
      {gbk("新款 连衣裙/2024.夏\\季 100%棉"), gbk("新款连衣裙2024夏季100棉")},
      {"a:b*c?d\"e<f>g|h", "abcdefgh"},
      {"tab\there\r\nbell\x07"
       "end\x7F",
       "tabherebellend"},
      {"../../etc", "etc"},
      {"/ . \\ %", ""},
      // Trail bytes 0x5C ("\") and 0x7C ("|") inside double-byte characters stay.
      {"\x81\x5C"
       "a\x81\x7C",
       "\x81\x5C"
       "a\x81\x7C"},
  };
  for (const Case& c : cases) EXPECT_EQ(descriptionFolderName(c.title), c.folder) << c.title;
}

// After dropping blanks and dots, a bare device name gets "_" appended in any letter case, so "
// aux. " gives "aux_". "PRN.txt" loses its dot and is no longer a device name. COM0, LPT10,
// CONSOLE and CON followed by more text are left alone.
TEST(DescriptionFolderName, DeviceNamesWindowsKeepsGetAnUnderscore) {
  struct Case {
    std::string title;
    std::string folder;
  };
  const Case cases[] = {
      {"CON", "CON_"},        {"nul", "nul_"},
      {"Com1", "Com1_"},      {"LPT9", "LPT9_"},
      {" aux. ", "aux_"},     {"PRN.txt", "PRNtxt"},
      {"COM0", "COM0"},       {"LPT10", "LPT10"},
      {"CONSOLE", "CONSOLE"}, {gbk("CON店"), gbk("CON店")},
  };
  for (const Case& c : cases) EXPECT_EQ(descriptionFolderName(c.title), c.folder) << c.title;
}

}  // namespace
}  // namespace shopmover
