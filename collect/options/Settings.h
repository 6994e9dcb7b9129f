#pragma once
// The user's collection options as the configuration page shows them and
// options.ini keeps them, and the rules for loading and saving that file.
// Settings is a plain value type; the functions are thread-safe as long as no
// two threads write the same options.ini at once.

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace shopmover {

// What becomes of a description picture that cannot be downloaded. `unset`
// is the state before any options.ini value was taken (an empty combo box).
enum class PictureFailurePolicy { unset = 0, keep = 1, remove = 2, retryThenRemove = 3 };

// The Taobao Assistant layout of the data package: 4.X, 5.X, or the 67
// columns of the listing tool's current version.
enum class PackageFormat { assistant4 = 4, assistant5 = 5, assistant67 = 67 };

struct Settings {
  bool downloadDescPictures = false;
  bool taobaoSpaceOnly = false;
  PictureFailurePolicy pictureFailurePolicy = PictureFailurePolicy::unset;
  bool adjustPrice = false;
  std::string pricePercent;   // as typed, GBK
  std::string priceDecimals;  // as typed; decimals of adjusted prices, "0" to "2"
  bool uniformStock = false;
  std::string stockCount;                  // as typed
  std::array<std::string, 3> replaceFrom;  // applied to titles and descriptions
  std::array<std::string, 3> replaceTo;
  PackageFormat packageFormat = PackageFormat::assistant5;
  friend bool operator==(const Settings&, const Settings&) = default;
};

// runDirectory/options/options.ini
std::filesystem::path optionsFilePath(const std::filesystem::path& runDirectory);

// Reads every key afresh into `settings`. Missing keys read as empty texts:
// booleans become false, free texts empty, an empty policy becomes
// retryThenRemove, any format other than "4" or "67" becomes assistant5. A policy
// text other than "", "1", "2", "3" leaves `settings.pictureFailurePolicy` as
// it was.
void loadSettings(const std::filesystem::path& optionsFile, Settings& settings);

enum class SettingsSaveOutcome {
  saved,          // everything written
  refused,        // nothing written: a value the run could not use (the uniform stock)
  policyMissing,  // only the four check boxes written: the policy is unset
  writeFailed,    // a value could not be written (folder or file not writable)
};

struct SettingsSaveResult {
  SettingsSaveOutcome outcome;
  std::string message;  // GBK text for the user: "已经保存！", the policy prompt, or the failure
};

// Writes the options in the page's save order, creating the options folder
// when it is missing; writes nothing when the uniform stock box is on and
// names no figure (refused, with the message naming the value). Row two's target text goes under
// "to3" and row three's under "to2", the layout earlier versions of the program wrote.
SettingsSaveResult saveSettings(const std::filesystem::path& optionsFile, const Settings& settings);

// Why a collection run with these settings would only produce garbage, or the
// empty text when it may start. A price adjustment whose percent is not a
// positive number would price every item at 0; one whose decimals are not 0,
// 1 or 2 would give prices the marketplace refuses; a uniform stock that is
// not a whole number from 0 to 999999 would give quantities it refuses. GBK
// text.
std::string settingsProblemForRun(const Settings& settings);

}  // namespace shopmover
