#include <gtest/gtest.h>

#include <filesystem>

#include "collect/journal/RunJournal.h"
#include "platform/atomicFile.h"
#include "tests/support/testFolder.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

namespace fs = std::filesystem;

const std::vector<ListedItem>& threeListed() {
  static const std::vector<ListedItem> items{{"a", "101"}, {"b", "102"}, {"c", "103"}};
  return items;
}

RunIdentity threeItems() {
  Settings settings;
  settings.adjustPrice = true;
  settings.pricePercent = "120";
  settings.priceDecimals = "2";
  settings.replaceFrom[0] = gbk("旧");
  settings.replaceTo[0] = gbk("新");
  return runIdentity(threeListed(), settings, "mall.example");
}

// Rows hold what a package row holds: quotes, commas, CR LF, GBK text, and
// text that looks like the journal's own framing.
std::vector<ItemOutcome> threeOutcomes() {
  return {
      {2,
       "102",
       true,
       gbk("\"标题\",1,\"@9 00000000\n x 3:abc\"\r\n"),
       {"/p/shop/a.tbi", "/p/b.jpg"},
       0},
      {1, "101", false, "", {}, 0},
      {3, "103", true, "\"t\",2\r\n", {}, 2},  // two pictures left out of its row
  };
}

std::string journalOf(const RunIdentity& identity, const std::vector<ItemOutcome>& outcomes) {
  std::string bytes = journalStart(identity, threeListed());
  for (const ItemOutcome& outcome : outcomes) bytes += journalRecord(outcome);
  return bytes;
}

TEST(RunJournal, ReadsBackTheIdentityAndEveryRecord) {
  const std::string bytes = journalOf(threeItems(), threeOutcomes());
  const JournalReading reading = readJournalBytes(bytes);
  ASSERT_EQ(reading.state, JournalReading::State::read) << reading.problem;
  EXPECT_EQ(reading.identity, threeItems());
  EXPECT_EQ(reading.records, threeOutcomes());
  EXPECT_EQ(reading.wholeLength, bytes.size());
}

TEST(RunJournal, ATornLastRecordIsDroppedWhereverItIsCut) {
  const std::vector<ItemOutcome> outcomes = threeOutcomes();
  const std::string whole = journalOf(threeItems(), outcomes);
  const size_t lastStart = whole.size() - journalRecord(outcomes.back()).size();
  for (size_t cut = lastStart; cut < whole.size(); ++cut) {
    const JournalReading reading = readJournalBytes(std::string_view(whole).substr(0, cut));
    ASSERT_EQ(reading.state, JournalReading::State::read) << "cut at " << cut;
    EXPECT_EQ(reading.records, std::vector(outcomes.begin(), outcomes.end() - 1))
        << "cut at " << cut;
    EXPECT_EQ(reading.wholeLength, lastStart) << "cut at " << cut;
  }
}

TEST(RunJournal, TheLastMarkSaysWhetherThePackageHoldsTheRecords) {
  const std::vector<ItemOutcome> outcomes = threeOutcomes();
  const std::string start = journalStart(threeItems(), threeListed());
  const std::string first = journalRecord(outcomes[0]);
  const std::string second = journalRecord(outcomes[1]);
  const std::string mark = journalPackageWritten();
  struct Case {
    const char* name;
    std::string bytes;
    size_t records;
    bool packageWritten;
  };
  const Case cases[] = {
      {"no mark", start + first + second, 2, false},
      {"marked after the last record", start + first + second + mark, 2, true},
      {"a retry's record after the mark", start + first + mark + second, 2, false},
      {"a retry marked again", start + first + mark + second + mark, 2, true},
      {"a torn mark", start + first + mark.substr(0, mark.size() - 2), 1, false},
  };
  for (const Case& c : cases) {
    const JournalReading reading = readJournalBytes(c.bytes);
    ASSERT_EQ(reading.state, JournalReading::State::read) << c.name;
    EXPECT_EQ(reading.records.size(), c.records) << c.name;
    EXPECT_EQ(reading.packageWritten, c.packageWritten) << c.name;
  }
}

