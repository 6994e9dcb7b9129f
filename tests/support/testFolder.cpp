#include "testFolder.h"

#include <gtest/gtest.h>
// MinGW declares getpid in <unistd.h> as well.
#include <unistd.h>

#include <string>

namespace shopmover {
namespace {

// Parameterised tests are named "Instances/Suite" and "Test/Case": every
// character but letters, digits, '-' and '_' becomes '_', so that the name
// is one folder on every system.
std::string folderNamePart(std::string name) {
  for (char& c : name) {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_';
    if (!kept) c = '_';
  }
  return name;
}

}  // namespace

TestFolder::TestFolder() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  path_ = std::filesystem::temp_directory_path() /
          ("shopmover-test-" + std::to_string(::getpid()) + "-" +
           folderNamePart(test->test_suite_name()) + "-" + folderNamePart(test->name()));
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

TestFolder::~TestFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace shopmover
