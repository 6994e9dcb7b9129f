/*
 * Checks that `packageLocation` derives the package, base name, picture folder, journal, journal
 * lock and failed list from the chosen path. It also checks that every place follows the name
 * actually written: a reserved name such as CON becomes CON_. Each place keeps GBK text and a
 * filesystem path, and the two must name the same file.
 */
#include <gtest/gtest.h>

#include <string>

#include "collect/package/PackageLocation.h"
#include "platform/codePage.h"
#include "platform/runDirectory.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

TEST(PackageLocation, NamesEveryPlaceBesideThePackageOnce) {
  struct Case {
    std::string chosen;
    std::string package;
    std::string baseName;
    std::string pictureFolder;
    std::string failedList;
  } const cases[] = {
      {"/out/shop.csv", "/out/shop.csv", "shop", "/out/shop", "/out/shop.failed.txt"},
      {"D:\\out\\a.b.csv", "D:\\out\\a.b.csv", "a", "D:\\out\\a", "D:\\out\\a.failed.txt"},
      // The package that is written is the one every other place goes by.
      {"D:\\out\\CON.csv", "D:\\out\\CON_.csv", "CON_", "D:\\out\\CON_",
       "D:\\out\\CON_.failed.txt"},
      {gbk("/出/店铺.csv"), gbk("/出/店铺.csv"), gbk("店铺"), gbk("/出/店铺"),
       gbk("/出/店铺.failed.txt")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(gbkToUtf8(c.chosen));
    // The base name stops at the first dot, so "a.b.csv" gives "a", and the picture folder and
    // failed list follow from that.
    const PackageLocation location = packageLocation(c.chosen, PackageFormat::assistant4);
    EXPECT_EQ(location.package.text, c.package);
    EXPECT_EQ(location.baseName, c.baseName);
    EXPECT_EQ(location.pictureFolder.text, c.pictureFolder);
    EXPECT_EQ(location.journal.text, c.package + ".journal");
    EXPECT_EQ(location.journalLock.text, c.package + ".journal.lock");
    EXPECT_EQ(location.failedList.text, c.failedList);
    EXPECT_EQ(location.format, PackageFormat::assistant4);
    // Text and path must agree for every place, so a caller that uses either one reaches the same
    // file, including the Chinese GBK names.
    for (const LocatedPath* place : {&location.package, &location.pictureFolder, &location.journal,
                                     &location.journalLock, &location.failedList}) {
      EXPECT_EQ(place->path, pathFromGbk(place->text)) << gbkToUtf8(place->text);
    }
  }
  // A dot in the folder only: no package can be written there.
  EXPECT_EQ(packageLocation("/my.dir/pack", PackageFormat::assistant5).baseName, "");
}

}  // namespace
}  // namespace shopmover