TEST(RunJournal, NothingAfterADamagedRecordIsTrusted) {
  const std::vector<ItemOutcome> outcomes = threeOutcomes();
  const std::string start = journalStart(threeItems(), threeListed());
  const std::string first = journalRecord(outcomes[0]);
  const std::string later = journalRecord(outcomes[1]) + journalRecord(outcomes[2]);
  std::string flipped = first;
  flipped[flipped.size() / 2] ^= 0x20;
  ItemOutcome elsewhere = outcomes[0];
  elsewhere.itemId = "999";  // not the item the list has at that row
  ItemOutcome outside = outcomes[0];
  outside.position = 4;
  struct Case {
    const char* name;
    std::string bytes;
    size_t records;
  };
  const Case cases[] = {
      {"garbage appended", start + first + "\x01garbage\r\n", 1},
      {"a whole record after garbage", start + first + "garbage" + later, 1},
      {"a byte changed inside a record", start + flipped + later, 0},
      {"a record of another item", start + journalRecord(elsewhere) + later, 0},
      {"a record beyond the list", start + journalRecord(outside) + later, 0},
      {"a length beyond the end", start + "@99999999 00000000\n", 0},
  };
  for (const Case& c : cases) {
    const JournalReading reading = readJournalBytes(c.bytes);
    ASSERT_EQ(reading.state, JournalReading::State::read) << c.name;
    EXPECT_EQ(reading.records.size(), c.records) << c.name;
    EXPECT_EQ(reading.wholeLength, start.size() + (c.records ? first.size() : 0)) << c.name;
  }
}

TEST(RunJournal, JournalsThatCannotServeARunSayWhy) {
  const std::string start = journalStart(threeItems(), threeListed());
  struct Case {
    const char* name;
    std::string bytes;
    std::string problem;  // UTF-8
  };
  const Case cases[] = {
      {"empty", "", "采集记录是空的"},
      {"other version", replaceAll(start, "journal 1\n", "journal 2\n"),
       "采集记录来自另一个版本的程序"},
      {"not a journal", "title,cid\r\n", "这不是本程序的采集记录"},
      {"identity cut short", start.substr(0, start.size() - 1), "采集记录的开头不完整"},
      {"version line only", start.substr(0, start.find('\n') + 1), "采集记录的开头不完整"},
      {"a record in place of the identity",
       replaceAll(start, start.substr(start.find('\n') + 1), journalRecord(threeOutcomes()[0])),
       "采集记录的开头不完整"},
  };
  for (const Case& c : cases) {
    const JournalReading reading = readJournalBytes(c.bytes);
    EXPECT_EQ(reading.state, JournalReading::State::unreadable) << c.name;
    EXPECT_EQ(reading.problem, gbk(c.problem)) << c.name;
  }
}

