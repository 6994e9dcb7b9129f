#include "collect/options/Settings.h"

#include <system_error>

#include "collect/options/RunOptions.h"
#include "collect/options/priceDecimals.h"
#include "collect/options/uniformStock.h"
#include "platform/codePage.h"
#include "text/IniFile.h"
#include "text/gbkText.h"

namespace shopmover {

namespace {

// Booleans are stored as the texts the program has always written; only the
// exact text "真" reads back as true.
const std::string& trueText() {
  static const std::string text = gbk("真");
  return text;
}
const std::string& falseText() {
  static const std::string text = gbk("假");
  return text;
}

// Where options.ini keeps each check box and each figure of the page. Saving
// writes them in this order: the check boxes first.
template <typename Value>
struct IniKey {
  std::string_view section;
  std::string_view key;
  Value Settings::*field;
};
constexpr IniKey<bool> kFlagKeys[] = {
    {"DL_PIC", "download", &Settings::downloadDescPictures},
    {"DL_PIC", "taobao_only", &Settings::taobaoSpaceOnly},
    {"PR_INFO", "p_type", &Settings::adjustPrice},
    {"PR_INFO", "n_type", &Settings::uniformStock},
};
constexpr IniKey<std::string> kTextKeys[] = {
    {"PR_INFO", "price", &Settings::pricePercent},
    {"PR_INFO", "price_num", &Settings::priceDecimals},
    {"PR_INFO", "num", &Settings::stockCount},
};

// Row two's target text lives under "to3" and row three's under "to2": files
// written by earlier versions carry this layout.
constexpr std::string_view kReplaceFromKeys[3] = {"1", "2", "3"};
constexpr std::string_view kReplaceToKeys[3] = {"to1", "to3", "to2"};

struct IniEntry {
  std::string_view section;
  std::string_view key;
  std::string value;
};

// What is wrong with the uniform stock box, without the advice; empty when
// the box is off or names a figure.
std::string uniformStockProblem(const Settings& settings) {
  if (!settings.uniformStock || uniformStockOf(settings.stockCount)) return {};
  return gbk("库存统一已开启，但库存数“") + settings.stockCount + gbk("”不是 0 到 ") +
         formatInteger(kMostUniformStock) + gbk(" 之间的整数");
}

}  // namespace

std::filesystem::path optionsFilePath(const std::filesystem::path& runDirectory) {
  return runDirectory / "options" / "options.ini";
}

void loadSettings(const std::filesystem::path& optionsFile, Settings& settings) {
  const auto read = [&](std::string_view section, std::string_view key) {
    return readIniValue(optionsFile, section, key);
  };
  for (const IniKey<bool>& flag : kFlagKeys) {
    settings.*flag.field = read(flag.section, flag.key) == trueText();
  }

  const std::string policy = read("DL_PIC", "fall");
  if (policy.empty() || policy == "3") {
    settings.pictureFailurePolicy = PictureFailurePolicy::retryThenRemove;
  } else if (policy == "1") {
    settings.pictureFailurePolicy = PictureFailurePolicy::keep;
  } else if (policy == "2") {
    settings.pictureFailurePolicy = PictureFailurePolicy::remove;
  }

  for (const IniKey<std::string>& text : kTextKeys) {
    settings.*text.field = read(text.section, text.key);
  }
  for (int row = 0; row < 3; ++row) {
    settings.replaceFrom[row] = read("REPLACE", kReplaceFromKeys[row]);
    settings.replaceTo[row] = read("REPLACE", kReplaceToKeys[row]);
  }
  const std::string format = read("SAVE", "type");
  settings.packageFormat = format == "4"    ? PackageFormat::assistant4
                           : format == "67" ? PackageFormat::assistant67
                                            : PackageFormat::assistant5;
}

SettingsSaveResult saveSettings(const std::filesystem::path& optionsFile,
                                const Settings& settings) {
  const auto failed = [&](std::string_view reason) {
    std::string message = gbk("配置保存失败，无法写入 ");
    const std::u8string path = optionsFile.u8string();
    message += utf8ToGbk(std::string_view(reinterpret_cast<const char*>(path.data()), path.size()));
    if (!reason.empty()) {
      message += gbk("：");
      message += utf8ToGbk(reason);
    }
    return SettingsSaveResult{SettingsSaveOutcome::writeFailed, std::move(message)};
  };
  const auto writeAll = [&](const std::vector<IniEntry>& entries) {
    for (const IniEntry& entry : entries) {
      if (!writeIniValue(optionsFile, entry.section, entry.key, entry.value)) return false;
    }
    return true;
  };

  if (std::string problem = uniformStockProblem(settings); !problem.empty()) {
    return {SettingsSaveOutcome::refused, problem + gbk("：请改正后再保存。")};
  }

  std::error_code folderError;
  std::filesystem::create_directories(optionsFile.parent_path(), folderError);
  if (folderError) return failed(folderError.message());

  std::vector<IniEntry> flags;
  for (const IniKey<bool>& flag : kFlagKeys) {
    flags.push_back({flag.section, flag.key, settings.*flag.field ? trueText() : falseText()});
  }
  if (!writeAll(flags)) return failed({});
  if (settings.pictureFailurePolicy == PictureFailurePolicy::unset) {
    return {SettingsSaveOutcome::policyMissing, gbk("请设置图片下载失败处理方式")};
  }

  std::vector<IniEntry> entries{
      {"DL_PIC", "fall", formatInteger(static_cast<int>(settings.pictureFailurePolicy))}};
  for (const IniKey<std::string>& text : kTextKeys) {
    entries.push_back({text.section, text.key, settings.*text.field});
  }
  for (int row = 0; row < 3; ++row) {
    entries.push_back({"REPLACE", kReplaceFromKeys[row], settings.replaceFrom[row]});
  }
  for (int row = 0; row < 3; ++row) {
    entries.push_back({"REPLACE", kReplaceToKeys[row], settings.replaceTo[row]});
  }
  entries.push_back({"SAVE", "type", formatInteger(static_cast<int>(settings.packageFormat))});
  if (!writeAll(entries)) return failed({});
  return {SettingsSaveOutcome::saved, gbk("已经保存！")};
}

std::string settingsProblemForRun(const Settings& settings) {
  if (std::string problem = uniformStockProblem(settings); !problem.empty()) {
    return problem + gbk("：请在配置页改正后再生成数据包。");
  }
  if (!settings.adjustPrice) return {};
  const auto refusal = [](std::string_view what, const std::string& typed, std::string_view why) {
    return gbk("价格调整已开启，但") + gbk(what) + gbk("“") + typed + gbk("”") + gbk(why) +
           gbk("：请在配置页改正后再生成数据包。");
  };
  if (!pricePercentOf(settings.pricePercent)) {
    return refusal("百分比", settings.pricePercent, "不是正数");
  }
  if (!priceDecimalsOf(settings.priceDecimals)) {
    return refusal("保留小数位", settings.priceDecimals, "不是 0、1 或 2");
  }
  return {};
}

}  // namespace shopmover
