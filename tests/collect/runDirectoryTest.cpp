#include <gtest/gtest.h>

#include "platform/runDirectory.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

TEST(RunDirectory, ExecutableDirectoryHoldsTheRunningTest) {
  const std::filesystem::path folder = executableDirectory();
  EXPECT_TRUE(folder.is_absolute());
#ifdef _WIN32
  EXPECT_TRUE(std::filesystem::exists(folder / "run_tests.exe"));
#else
  EXPECT_TRUE(std::filesystem::exists(folder / "run_tests"));
#endif
}

TEST(RunDirectory, FileAddressesHaveThreeSlashes) {
  EXPECT_EQ(fileUrl("C:\\Tools\\pack\\a.jpg"), "file:///C:\\Tools\\pack\\a.jpg");
#ifdef _WIN32
  // Windows addresses name the path with backslashes only, whatever the
  // package path was typed with; "/" is never the trail byte of a character.
  EXPECT_EQ(fileUrl("C:/Users/u/shop/" + gbk("店铺") + "/a.JPG"),
            "file:///C:\\Users\\u\\shop\\" + gbk("店铺") + "\\a.JPG");
  EXPECT_EQ(fileUrl("D:\\out/pack\\f/x.gif"), "file:///D:\\out\\pack\\f\\x.gif");
#else
  EXPECT_EQ(fileUrl("/home/u/pack/a.jpg"), "file:///home/u/pack/a.jpg");
#endif
}

TEST(RunDirectory, GbkPathsUseThePlatformFileNameEncoding) {
  const std::string gbkPath = "/tmp/" + gbk("店铺") + "/a.csv";
  const std::filesystem::path path = pathFromGbk(gbkPath);
  const std::u8string utf8 = path.u8string();
  EXPECT_EQ(std::string(utf8.begin(), utf8.end()), "/tmp/店铺/a.csv");
  EXPECT_EQ(gbkFromPath(path), gbkPath);
}

}  // namespace
}  // namespace shopmover
