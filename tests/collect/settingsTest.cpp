/*
 * Tests reading and writing the options file under a run directory. loadSettings reads a GBK INI
 * file into a Settings and leaves a field as it was when its key is absent or its value is not
 * recognised. saveSettings writes the fields back and reports an outcome with a message; it can
 * refuse, stop part way, or fail to write. settingsProblemForRun is tested on its own: it names
 * any text a run must refuse before it starts, and gives an empty text when all is well.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "collect/options/Settings.h"
#include "platform/atomicFile.h"
#include "platform/codePage.h"
#include "tests/support/testFolder.h"
#include "text/IniFile.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

namespace fs = std::filesystem;

class SettingsFile : public ::testing::Test {
 protected:
  // Test texts are written as UTF-8 and converted to GBK, because the file is read as GBK. The
  // parent folder is created first, because the options file lies in a folder below the run
  // directory.
  void writeFile(std::string_view utf8Text) {
    fs::create_directories(file_.parent_path());
    ASSERT_TRUE(writeFileAtomically(file_, gbk(utf8Text)));
  }
  // Each call starts from a default Settings, so the result shows only what the file adds on top
  // of the defaults.
  Settings loaded() {
    Settings settings;
    loadSettings(file_, settings);
    return settings;
  }

  const TestFolder testFolder_;
  const fs::path runDirectory_ = testFolder_.path();
  // This member depends on runDirectory_, which is declared above it and so is initialised first.
  const fs::path file_ = optionsFilePath(runDirectory_);
};

// With no file the defaults stand: every switch off, texts empty, policy retryThenRemove and
// layout assistant5.
TEST_F(SettingsFile, MissingFileGivesEmptyOptionsPolicy3AndLayout5) {
  const Settings settings = loaded();
  EXPECT_FALSE(settings.downloadDescPictures);
  EXPECT_FALSE(settings.taobaoSpaceOnly);
  EXPECT_FALSE(settings.adjustPrice);
  EXPECT_FALSE(settings.uniformStock);
  EXPECT_EQ(settings.pictureFailurePolicy, PictureFailurePolicy::retryThenRemove);
  EXPECT_EQ(settings.pricePercent, "");
  EXPECT_EQ(settings.stockCount, "");
  EXPECT_EQ(settings.replaceTo[2], "");
  EXPECT_EQ(settings.packageFormat, PackageFormat::assistant5);
}

// Only the GBK true text turns an option on. "1" and "true" both read as off.
TEST_F(SettingsFile, OnlyTheExactTrueTextTurnsAnOptionOn) {
  writeFile(
      "[DL_PIC]\r\ndownload=真\r\ntaobao_only=1\r\n[PR_INFO]\r\np_type=true\r\nn_type=真\r\n");
  const Settings settings = loaded();
  EXPECT_TRUE(settings.downloadDescPictures);
  EXPECT_FALSE(settings.taobaoSpaceOnly);
  EXPECT_FALSE(settings.adjustPrice);
  EXPECT_TRUE(settings.uniformStock);
  EXPECT_EQ(settings.pictureFailurePolicy, PictureFailurePolicy::retryThenRemove);
  EXPECT_EQ(settings.packageFormat, PackageFormat::assistant5);
}

TEST_F(SettingsFile, PolicyAndLayoutFollowTheirStoredDigits) {
  struct Case {
    std::string fall;
    PictureFailurePolicy before;
    PictureFailurePolicy after;
  } const policies[] = {
      {"1", PictureFailurePolicy::unset, PictureFailurePolicy::keep},
      {"2", PictureFailurePolicy::unset, PictureFailurePolicy::remove},
      {"3", PictureFailurePolicy::keep, PictureFailurePolicy::retryThenRemove},
      {"7", PictureFailurePolicy::unset, PictureFailurePolicy::unset},
      {"7", PictureFailurePolicy::keep, PictureFailurePolicy::keep},
  };
  // The digits 1, 2 and 3 map to keep, remove and retryThenRemove. Any other digit leaves the
  // policy as it was before loading, so "7" keeps either unset or keep.
  for (const Case& c : policies) {
    writeFile("[DL_PIC]\r\nfall=" + c.fall + "\r\n");
    Settings settings;
    settings.pictureFailurePolicy = c.before;
    loadSettings(file_, settings);
    EXPECT_EQ(settings.pictureFailurePolicy, c.after) << c.fall;
  }
  // The layout digits 4, 5 and 67 choose a format. "6" and "abc" are not recognised, so the
  // default assistant5 stays.
  for (const auto& [type, format] :
       {std::pair{"4", PackageFormat::assistant4}, std::pair{"5", PackageFormat::assistant5},
        std::pair{"67", PackageFormat::assistant67}, std::pair{"6", PackageFormat::assistant5},
        std::pair{"abc", PackageFormat::assistant5}}) {
    writeFile(std::string("[SAVE]\r\ntype=") + type + "\r\n");
    EXPECT_EQ(loaded().packageFormat, format) << type;
  }
}

// The replacement targets are stored under crossed keys: the second target goes under to3 and the
// third under to2. Loading undoes the swap, so the round trip gives back the same arrays.
TEST_F(SettingsFile, SavesReplacementTargetsCrosswiseAndReadsThemBack) {
  Settings settings;
  settings.downloadDescPictures = true;
  settings.pictureFailurePolicy = PictureFailurePolicy::remove;
  settings.adjustPrice = true;
  settings.pricePercent = "120";
  settings.priceDecimals = "2";
  // An unreadable stock count is saved here because uniformStock is off. Only a switched-on count
  // is refused.
  settings.stockCount = "abc";
  settings.replaceFrom = {"a1", "a2", gbk("甲3")};
  settings.replaceTo = {"b1", "b2", gbk("乙3")};
  settings.packageFormat = PackageFormat::assistant4;

  const SettingsSaveResult result = saveSettings(file_, settings);  // creates options/
  EXPECT_EQ(result.outcome, SettingsSaveOutcome::saved);
  EXPECT_EQ(result.message, gbk("已经保存！"));
  EXPECT_EQ(readIniValue(file_, "REPLACE", "to3"), "b2");
  EXPECT_EQ(readIniValue(file_, "REPLACE", "to2"), gbk("乙3"));
  EXPECT_EQ(readIniValue(file_, "DL_PIC", "download"), gbk("真"));
  // An option that is not checked is written as the GBK false text, not left out of the file.
  EXPECT_EQ(readIniValue(file_, "DL_PIC", "taobao_only"), gbk("假"));
  EXPECT_EQ(readIniValue(file_, "DL_PIC", "fall"), "2");
  EXPECT_EQ(readIniValue(file_, "SAVE", "type"), "4");

  const Settings back = loaded();
  EXPECT_TRUE(back.downloadDescPictures);
  EXPECT_FALSE(back.taobaoSpaceOnly);
  EXPECT_TRUE(back.adjustPrice);
  EXPECT_FALSE(back.uniformStock);
  EXPECT_EQ(back.pictureFailurePolicy, PictureFailurePolicy::remove);
  EXPECT_EQ(back.pricePercent, "120");
  EXPECT_EQ(back.priceDecimals, "2");
  EXPECT_EQ(back.stockCount, "abc");
  EXPECT_EQ(back.replaceFrom, settings.replaceFrom);
  EXPECT_EQ(back.replaceTo, settings.replaceTo);
  EXPECT_EQ(back.packageFormat, PackageFormat::assistant4);
}

TEST_F(SettingsFile, SavesEachLayoutAsItsNumberAndReadsItBack) {
  for (const auto& [format, type] :
       {std::pair{PackageFormat::assistant4, "4"}, std::pair{PackageFormat::assistant5, "5"},
        std::pair{PackageFormat::assistant67, "67"}}) {
    Settings settings;
    settings.pictureFailurePolicy = PictureFailurePolicy::keep;
    settings.packageFormat = format;
    ASSERT_EQ(saveSettings(file_, settings).outcome, SettingsSaveOutcome::saved);
    EXPECT_EQ(readIniValue(file_, "SAVE", "type"), type);
    EXPECT_EQ(loaded().packageFormat, format) << type;
  }
}

// With no picture policy set, saving stops after the four check boxes. Those are written, but the
// price text and the layout are not, and the outcome is policyMissing with a message asking for
// the policy.
TEST_F(SettingsFile, SavingWithoutPolicyWritesOnlyTheFourCheckBoxes) {
  Settings settings;
  settings.uniformStock = true;
  settings.stockCount = "5";
  settings.pricePercent = "120";
  const SettingsSaveResult result = saveSettings(file_, settings);
  EXPECT_EQ(result.outcome, SettingsSaveOutcome::policyMissing);
  EXPECT_EQ(result.message, gbk("请设置图片下载失败处理方式"));
  EXPECT_EQ(readIniValue(file_, "PR_INFO", "n_type"), gbk("真"));
  EXPECT_EQ(readIniValue(file_, "DL_PIC", "download"), gbk("假"));
  EXPECT_EQ(readIniValue(file_, "PR_INFO", "price"), "");
  EXPECT_EQ(readIniValue(file_, "SAVE", "type"), "");
}

TEST_F(SettingsFile, SavingReportsAFileThatCannotBeWritten) {
  // The options "folder" is a plain file, so nothing can be written below it.
  ASSERT_TRUE(writeFileAtomically(runDirectory_ / "options", "not a folder"));
  Settings settings;
  settings.pictureFailurePolicy = PictureFailurePolicy::keep;
  // Saving fails because one part of the path is a plain file, and the message names options.ini.
  const SettingsSaveResult result = saveSettings(file_, settings);
  EXPECT_EQ(result.outcome, SettingsSaveOutcome::writeFailed);
  EXPECT_TRUE(containsText(result.message, "options.ini")) << result.message;
}

TEST(SettingsProblemForRun, RefusesAPriceAdjustmentWithoutAPositivePercent) {
  struct Case {
    bool adjustPrice;
    std::string percent;
    bool refused;
  } const cases[] = {
      {true, "", true},     {true, "abc", true},     {true, "0", true},
      {true, "-5", true},   {true, "12abc", true},   {true, "inf", true},
      {true, "120", false}, {true, " 33.3 ", false}, {false, "", false},
  };
  // The refusal applies only with adjustPrice on. Each percent that pricePercentOf rejects is
  // refused here too, and the problem text contains what was typed.
  for (const Case& c : cases) {
    Settings settings;
    settings.adjustPrice = c.adjustPrice;
    settings.pricePercent = c.percent;
    settings.priceDecimals = "2";
    const std::string problem = settingsProblemForRun(settings);
    EXPECT_EQ(!problem.empty(), c.refused) << c.percent;
    if (c.refused) {
      EXPECT_TRUE(containsText(problem, c.percent)) << c.percent;
    }
  }
}

TEST(SettingsProblemForRun, RefusesAPriceAdjustmentWhoseDecimalsAreNotZeroToTwo) {
  struct Case {
    bool adjustPrice;
    std::string decimals;
    bool refused;
  } const cases[] = {
      {true, "2.5", true}, {true, "-1", true},   {true, "3", true},   {true, "abc", true},
      {true, "", true},    {true, "02", true},   {true, "0", false},  {true, "1", false},
      {true, "2", false},  {true, " 2 ", false}, {false, "3", false}, {false, "", false},
  };
  // After spaces are trimmed, decimals must be exactly 0, 1 or 2. "02", "2.5" and an empty text
  // are refused, while " 2 " is accepted, and nothing is checked while the switch is off.
  for (const Case& c : cases) {
    Settings settings;
    settings.adjustPrice = c.adjustPrice;
    settings.pricePercent = "120";
    settings.priceDecimals = c.decimals;
    const std::string problem = settingsProblemForRun(settings);
    EXPECT_EQ(!problem.empty(), c.refused) << c.decimals;
    if (c.refused) {
      EXPECT_EQ(problem, gbk("价格调整已开启，但保留小数位“") + c.decimals +
                             gbk("”不是 0、1 或 2：请在配置页改正后再生成数据包。"));
    }
  }
}

TEST(SettingsProblemForRun, RefusesAUniformStockThatIsNoWholeNumberNamingIt) {
  // With the switch on, the count must be a plain whole number from 0 to 999999. A leading space,
  // a decimal point, an exponent, "-0" and eight digits are all refused. With the switch off any
  // text passes.
  for (const std::string typed : {"", " 5", "5.0", "1e3", "99999999", "-0", "xyz"}) {
    Settings settings;
    settings.uniformStock = true;
    settings.stockCount = typed;
    EXPECT_EQ(settingsProblemForRun(settings),
              gbk("库存统一已开启，但库存数“") + typed +
                  gbk("”不是 0 到 999999 之间的整数：请在配置页改正后再生成数据包。"))
        << typed;
    settings.uniformStock = false;
    EXPECT_EQ(settingsProblemForRun(settings), "") << typed;
  }
  Settings figure;
  figure.uniformStock = true;
  figure.stockCount = "0";
  EXPECT_EQ(settingsProblemForRun(figure), "");
}

TEST(SaveSettings, UniformStockThatIsNoWholeNumberIsRefusedAndNothingWritten) {
  // A run directory that is not there yet.
  const TestFolder folder;
  const fs::path file = folder.path() / "run" / "options" / "options.ini";
  Settings settings;
  settings.pictureFailurePolicy = PictureFailurePolicy::remove;
  settings.uniformStock = true;
  settings.stockCount = gbk("50件");
  // The refusal comes before anything is written, so neither the file nor its missing run and
  // options folders appear. After the count is corrected, saving creates them and the count loads
  // back.
  const SettingsSaveResult refused = saveSettings(file, settings);
  EXPECT_EQ(refused.outcome, SettingsSaveOutcome::refused);
  EXPECT_TRUE(containsText(refused.message, gbk("“50件”"))) << gbkToUtf8(refused.message);
  EXPECT_FALSE(fs::exists(file));

  settings.stockCount = "50";
  EXPECT_EQ(saveSettings(file, settings).outcome, SettingsSaveOutcome::saved);
  Settings loaded;
  loadSettings(file, loaded);
  EXPECT_EQ(loaded.stockCount, "50");
}

}  // namespace
}  // namespace shopmover
