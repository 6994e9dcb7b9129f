/*
 * Tests how the configuration page's texts in Settings become the typed values a run uses in
 * RunOptions. pricePercentOf accepts only a positive finite number, with spaces around it allowed.
 * runOptionsOf reads each text once, and leaves an option unset when its switch is off or, for
 * stock, when its text names no figure.
 */
#include <gtest/gtest.h>

#include <optional>

#include "collect/options/RunOptions.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

TEST(PricePercentOf, NamesOnlyPositiveFiniteNumbers) {
  struct Case {
    std::string typed;
    std::optional<double> percent;
  } const cases[] = {
      {"120", 120},          {" 33.3 ", 33.3},      {"1e2", 100},
      {"0.5", 0.5},          {"", std::nullopt},    {"0", std::nullopt},
      {"-5", std::nullopt},  {"+5", std::nullopt},  {"12abc", std::nullopt},
      {"inf", std::nullopt}, {"nan", std::nullopt}, {gbk("１２０"), std::nullopt},
  };
  // For example, "1e2" gives 100 and " 33.3 " gives 33.3. A leading sign, trailing letters, zero,
  // inf, nan and full-width digits give no value.
  for (const Case& c : cases) EXPECT_EQ(pricePercentOf(c.typed), c.percent) << c.typed;
}

TEST(RunOptionsOf, ReadsThePageTextsOnceIntoTheValuesARunUses) {
  Settings pictures;
  pictures.downloadDescPictures = true;
  pictures.taobaoSpaceOnly = true;
  pictures.pictureFailurePolicy = PictureFailurePolicy::remove;
  pictures.replaceFrom = {"QQ", "", gbk("旧")};
  pictures.replaceTo = {"WX", "x", gbk("新")};
  RunOptions picturesRead;
  picturesRead.downloadDescPictures = true;
  picturesRead.taobaoSpaceOnly = true;
  picturesRead.pictureFailurePolicy = PictureFailurePolicy::remove;
  picturesRead.replaceFrom = pictures.replaceFrom;
  picturesRead.replaceTo = pictures.replaceTo;

  // Each builder switches price adjustment on and keeps both texts raw, as the page would give
  // them, spaces included.
  const auto priced = [](std::string percent, std::string decimals) {
    Settings settings;
    settings.adjustPrice = true;
    settings.pricePercent = std::move(percent);
    settings.priceDecimals = std::move(decimals);
    return settings;
  };
  const auto stocked = [](bool on, std::string count) {
    Settings settings;
    settings.uniformStock = on;
    settings.stockCount = std::move(count);
    return settings;
  };
  const auto adjusted = [](double percent, int decimals) {
    RunOptions options;
    options.priceAdjustment = PriceAdjustment{percent, decimals};
    return options;
  };
  const auto stock = [](long long figure) {
    RunOptions options;
    options.uniformStock = figure;
    return options;
  };
  // These texts would parse, but with the switch off they must leave priceAdjustment empty.
  Settings idlePrice = priced("120", "1");
  idlePrice.adjustPrice = false;

  struct Case {
    const char* name;
    Settings settings;
    RunOptions expected;
  } const cases[] = {
      {"nothing chosen", Settings{}, RunOptions{}},
      {"pictures and replacements as they stand", pictures, picturesRead},
      {"price adjusted", priced(" 33.3 ", " 1 "), adjusted(33.3, 1)},
      {"price not adjusted: its texts do not act", idlePrice, RunOptions{}},
      // A run refuses these texts before it reads them.
      {"percent that names no number", priced("12abc", "2"), adjusted(0, 2)},
      {"decimals that name no number", priced("120", "abc"), adjusted(120, kMostPriceDecimals)},
      {"uniform stock", stocked(true, "007"), stock(7)},
      {"uniform stock off", stocked(false, "7"), RunOptions{}},
      {"uniform stock that names no figure", stocked(true, gbk("50件")), RunOptions{}},
  };
  // As the cases show, an unreadable percent becomes 0, and unreadable decimals fall back to
  // kMostPriceDecimals, instead of dropping the adjustment. A stock count of "007" reads as 7, and
  // a count with trailing characters leaves uniformStock unset.
  for (const Case& c : cases) EXPECT_EQ(runOptionsOf(c.settings), c.expected) << c.name;
}

}  // namespace
}  // namespace shopmover