TEST(RunJournal, IdentitiesDifferInTheListAndInTheOptionsThatShapeRows) {
  const std::vector<ListedItem> items = {{"a", "101"}, {"b", "102"}};
  Settings settings;
  const RunIdentity base = runIdentity(items, settings, "mall");
  Settings idlePercent = settings;  // prices are not adjusted: the percent does not act
  idlePercent.pricePercent = "150";
  EXPECT_EQ(identityDifference(base, runIdentity(items, idlePercent, "mall")), "");

  struct Case {
    const char* name;
    RunIdentity current;
    std::string difference;  // UTF-8
  };
  Settings layout4 = settings;
  layout4.packageFormat = PackageFormat::assistant4;
  Settings layout67 = settings;
  layout67.packageFormat = PackageFormat::assistant67;
  Settings stock = settings;
  stock.uniformStock = true;
  stock.stockCount = "9";
  Settings replaced = settings;
  replaced.replaceTo[2] = "x";
  Settings pictures = settings;
  pictures.downloadDescPictures = true;
  const Case cases[] = {
      {"items reordered",
       runIdentity(std::vector<ListedItem>{items[1], items[0]}, settings, "mall"),
       "宝贝列表与上次采集时不同（上次 2 个宝贝，现在 2 个）"},
      {"an item more",
       runIdentity(std::vector<ListedItem>{items[0], items[1], {"c", "103"}}, settings, "mall"),
       "宝贝列表与上次采集时不同（上次 2 个宝贝，现在 3 个）"},
      {"layout", runIdentity(items, layout4, "mall"), "选项“数据包格式”与上次采集时不同"},
      {"layout 67", runIdentity(items, layout67, "mall"), "选项“数据包格式”与上次采集时不同"},
      {"stock", runIdentity(items, stock, "mall"), "选项“统一库存”与上次采集时不同"},
      {"replacement", runIdentity(items, replaced, "mall"), "选项“替换词”与上次采集时不同"},
      {"pictures", runIdentity(items, pictures, "mall"), "选项“下载描述图片”与上次采集时不同"},
      {"mall host", runIdentity(items, settings, "other"), "选项“商城地址”与上次采集时不同"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(identityDifference(base, c.current), gbk(c.difference)) << c.name;
  }
}

class RunJournalFile : public ::testing::Test {
 protected:
  const TestFolder testFolder_;
  const fs::path folder_ = testFolder_.path();
  const fs::path file_ = folder_ / "shop.csv.journal";
};

TEST_F(RunJournalFile, ResumingCutsTheTornTailSoLaterRecordsAreRead) {
  const std::vector<ItemOutcome> outcomes = threeOutcomes();
  {
    RunJournal journal;
    ASSERT_TRUE(journal.create(file_, threeItems(), threeListed(), nullptr));
    ASSERT_TRUE(journal.append(std::span(outcomes).first(1), nullptr));
  }
  std::string bytes;
  ASSERT_TRUE(readWholeFile(file_, bytes));
  ASSERT_TRUE(writeFileAtomically(file_, bytes + journalRecord(outcomes[1]).substr(0, 7)));

  const JournalReading torn = readJournal(file_);
  ASSERT_EQ(torn.records.size(), 1u);
  RunJournal journal;
  ASSERT_TRUE(journal.resume(file_, torn.wholeLength, nullptr));
  ASSERT_TRUE(journal.append(std::span(outcomes).subspan(2), nullptr));
  journal.close();
  std::string error;
  EXPECT_FALSE(journal.append(std::span(outcomes).subspan(1, 1), &error));
  EXPECT_FALSE(error.empty());

  const JournalReading reading = readJournal(file_);
  EXPECT_EQ(reading.records, (std::vector{outcomes[0], outcomes[2]}));
}

TEST_F(RunJournalFile, ALongListsIdentityIsWrittenAndReadPieceByPiece) {
  // About 1.5 MB of ids of every length from 1 to 20 digits: the identity
  // frame spans several pieces of the writer and many of the reader, which
  // split ids, lengths and field names alike.
  std::vector<ListedItem> items;
  for (int row = 1; row <= 70'000; ++row) {
    items.push_back({"", std::string(static_cast<size_t>(row % 20), '7') + std::to_string(row)});
  }
  const RunIdentity identity = runIdentity(items, Settings{}, "mall.example");
  const ItemOutcome last{70'000, items.back().itemId, true, "\"last\"\r\n", {}, 0};
  {
    RunJournal journal;
    ASSERT_TRUE(journal.create(file_, identity, items, nullptr));
    ASSERT_TRUE(journal.append(std::span(&last, 1), nullptr));
  }
  std::string bytes;
  ASSERT_TRUE(readWholeFile(file_, bytes));
  EXPECT_EQ(bytes, journalStart(identity, items) + journalRecord(last));

  const JournalReading reading = readJournal(file_);
  ASSERT_EQ(reading.state, JournalReading::State::read) << reading.problem;
  EXPECT_EQ(reading.identity, identity);
  EXPECT_EQ(reading.records, std::vector{last});

  // One byte changed deep inside the identity: none of the journal serves.
  bytes[bytes.size() / 2] ^= 0x01;
  ASSERT_TRUE(writeFileAtomically(file_, bytes));
  const JournalReading damaged = readJournal(file_);
  EXPECT_EQ(damaged.state, JournalReading::State::unreadable);
  EXPECT_EQ(damaged.problem, gbk("采集记录的开头不完整"));
}

TEST_F(RunJournalFile, CreatingReplacesAnEarlierJournal) {
  ASSERT_TRUE(writeFileAtomically(file_, journalOf(threeItems(), threeOutcomes())));
  RunJournal journal;
  ASSERT_TRUE(journal.create(file_, threeItems(), threeListed(), nullptr));
  const JournalReading reading = readJournal(file_);
  EXPECT_EQ(reading.state, JournalReading::State::read);
  EXPECT_TRUE(reading.records.empty());
  EXPECT_EQ(readJournal(folder_ / "none.journal").state, JournalReading::State::missing);
}

TEST_F(RunJournalFile, AJournalThatCannotBeWrittenSaysWhy) {
  fs::create_directories(file_);  // a folder stands where the file would go
  RunJournal journal;
  std::string error;
  EXPECT_FALSE(journal.create(file_, threeItems(), threeListed(), &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace shopmover
