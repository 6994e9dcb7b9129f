#include "collect/options/RunOptions.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "collect/options/uniformStock.h"
#include "text/gbkText.h"

namespace shopmover {

std::optional<double> pricePercentOf(std::string_view text) {
  text = trimBlanks(text);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
      value <= 0) {
    return std::nullopt;
  }
  return value;
}

RunOptions runOptionsOf(const Settings& settings) {
  RunOptions options;
  options.downloadDescPictures = settings.downloadDescPictures;
  options.taobaoSpaceOnly = settings.taobaoSpaceOnly;
  options.pictureFailurePolicy = settings.pictureFailurePolicy;
  if (settings.adjustPrice) {
    options.priceAdjustment =
        PriceAdjustment{pricePercentOf(settings.pricePercent).value_or(0),
                        priceDecimalsOf(settings.priceDecimals).value_or(kMostPriceDecimals)};
  }
  if (settings.uniformStock) options.uniformStock = uniformStockOf(settings.stockCount);
  options.replaceFrom = settings.replaceFrom;
  options.replaceTo = settings.replaceTo;
  return options;
}

}  // namespace shopmover
