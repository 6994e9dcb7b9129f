#pragma once
// A fresh folder for one test under the system's temporary folder, removed
// when the test is over. Its name holds the process id, the test suite and
// the test, so that tests run at once (other test programs, or several runs
// of one) never share a folder.

#include <filesystem>

namespace shopmover {

// Made while a test runs (in the test, its fixture or a helper it holds);
// anything left in the folder by an earlier run of the same test is removed.
class TestFolder {
 public:
  TestFolder();
  ~TestFolder();
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace shopmover
