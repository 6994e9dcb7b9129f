#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "collect/journal/journalPackage.h"
#include "collect/package/packageWriter.h"
#include "platform/atomicFile.h"
#include "platform/runDirectory.h"
#include "tests/support/testFolder.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

namespace fs = std::filesystem;

constexpr int kItems = 4;

ItemOutcome outcomeAt(int position, bool succeeded) {
  ItemOutcome outcome{position, std::to_string(100 + position), succeeded, {}, {}, 0, 0};
  if (succeeded) {
    outcome.row = gbk("\"标题 ") + std::to_string(position) + "\",row\r\n";
    outcome.pictureFiles = {"pictures/" + std::to_string(position) + ".tbi"};
  }
  return outcome;
}

std::string fileBytes(const fs::path& file) {
  std::string bytes;
  EXPECT_TRUE(readWholeFile(file, bytes)) << file;
  return bytes;
}

class JournalPackageTest : public ::testing::Test {
 protected:
  // A journal of a list of kItems items holding `records`, in file order,
  // and the bytes of the journal after them, if any.
  void writeJournal(const std::vector<ItemOutcome>& records, const std::string& tail = "") {
    std::vector<ListedItem> items;
    for (int position = 1; position <= kItems; ++position) {
      items.push_back({"item", std::to_string(100 + position)});
    }
    std::string bytes = journalStart(runIdentity(items, Settings{}, "mall.example"), items);
    for (const ItemOutcome& record : records) bytes += journalRecord(record);
    ASSERT_TRUE(writeFileAtomically(location_.journal.path, bytes + tail));
  }

  PackageLocation locationIn(PackageFormat format) const {
    return packageLocation(gbkFromPath(folder_.path() / "shop.csv"), format);
  }

  const TestFolder folder_;
  PackageLocation location_ = locationIn(PackageFormat::assistant5);
};

// Records come in the order items finished, a row may be recorded more than
// once (a resume, a retry), and the journal may end inside a record: the
// package holds the rows of the last whole record of each row that
// succeeded, in list order, as the same rows written in one piece.
TEST_F(JournalPackageTest, ThePackageHoldsTheStandingRowsInListOrder) {
  const std::string torn = journalRecord(outcomeAt(1, false));
  struct Case {
    const char* name;
    PackageFormat format;
    std::vector<ItemOutcome> records;
    std::string tail;
    std::vector<int> rows;  // positions whose rows the package holds
  } const cases[] = {
      {"finish order",
       PackageFormat::assistant5,
       {outcomeAt(3, true), outcomeAt(1, true), outcomeAt(4, false), outcomeAt(2, true)},
       "",
       {1, 2, 3}},
      {"a later record stands",
       PackageFormat::assistant5,
       {outcomeAt(2, false), outcomeAt(1, true), outcomeAt(2, true), outcomeAt(4, true),
        outcomeAt(4, false)},
       "",
       {1, 2}},
      {"a torn last record stands for nothing",
       PackageFormat::assistant5,
       {outcomeAt(1, true), outcomeAt(2, true)},
       torn.substr(0, torn.size() - 3),
       {1, 2}},
      {"layout 67 in UTF-16",
       PackageFormat::assistant67,
       {outcomeAt(2, true), outcomeAt(1, true)},
       "",
       {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    location_ = locationIn(c.format);
    writeJournal(c.records, c.tail);
    std::vector<std::string> pictures;
    const JournalPackage package = writePackageFromJournal(
        location_, kItems, static_cast<int>(c.rows.size()), [&](const ItemOutcome& record) {
          pictures.insert(pictures.end(), record.pictureFiles.begin(), record.pictureFiles.end());
        });
    ASSERT_TRUE(package.written) << package.error;

    std::string rows;
    std::vector<std::string> expectedPictures;
    for (const int position : c.rows) {
      rows += outcomeAt(position, true).row;
      expectedPictures.push_back(outcomeAt(position, true).pictureFiles.front());
    }
    const fs::path whole = folder_.path() / "whole.csv";
    ASSERT_TRUE(writePackageFile(whole, c.format, rows));
    EXPECT_EQ(fileBytes(location_.package.path), fileBytes(whole));
    EXPECT_EQ(pictures, expectedPictures);
  }
}

// A journal that holds fewer rows than the run counted, or none it can
// read, makes no package: the earlier one stays as it was.
TEST_F(JournalPackageTest, AJournalShortOfTheRunsRowsLeavesTheEarlierPackageWhole) {
  ASSERT_TRUE(writeFileAtomically(location_.package.path, "earlier package"));
  const auto ignore = [](const ItemOutcome&) {};
  writeJournal({outcomeAt(1, true), outcomeAt(2, true)});
  EXPECT_FALSE(writePackageFromJournal(location_, kItems, 3, ignore).written);
  ASSERT_TRUE(writeFileAtomically(location_.journal.path, "not a journal"));
  const JournalPackage unreadable = writePackageFromJournal(location_, kItems, 2, ignore);
  EXPECT_FALSE(unreadable.written);
  EXPECT_FALSE(unreadable.error.empty());
  EXPECT_EQ(fileBytes(location_.package.path), "earlier package");
  for (const fs::directory_entry& entry : fs::directory_iterator(folder_.path())) {
    EXPECT_FALSE(entry.path().extension() == ".tmp") << entry.path();
  }
}

}  // namespace
}  // namespace shopmover
