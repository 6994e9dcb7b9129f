#pragma once
// The options a collection run works with: the configuration page's texts
// read once, when the run starts, into the values the content rules and the
// picture steps use. Plain value types and pure functions; thread-safe.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "collect/options/Settings.h"
#include "collect/options/priceDecimals.h"

namespace shopmover {

// Prices become price × percent ÷ 100, rounded to `decimals` decimals.
struct PriceAdjustment {
  double percent = 100;
  int decimals = kMostPriceDecimals;
  friend bool operator==(const PriceAdjustment&, const PriceAdjustment&) = default;
};

struct RunOptions {
  bool downloadDescPictures = false;
  bool taobaoSpaceOnly = false;
  PictureFailurePolicy pictureFailurePolicy = PictureFailurePolicy::unset;
  std::optional<PriceAdjustment> priceAdjustment;  // nothing: prices as read
  std::optional<long long> uniformStock;           // nothing: quantities as read
  std::array<std::string, 3> replaceFrom;          // GBK, applied to titles and descriptions
  std::array<std::string, 3> replaceTo;
  friend bool operator==(const RunOptions&, const RunOptions&) = default;
};

// The percent the price box's text names: a positive finite decimal number,
// blanks around it allowed; nothing for any other text.
std::optional<double> pricePercentOf(std::string_view text);

// The options of `settings` as a run uses them. A run does not start while
// settingsProblemForRun names a problem; texts that name no value read here
// as: a percent of 0, the most decimals the marketplace takes, and no
// uniform stock.
RunOptions runOptionsOf(const Settings& settings);

}  // namespace shopmover
