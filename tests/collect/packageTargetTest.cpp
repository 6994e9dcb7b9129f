/*
 * Tests how the place for a package is prepared and named. preparePackageTarget creates missing
 * folders or reports the first unusable path with a reason. replacesPackage decides from the
 * journal choice whether an existing package is overwritten. retryPackagePath picks the first free
 * retry name, and systemReasonText turns error codes into reason text. Each fixture test works
 * inside a fresh TestFolder, so cases build their own files and folders before calling. Paths go
 * in as GBK text through gbkFromPath, and reported paths are compared in that same form.
 */
#include <gtest/gtest.h>

#include <filesystem>

#ifdef _WIN32
#include <windows.h>
#endif

#include "collect/package/packageTarget.h"
#include "platform/atomicFile.h"
#include "platform/runDirectory.h"
#include "tests/support/testFolder.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

namespace fs = std::filesystem;

class PackageTargetTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so testFolder_ must stay above folder_: folder_'s
  // initializer reads its path, and swapping the two would read a member not yet constructed.
  const TestFolder testFolder_;
  const fs::path folder_ = testFolder_.path();
};

// A package at shop.csv gets a picture folder named shop beside it, so preparing it must create
// both missing parents and that folder, and leave nothing else in the package's folder.
TEST_F(PackageTargetTest, MissingFoldersAreMadeAndLeftWithoutTheProbe) {
  const fs::path package = folder_ / "new" / "deeper" / "shop.csv";
  // No value means the place is usable; a failure comes back as a PackageTargetFailure.
  EXPECT_FALSE(
      preparePackageTarget(packageLocation(gbkFromPath(package), PackageFormat::assistant5))
          .has_value());
  EXPECT_TRUE(fs::is_directory(folder_ / "new" / "deeper" / "shop"));
  // Only the picture folder: the probe file is gone again.
  EXPECT_EQ(
      std::distance(fs::directory_iterator(folder_ / "new" / "deeper"), fs::directory_iterator()),
      1);
}

TEST_F(PackageTargetTest, UnusablePlacesAreNamedWithTheReason) {
  // Plain files where folders are expected: "occupied" blocks any path through it, and "pictures"
  // blocks the picture folder that pictures.csv needs. taken.csv is made a folder where the
  // package file itself should go.
  ASSERT_TRUE(writeFileAtomically(folder_ / "occupied", "a file"));
  ASSERT_TRUE(writeFileAtomically(folder_ / "pictures", "a file"));
  fs::create_directories(folder_ / "taken.csv");
  // Each case names the path expected in the failure. For "under a file" that is occupied/sub, the
  // first part that cannot be made, not the file above it.
  struct Case {
    const char* name;
    fs::path package;
    fs::path failedPath;
    std::string reason;
  } const cases[] = {
      {"folder is a file", folder_ / "occupied" / "shop.csv", folder_ / "occupied",
       gbk("路径中有一段是文件，不是文件夹")},
      {"under a file", folder_ / "occupied" / "sub" / "shop.csv", folder_ / "occupied" / "sub",
       gbk("路径中有一段是文件，不是文件夹")},
      {"package is a folder", folder_ / "taken.csv", folder_ / "taken.csv",
       gbk("同名的文件夹已经存在")},
      {"picture folder is a file", folder_ / "pictures.csv", folder_ / "pictures",
       gbk("路径中有一段是文件，不是文件夹")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<PackageTargetFailure> failure =
        preparePackageTarget(packageLocation(gbkFromPath(c.package), PackageFormat::assistant5));
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->path, gbkFromPath(c.failedPath));
    EXPECT_EQ(failure->reason, c.reason);
    // The refusal message wraps the failed path and its reason in fixed text; the expected string
    // rebuilds it from the case's parts.
    EXPECT_EQ(packageTargetRefusal(*failure), gbk("无法写入数据包：") + gbkFromPath(c.failedPath) +
                                                  gbk("（") + c.reason +
                                                  gbk("）。请更改保存路径后再生成数据包。"));
  }
}

