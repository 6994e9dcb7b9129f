/*
 * Checks the package-path helpers: the default name built from a count of seconds in local time,
 * the split into folder and the base name before the first dot, the test for Windows device names
 * and the underscore added after a reserved base name. LocalZone sets TZ through
 * ScopedEnvironment, so the default-name test can pin the local zone.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "collect/package/packagePath.h"
#include "tests/support/scopedEnvironment.h"

namespace shopmover {
namespace {

class LocalZone : public ScopedEnvironment {
 public:
  explicit LocalZone(const char* zone) : ScopedEnvironment("TZ", zone) {}
};

constexpr std::time_t kNoonOct30Beijing = 1383105600;  // 2013-10-30 12:00:00 UTC+8

// Under CST-8 the count equals the Unix time, and under UTC0 it is eight hours less: 1383105600 −
// 28800 = 1383076800.
TEST(DefaultPackagePath, CountsSecondsFromEightOClockOnNewYear1970LocalTime) {
  // The folder's own separator is kept; the system's is added where none ends it.
  const std::string tools = "/srv/tools" + std::string(pathSeparator());
  {
    LocalZone zone("CST-8");
    // "/srv/tools" has no separator at its end, so the system's separator is added before "csv…".
    EXPECT_EQ(defaultPackagePath("/srv/tools", kNoonOct30Beijing), tools + "csv1383105600.csv");
    // The folder already ends in '/', which is kept, and no second separator is added.
    EXPECT_EQ(defaultPackagePath("/srv/tools/", kNoonOct30Beijing), "/srv/tools/csv1383105600.csv");
  }
  LocalZone zone("UTC0");  // the same moment reads 04:00 local, eight hours less
  EXPECT_EQ(defaultPackagePath("/srv/tools", kNoonOct30Beijing), tools + "csv1383076800.csv");
}

// Both '\\' and '/' end the folder, in any mix. The name stops at the first dot, so a dot only in
// the folder leaves an empty base name, and a path with no separator has an empty folder.
TEST(SplitPackagePath, TakesFolderAndNameBeforeTheFirstDot) {
  struct Case {
    std::string path;
    std::string dir;
    std::string baseName;
  } const cases[] = {
      {"C:\\Tools\\csv1383105600.csv", "C:\\Tools\\", "csv1383105600"},
      {"D:\\out\\pack.csv", "D:\\out\\", "pack"},
      {"D:\\out\\a.b.csv", "D:\\out\\", "a"},
      {"D:\\my.dir\\pack", "D:\\my.dir\\", ""},
      {"/home/u/csv1.csv", "/home/u/", "csv1"},
      {"C:\\a/b\\c.csv", "C:\\a/b\\", "c"},
      {"pack.csv", "", "pack"},
      // 81 5C is one character whose second byte is a backslash: not a separator.
      {"/out/\x81\x5c"
       "name.csv",
       "/out/",
       "\x81\x5c"
       "name"},
  };
  for (const Case& c : cases) {
    const PackagePath split = splitPackagePath(c.path);
    EXPECT_EQ(split.dir, c.dir) << c.path;
    EXPECT_EQ(split.baseName, c.baseName) << c.path;
  }
}

// Matching ignores case and what follows the first dot; "AUX .csv" also counts, while a device
// name with more letters, COM0, COM10 or a leading dot does not.
TEST(ReservedDeviceName, CoversTheDeviceNamesInAnyCaseWithOrWithoutExtension) {
  const std::string_view reserved[] = {"CON",
                                       "con",
                                       "Prn",
                                       "AUX",
                                       "NUL",
                                       "COM1",
                                       "com9",
                                       "LPT1",
                                       "lpt9",
                                       "CON.txt",
                                       "nul.csv.journal",
                                       "AUX .csv"};
  for (const std::string_view name : reserved) EXPECT_TRUE(isReservedDeviceName(name)) << name;
  const std::string_view ordinary[] = {"",    "CONS",     "ACON",  "COM",      "COM0", "COM10",
                                       "LPT", "NULL.csv", "AUX_1", "csv1.csv", ".CON", "COMx"};
  for (const std::string_view name : ordinary) EXPECT_FALSE(isReservedDeviceName(name)) << name;
}

// The underscore goes after the base name and before its first dot, so "com1.a.csv" becomes
// "com1_.a.csv". Folders and names that only begin with a device name are left alone.
TEST(SafePackagePath, PutsAnUnderscoreAfterAReservedBaseName) {
  struct Case {
    std::string path;
    std::string safe;
  } const cases[] = {
      {"D:\\out\\CON.csv", "D:\\out\\CON_.csv"},
      {"D:\\out\\com1.a.csv", "D:\\out\\com1_.a.csv"},
      {"/home/u/nul", "/home/u/nul_"},
      {"lpt3.csv", "lpt3_.csv"},
      // Only the file name counts: a folder named like a device is the user's.
      {"D:\\CON\\pack.csv", "D:\\CON\\pack.csv"},
      {"/home/u/console.csv", "/home/u/console.csv"},
  };
  for (const Case& c : cases) EXPECT_EQ(safePackagePath(c.path), c.safe) << c.path;
}

}  // namespace
}  // namespace shopmover
