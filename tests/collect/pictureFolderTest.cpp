#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "collect/pictures/pictureFolder.h"
#include "platform/atomicFile.h"
#include "tests/support/testFolder.h"

namespace shopmover {
namespace {

namespace fs = std::filesystem;

TEST(PictureFolder, OnlyPicturesARunPutThereAndTheNewPackageDoesNotNameGo) {
  const TestFolder testFolder;
  const fs::path folder = testFolder.path() / "shop";
  struct Entry {
    const char* path;  // inside the picture folder
    bool named;        // the new package names it
    bool stays;
  } const entries[] = {
      {"0123456789abcdef0123456789abcdef.tbi", true, true},
      {"fedcba9876543210fedcba9876543210.tbi", false, false},
      // Left behind by a picture write that a crash cut short.
      {"fedcba9876543210fedcba9876543210.part7.tbi", false, false},
      {"notes.txt", false, true},
      {"kept/0123456789abcdef.jpg", true, true},
      {"kept/fedcba9876543210.png", false, false},
      {"kept/0123456789abcdef.part3.jpg", false, false},
      {"old/fedcba9876543210.jpg", false, false},
      // A folder holding something else than description pictures is the seller's.
      {"mine/fedcba9876543210.jpg", false, true},
      {"mine/letter.doc", false, true},
  };
  std::set<fs::path> named;
  for (const Entry& entry : entries) {
    const fs::path file = folder / entry.path;
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(writeFileAtomically(file, "bytes"));
    if (entry.named) named.insert(file);
  }

  EXPECT_EQ(removeUnnamedPictures(folder, named), 6u);  // five files and the emptied "old"
  for (const Entry& entry : entries) {
    EXPECT_EQ(fs::exists(folder / entry.path), entry.stays) << entry.path;
  }
  EXPECT_FALSE(fs::exists(folder / "old"));
  EXPECT_EQ(removeUnnamedPictures(testFolder.path() / "missing", named), 0u);
}

}  // namespace
}  // namespace shopmover
