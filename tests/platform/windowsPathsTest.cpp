// What only Windows needs from the platform layer: wide paths whatever the
// ANSI code page, drive letters, the long-path form, and a replacement that
// meets a file another program holds open.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/atomicFile.h"
#include "platform/codePage.h"
#include "platform/commandLine.h"
#include "platform/fileLock.h"
#include "platform/runDirectory.h"
#include "platform/syncedAppendFile.h"
#include "platform/windowsText.h"
#include "tests/support/testFolder.h"

namespace shopmover {
namespace {

namespace fs = std::filesystem;

// Tests write their Chinese paths in UTF-8; the program's paths are GBK.
std::string gbkOf(std::string_view utf8) { return utf8ToGbk(utf8); }

// Removes a tree deeper than the classic limit, which the runtime's folder
// listing (and so fs::remove_all) cannot walk.
void removeTree(const std::wstring& longFolder) {
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW((longFolder + L"\\*").c_str(), &entry);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring inside = longFolder + L"\\" + name;
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        removeTree(inside);
      } else {
        DeleteFileW(inside.c_str());
      }
    } while (FindNextFileW(search, &entry));
    FindClose(search);
  }
  RemoveDirectoryW(longFolder.c_str());
}

size_t entriesIn(const fs::path& folder) {
  return size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

class WindowsPathsTest : public ::testing::Test {
 protected:
  // Before the test folder's own removal, which cannot walk the long tree.
  void TearDown() override { removeTree(L"\\\\?\\" + folder_.native()); }

  const TestFolder testFolder_;
  const fs::path folder_ = testFolder_.path();
};

TEST(WindowsPaths, GbkPathsBecomeWidePathsThroughCodePage936) {
  const std::string gbkPath = gbkOf("C:\\Users\\张三\\店铺\\宝贝.csv");
  const fs::path path = pathFromGbk(gbkPath);
  EXPECT_EQ(path.native(), L"C:\\Users\\张三\\店铺\\宝贝.csv");
  EXPECT_EQ(gbkFromPath(path), gbkPath);
  // A character GBK cannot hold comes back as "?".
  EXPECT_EQ(gbkFromPath(fs::path(L"C:\\\u00C5\\a")), "C:\\?\\a");
}

TEST(WindowsPaths, ExecutableFolderHasADriveLetter) {
  const fs::path folder = executableDirectory();
  const std::wstring root = folder.root_name().native();
  ASSERT_EQ(root.size(), 2u);
  EXPECT_EQ(root[1], L':');
  EXPECT_TRUE(fs::exists(folder / "platform_tests.exe"));
}

TEST(WindowsPaths, ArgumentsComeFromTheWideCommandLine) {
  const std::vector<std::string> arguments = commandLineArguments(__argc, __argv);
  ASSERT_EQ(arguments.size(), size_t(__argc));
  EXPECT_TRUE(arguments[0].ends_with("platform_tests.exe")) << arguments[0];
}

TEST_F(WindowsPathsTest, WritesAndReadsAFileInAChineseNamedFolder) {
  const std::string gbkFolder = gbkFromPath(folder_) + "\\" + gbkOf("店铺数据");
  ASSERT_TRUE(fs::create_directory(pathFromGbk(gbkFolder)));
  const std::string gbkFile = gbkFolder + "\\" + gbkOf("宝贝.csv");
  ASSERT_TRUE(writeFileAtomically(pathFromGbk(gbkFile), "title,price\r\n"));

  // The names on the disk are the Chinese ones, not their ANSI-page guesses.
  EXPECT_TRUE(fs::is_regular_file(folder_ / L"店铺数据" / L"宝贝.csv"));
  EXPECT_EQ(entriesIn(folder_ / L"店铺数据"), 1u);
  std::string bytes;
  ASSERT_TRUE(readWholeFile(pathFromGbk(gbkFile), bytes));
  EXPECT_EQ(bytes, "title,price\r\n");

  SyncedAppendFile journal;
  std::string error;
  ASSERT_TRUE(journal.open(pathFromGbk(gbkFolder + "\\" + gbkOf("记录.journal")), 0, &error))
      << error;
  EXPECT_TRUE(journal.append("row\n", &error)) << error;
  journal.close();
  ASSERT_TRUE(readWholeFile(folder_ / L"店铺数据" / L"记录.journal", bytes));
  EXPECT_EQ(bytes, "row\n");
}

TEST_F(WindowsPathsTest, ReplacingAFileHeldOpenElsewhereFailsAndKeepsTheOldOne) {
  const fs::path target = folder_ / L"数据包.csv";
  ASSERT_TRUE(writeFileAtomically(target, "old rows"));
  // Another program reads the package and lets nobody delete or rename it.
  HANDLE held = CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::string error;
  EXPECT_FALSE(writeFileAtomically(target, "new rows", &error));
  EXPECT_EQ(error, systemErrorText(ERROR_SHARING_VIOLATION));
  CloseHandle(held);

  std::string bytes;
  ASSERT_TRUE(readWholeFile(target, bytes));
  EXPECT_EQ(bytes, "old rows");
  EXPECT_EQ(entriesIn(folder_), 1u) << "the temporary file is left behind";

  ASSERT_TRUE(writeFileAtomically(target, "new rows", &error)) << error;
  ASSERT_TRUE(readWholeFile(target, bytes));
  EXPECT_EQ(bytes, "new rows");
}

TEST_F(WindowsPathsTest, NarrowOpenNameReachesAChineseNamedFile) {
  // The spreadsheet writer opens its file with the narrow fopen, which reads
  // the name in the ANSI code page.
  const fs::path file = folder_ / L"店铺列表.xlsx";
  const std::string name = narrowOpenName(file);
  ASSERT_FALSE(name.empty());
  std::FILE* opened = std::fopen(name.c_str(), "wb");
  ASSERT_NE(opened, nullptr) << name;
  std::fputs("sheet", opened);
  std::fclose(opened);
  std::string bytes;
  ASSERT_TRUE(readWholeFile(file, bytes));
  EXPECT_EQ(bytes, "sheet");
  EXPECT_EQ(entriesIn(folder_), 1u);
}

TEST_F(WindowsPathsTest, PathsPastTheClassicLimitTakeTheLongForm) {
  std::string gbkFolder = gbkFromPath(folder_);
  for (int level = 0; level < 6; ++level) gbkFolder += "/" + std::string(50, char('a' + level));
  gbkFolder += "/" + gbkOf("店铺");
  ASSERT_GT(gbkFolder.size(), size_t(MAX_PATH));
  const fs::path folder = pathFromGbk(gbkFolder);
  EXPECT_TRUE(folder.native().starts_with(L"\\\\?\\")) << folder;
  EXPECT_EQ(folder.native().find(L'/'), std::wstring::npos) << folder;
  // Back as a GBK text it is the path as typed, with backslashes.
  std::string backslashed = gbkFolder;
  std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
  EXPECT_EQ(gbkFromPath(folder), backslashed);

  std::error_code made;
  fs::create_directories(folder, made);
  ASSERT_FALSE(made) << made.message();
  const fs::path package = pathFromGbk(gbkFolder + "\\pack.csv");
  std::string error;
  ASSERT_TRUE(writeFileAtomically(package, "rows", &error)) << error;
  ASSERT_TRUE(writeFileAtomically(package, "rows again", &error)) << error;
  std::string bytes;
  ASSERT_TRUE(readWholeFile(package, bytes));
  EXPECT_EQ(bytes, "rows again");

  FileLock lock;
  EXPECT_EQ(lock.take(pathFromGbk(gbkFolder + "\\pack.csv.lock"), &error), LockOutcome::taken)
      << error;
  SyncedAppendFile journal;
  EXPECT_TRUE(journal.open(pathFromGbk(gbkFolder + "\\pack.csv.journal"), 0, &error)) << error;
}

}  // namespace
}  // namespace shopmover