// A package already there is replaced unless the journal choice is resume. With no package,
// nothing is replaced whatever the choice.
TEST_F(PackageTargetTest, APackageThereIsReplacedUnlessTheRunGoesOnWithIt) {
  struct Case {
    const char* name;
    bool packageThere;
    JournalChoice choice;
    bool replaces;
  } const cases[] = {
      {"no package yet", false, JournalChoice::none, false},
      {"package there", true, JournalChoice::none, true},
      {"started over", true, JournalChoice::restart, true},
      {"resumed or retried", true, JournalChoice::resume, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PackageLocation location =
        packageLocation(gbkFromPath(folder_ / c.name / "shop.csv"), PackageFormat::assistant5);
    // Only the package's presence varies: each case gets its own folder named after the case,
    // which is created first.
    fs::create_directories(location.package.path.parent_path());
    if (c.packageThere) {
      ASSERT_TRUE(writeFileAtomically(location.package.path, "old package"));
    }
    EXPECT_EQ(replacesPackage(location, c.choice), c.replaces);
  }
}

// A retry name inserts the retry marker and a number before the first dot, e.g. shop.v2.csv gives
// shop-重试1.v2.csv. A number counts as taken if either its package or its picture folder (the name
// without extension) exists. A package that is already a retry counts on from its number. A marker
// followed by a non-number is treated as part of the name.
TEST_F(PackageTargetTest, FailedItemsThatCannotBeRetriedGoToTheFirstFreeRetryPackage) {
  struct Case {
    const char* name;
    const char* package;
    std::vector<std::string> there;  // UTF-8 names beside it
    const char* retry;               // UTF-8
  } const cases[] = {
      {"nothing there yet", "shop.csv", {}, "shop-重试1.csv"},
      {"the first retry's package there", "shop.csv", {"shop-重试1.csv"}, "shop-重试2.csv"},
      {"the first retry's picture folder there", "shop.csv", {"shop-重试1/"}, "shop-重试2.csv"},
      {"both taken", "shop.csv", {"shop-重试1.csv", "shop-重试2/"}, "shop-重试3.csv"},
      {"a name with more dots", "shop.v2.csv", {}, "shop-重试1.v2.csv"},
      {"a Chinese name", "店铺.csv", {"店铺-重试1.csv"}, "店铺-重试2.csv"},
      {"a retry's own package",
       "shop-重试1.csv",
       {"shop-重试1.csv", "shop-重试1/"},
       "shop-重试2.csv"},
      {"a name that only looks like one", "shop-重试a.csv", {}, "shop-重试a-重试1.csv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = folder_ / c.name;
    fs::create_directories(folder);
    // A name ending in "/" stands for a folder, any other for a file.
    for (const std::string& name : c.there) {
      const fs::path path = folder / pathFromUtf8(name);
      if (name.ends_with("/")) {
        fs::create_directories(path);
      } else {
        ASSERT_TRUE(writeFileAtomically(path, "taken"));
      }
    }
    const PackageLocation location =
        packageLocation(gbkFromPath(folder / pathFromUtf8(c.package)), PackageFormat::assistant5);
    EXPECT_EQ(retryPackagePath(location), gbkFromPath(folder / pathFromUtf8(c.retry)));
  }
}

// Known error conditions map to fixed texts; an unknown code, such as 9999, gives a text that ends
// with its number.
TEST(SystemReasonText, NamesCommonFailuresInChinese) {
  EXPECT_EQ(systemReasonText(std::make_error_code(std::errc::permission_denied)),
            gbk("没有写入权限"));
  EXPECT_EQ(systemReasonText(std::make_error_code(std::errc::no_space_on_device)),
            gbk("磁盘空间不足"));
  EXPECT_EQ(systemReasonText(std::make_error_code(std::errc::read_only_file_system)),
            gbk("磁盘是只读的"));
  EXPECT_EQ(systemReasonText(std::error_code(9999, std::generic_category())), gbk("系统错误 9999"));
}

#ifdef _WIN32
// Runs only on Windows. It looks for a drive letter with no drive behind it, so the failure is the
// drive's folder itself.
TEST_F(PackageTargetTest, ADriveThatDoesNotExistIsNamedWithTheReason) {
  const DWORD drives = GetLogicalDrives();
  // Bit n of the GetLogicalDrives mask is drive 'A' + n. The scan runs down from Y and stops at D
  // without testing it, so the assertion below also covers D.
  char letter = 'Y';
  while (letter > 'D' && (drives & (1u << (letter - 'A')))) --letter;
  ASSERT_FALSE(drives & (1u << (letter - 'A'))) << "every drive letter is in use";
  const std::string folder = std::string(1, letter) + ":\\out";
  const std::optional<PackageTargetFailure> failure =
      preparePackageTarget(packageLocation(folder + "\\pack.csv", PackageFormat::assistant5));
  ASSERT_TRUE(failure.has_value());
  // The reported path is the folder on the missing drive, the first part that cannot be created,
  // not the package file.
  EXPECT_EQ(failure->path, folder);
  EXPECT_EQ(failure->reason, gbk("找不到这个位置"));
}
#endif

}  // namespace
}  // namespace shopmover
