/*
 * Exercises the INI reader and writers against real files in a fresh folder per test. Reads cover
 * CRLF and LF lines, case-blind and blank-blind section and key names, quotes, comments, duplicate
 * sections and keys, and a value length cap. Writes must change only the affected line, append new
 * keys and sections in place, and refuse bad names or values without touching the file. Failing
 * folders and read-only folders must make a write return false.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <filesystem>
#include <string>

#include "platform/atomicFile.h"
#include "text/IniFile.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

namespace fs = std::filesystem;

// Each test gets its own empty folder, so no file from another test or run is seen.
class IniFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep folders apart when several test binaries share one
    // temporary folder.
    folder_ = fs::path(testing::TempDir()) /
              ("iniFileTest." + std::to_string(::getpid()) + "." +
               testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left by an earlier crashed run with the same id is cleared first.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    file_ = folder_ / "options.ini";
  }
  void TearDown() override {
    std::error_code ignored;
    // The read-only test may leave the folder without write permission, which would stop removal,
    // so full owner rights come back first.
    fs::permissions(folder_, fs::perms::owner_all, ignored);
    fs::remove_all(folder_, ignored);
  }

  // ASSERT inside a void helper ends only this helper, but still marks the test failed.
  void writeFile(const std::string& bytes) { ASSERT_TRUE(writeFileAtomically(file_, bytes)); }
  std::string fileBytes() {
    std::string bytes;
    EXPECT_TRUE(readWholeFile(file_, bytes));
    return bytes;
  }

  fs::path folder_;
  fs::path file_;
};

// "弊" is D7 5C and "荤" is DD 7C in GBK: their trail bytes are "\" and "|";
// "乚" is 81 5D, its trail byte a "]".
std::string windowsStyleFile() {
  // Mixes CRLF lines, blanks around lines and names, a second section "[dl_pic]" that differs from
  // the first only in case, keys "type" and "TYPE" in one section, an unclosed quote, a line
  // without "=", a commented key and GBK names whose trail bytes look like ASCII.
  return "; written by hand\r\n"
         "[DL_PIC]\r\n"
         "download=" +
         gbk("真") +
         "\r\n"
         "  Taobao_Only = " +
         gbk("假") +
         "  \r\n"
         "fall=3\r\n"
         "\r\n"
         "[ pr_info ]\r\n"
         "price=\"120\"\r\n"
         "price_num='2'\r\n"
         "num=\"5\r\n"
         "lonely\r\n"
         ";stock=9\r\n"
         "\r\n"
         "[REPLACE]\r\n"
         "1=" +
         gbk("弊荤") +
         "\\|\r\n"
         "to1=   \r\n"
         "2=a=b\r\n"
         "[" +
         gbk("乚") +
         "]\r\n"
         "k=" +
         gbk("乚") +
         "\r\n"
         "[dl_pic]\r\n"
         "extra=1\r\n"
         "[SAVE]\r\n"
         "type=4\r\n"
         "TYPE=5\r\n";
}

// Each case names a section and key as a caller might spell them; an empty result stands for both
// a missing key and an empty value.
TEST_F(IniFileTest, ReadsAFileWrittenTheWindowsWay) {
  writeFile(windowsStyleFile());
  struct Case {
    std::string section, key, expected;
  } cases[] = {
      {"DL_PIC", "download", gbk("真")},
      {"dl_pic", "TAOBAO_ONLY", gbk("假")},  // case and blanks around the line
      {" \t\x01"
       "DL_PIC",
       "\x02 fall", "3"},  // blanks and controls before names
      {"DL_PIC ", "fall\t", "3"},
      {"PR_INFO", "price", "120"},            // section name blanks, quotes
      {"PR_INFO", "price_num", "2"},          // single quotes
      {"PR_INFO", "num", "\"5"},              // one quote stays
      {"PR_INFO", "lonely", ""},              // no "="
      {"PR_INFO", "stock", ""},               // a comment
      {"REPLACE", "1", gbk("弊荤") + "\\|"},  // GBK bytes untouched
      {"REPLACE", "to1", ""},
      {"REPLACE", "2", "a=b"},
      {gbk("乚"), "k", gbk("乚")},
      {"DL_PIC", "extra", ""},  // only the first section counts
      {"SAVE", "type", "4"},    // the first key wins
      {"NOPE", "type", ""},
      {"SAVE", "nope", ""},
      {"", "type", ""},
  };
  // SCOPED_TRACE labels any failure with the section and key of the case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section + "/" + c.key);
    EXPECT_EQ(readIniValue(file_, c.section, c.key), c.expected);
  }
}

// The last line "k=w" has no line end yet is still read; blanks around "v" are dropped.
TEST_F(IniFileTest, ReadsLineFeedLinesAndALastLineWithoutItsEnd) {
  writeFile("[a]\nk = v \n[b]\nk=w");
  EXPECT_EQ(readIniValue(file_, "a", "k"), "v");
  EXPECT_EQ(readIniValue(file_, "b", "k"), "w");
}

TEST_F(IniFileTest, MissingFileReadsAsEmptyText) {
  EXPECT_EQ(readIniValue(folder_ / "none.ini", "DL_PIC", "download"), "");
  // A folder at the file's path reads as empty, as a missing file does.
  EXPECT_EQ(readIniValue(folder_, "DL_PIC", "download"), "");  // a folder
}

std::string repeated(const std::string& unit, size_t times) {
  std::string text;
  for (size_t i = 0; i < times; ++i) text += unit;
  return text;
}

// The reader keeps at most kIniValueBufferBytes - 1 bytes and never splits a double-byte
// character, so 6000 two-byte characters shrink to kept / 2 whole ones. The quoted case gives
// exactly kept "b" bytes, so the surrounding quotes are removed before the cut.
TEST_F(IniFileTest, CutsLongValuesToTheReadBufferAtCharacterBoundaries) {
  const size_t kept = kIniValueBufferBytes - 1;
  struct Case {
    const char* name;
    std::string value, expected;
  } cases[] = {
      {"fits", std::string(kept, 'a'), std::string(kept, 'a')},
      {"ASCII", std::string(kept + 50, 'a'), std::string(kept, 'a')},
      {"double-byte", repeated(gbk("中"), 6000), repeated(gbk("中"), kept / 2)},
      {"odd start", "a" + repeated(gbk("中"), 6000), "a" + repeated(gbk("中"), kept / 2)},
      {"quoted", "\"" + std::string(kept + 10, 'b') + "\"", std::string(kept, 'b')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // writeIniValue overwrites the same key each round, so every case reads only its own value.
    ASSERT_TRUE(writeIniValue(file_, "s", "k", c.value));
    EXPECT_EQ(readIniValue(file_, "s", "k"), c.expected);
  }
}

// A section is matched by name with case and blanks ignored, but only its first occurrence is
// read: " keys" finds "[keys]", and the later "[Keys ]" and second "[keys]" add nothing.
TEST_F(IniFileTest, SectionLinesKeepTheirValuesAsWritten) {
  writeFile(
      "[keys]\r\nkey0=skipped\r\n[Keys ]\r\n; comment=no\r\n key1 = a:b \r\nno equals\r\n"
      "\r\nkey2=\"q\"\nkey3=\r\n[other]\r\nkey4=x\r\n[keys]\r\nkey5=later\r\n");
  // The first section of the name counts, as for single values.
  const auto lines = readIniSection(file_, " keys");
  ASSERT_TRUE(lines);
  ASSERT_EQ(lines->size(), 1u);
  EXPECT_EQ((*lines)[0].name, "key0");
  EXPECT_EQ((*lines)[0].value, "skipped");

  // Key names are trimmed while values keep their blanks and quotes; comment lines, blank lines
  // and lines without "=" are skipped, and an LF-only line is read too.
  writeFile("[a]\r\n[Keys ]\r\n; comment=no\r\n key1 = a:b \r\nno equals\r\n\r\nkey2=\"q\"\nkey3=");
  const auto kept = readIniSection(file_, "keys");
  ASSERT_TRUE(kept);
  ASSERT_EQ(kept->size(), 3u);
  EXPECT_EQ((*kept)[0].name, "key1");
  EXPECT_EQ((*kept)[0].value, " a:b ");
  EXPECT_EQ((*kept)[1].value, "\"q\"");
  EXPECT_EQ((*kept)[2].name, "key3");
  EXPECT_EQ((*kept)[2].value, "");
}

// No file and no section both give an empty optional, and a key named like the section does not
// count; a present but empty section gives an empty list.
TEST_F(IniFileTest, MissingSectionOrFileGivesNoSectionLines) {
  EXPECT_FALSE(readIniSection(file_, "keys"));
  writeFile("[services]\r\nkeys=1\r\n");
  EXPECT_FALSE(readIniSection(file_, "keys"));
  writeFile("[keys]\r\n");
  const auto empty = readIniSection(file_, "keys");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

// A missing file is created holding the section header and the key line, each ended with CRLF.
TEST_F(IniFileTest, WriteCreatesTheFileWithCrLfLines) {
  ASSERT_TRUE(writeIniValue(file_, "DL_PIC", "download", gbk("真")));
  EXPECT_EQ(fileBytes(), "[DL_PIC]\r\ndownload=" + gbk("真") + "\r\n");
}

// Each case expects the original file with exactly one substring swapped, so any other changed
// byte fails. An existing key's line is rewritten with the caller's key spelling and no blanks; a
// new key goes after the section's last entry but before a trailing comment line; an unknown
// section is appended at the end.
TEST_F(IniFileTest, WriteChangesOnlyItsOwnLine) {
  struct Case {
    const char* name;
    std::string section, key, value;
    std::string before, after;  // the part of the file that changes
  } cases[] = {
      {"existing key, any case", "dl_pic", "TAOBAO_ONLY", gbk("真"),
       "  Taobao_Only = " + gbk("假") + "  \r\n", "TAOBAO_ONLY=" + gbk("真") + "\r\n"},
      {"new key after the section's last entry", "PR_INFO", "p_type", gbk("假"),
       "lonely\r\n;stock=9\r\n", "lonely\r\np_type=" + gbk("假") + "\r\n;stock=9\r\n"},
      {"new key in the last section", "SAVE", "extra", "x", "TYPE=5\r\n", "TYPE=5\r\nextra=x\r\n"},
      {"GBK value", "REPLACE", "to2", gbk("荤弊") + "|\\", "2=a=b\r\n",
       "2=a=b\r\nto2=" + gbk("荤弊") + "|\\\r\n"},
      {"new section at the end", "NEW", "k", "v", "TYPE=5\r\n", "TYPE=5\r\n[NEW]\r\nk=v\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string original = windowsStyleFile();
    writeFile(original);
    ASSERT_TRUE(writeIniValue(file_, c.section, c.key, c.value));
    std::string expected = original;
    // find takes the first occurrence, so each "before" text must be unique in the file or start
    // where the change is made.
    const size_t at = expected.find(c.before);
    ASSERT_NE(at, std::string::npos);
    expected.replace(at, c.before.size(), c.after);
    EXPECT_EQ(fileBytes(), expected);
    EXPECT_EQ(readIniValue(file_, c.section, c.key), c.value);
  }
}

// Existing LF lines stay as they are; a key added after the unterminated "x=2" first ends that
// line with CRLF, then writes its own CRLF line.
TEST_F(IniFileTest, WriteKeepsLineFeedLinesAndEndsAnUnfinishedLastLine) {
  writeFile("[a]\nk=1\n\n[b]\nx=2");
  ASSERT_TRUE(writeIniValue(file_, "a", "k", "3"));
  ASSERT_TRUE(writeIniValue(file_, "b", "y", "4"));
  EXPECT_EQ(fileBytes(), "[a]\nk=3\n\n[b]\nx=2\r\ny=4\r\n");
}

// Values with blanks, GBK trail bytes equal to "\" and "|", digits and the empty text must read
// back exactly as written.
TEST_F(IniFileTest, WritesRoundTripThroughTheReader) {
  const std::string values[] = {gbk("重新下载 仍失败删除"), gbk("弊\\荤|"), "100", ""};
  int n = 0;
  for (const std::string& value : values) {
    const std::string key = "key" + std::to_string(n++);
    ASSERT_TRUE(writeIniValue(file_, "REPLACE", key, value));
  }
  n = 0;
  for (const std::string& value : values) {
    EXPECT_EQ(readIniValue(file_, "REPLACE", "key" + std::to_string(n++)), value);
  }
}

// A section of only blanks counts as empty, so names are trimmed before they are checked; each
// refusal must leave the file byte for byte as it was.
TEST_F(IniFileTest, RefusedWritesReturnFalseAndLeaveTheFileAlone) {
  writeFile(windowsStyleFile());
  struct Case {
    const char* name;
    std::string section, key, value;
  } cases[] = {
      {"line break in the value", "SAVE", "type", "5\r\n[DL_PIC]"},
      {"line feed in the key", "SAVE", "a\nb", "1"},
      {"line feed in the section", "SA\nVE", "type", "1"},
      {"equals sign in the key", "SAVE", "a=b", "1"},
      {"empty section", " ", "type", "1"},
      {"empty key", "SAVE", "", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(writeIniValue(file_, c.section, c.key, c.value));
    EXPECT_EQ(fileBytes(), windowsStyleFile());
  }
}

// writeIniSection replaces all key lines of the first matching section with the given pairs, trims
// key names such as " key2 ", keeps the section's comments and the blank line before the next
// section, and appends the section when missing. An unterminated last line "x=1" gains a CRLF
// before the new section.
TEST_F(IniFileTest, SectionWriteReplacesItsKeyLinesAndKeepsEverythingElse) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  } cases[] = {
      {"no file", "", "[keys]\r\nkey1=a:b\r\nkey2=c:d\r\n"},
      {"no section", "[services]\r\nx=1",
       "[services]\r\nx=1\r\n[keys]\r\nkey1=a:b\r\nkey2=c:d\r\n"},
      {"old keys and comments",
       "[services]\r\nx=1\r\n; own keys\r\n[Keys]\r\n; first\r\nkey1=old:one\r\nKEY7=old:two\r\n"
       "\r\n[later]\r\ny=2\r\n",
       "[services]\r\nx=1\r\n; own keys\r\n[Keys]\r\n; first\r\nkey1=a:b\r\nkey2=c:d\r\n"
       "\r\n[later]\r\ny=2\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from its own "before" text; an empty one means no file at all.
    fs::remove(file_);
    if (!c.before.empty()) writeFile(c.before);
    ASSERT_TRUE(writeIniSection(file_, "keys", {{"key1", "a:b"}, {" key2 ", "c:d"}}));
    EXPECT_EQ(fileBytes(), c.after);
  }
}

TEST_F(IniFileTest, RefusedSectionWriteLeavesTheFileAlone) {
  writeFile(windowsStyleFile());
  // The bad value is in the second pair, so every pair is checked before anything is written.
  EXPECT_FALSE(writeIniSection(file_, "keys", {{"key1", "a:b"}, {"key2", "c\nd"}}));
  EXPECT_FALSE(writeIniSection(file_, "keys", {{"a=b", "c"}}));
  EXPECT_FALSE(writeIniSection(file_, " ", {{"key1", "a:b"}}));
  EXPECT_EQ(fileBytes(), windowsStyleFile());
}

TEST_F(IniFileTest, WriteIntoAFolderThatCannotTakeTheFileReturnsFalse) {
  EXPECT_FALSE(writeIniValue(folder_ / "missing" / "options.ini", "s", "k", "v"));
  writeFile("[s]\r\n");
  // A path whose parent is a regular file cannot be written either.
  EXPECT_FALSE(writeIniValue(file_ / "options.ini", "s", "k", "v"));  // parent is a file
  // A failed write must not create the missing parent folder.
  EXPECT_FALSE(fs::exists(folder_ / "missing"));
}

TEST_F(IniFileTest, WriteIntoAReadOnlyFolderReturnsFalse) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows does not take a folder's read-only attribute as a bar to writing in it";
#else
  // geteuid() is 0 only for the superuser, whom file permissions do not stop.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
#endif
  writeFile("[s]\r\n");
  // Read and search rights without write rights let the file be read but not replaced inside the
  // folder.
  fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_FALSE(writeIniValue(file_, "s", "k", "v"));
  // Write rights come back before the file is read, so the check also runs if the expectation
  // above fails.
  fs::permissions(folder_, fs::perms::owner_all);
  EXPECT_EQ(fileBytes(), "[s]\r\n");
}

}  // namespace
}  // namespace shopmover
