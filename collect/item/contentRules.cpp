#include "collect/item/contentRules.h"

#include <optional>
#include <utility>
#include <vector>

#include "collect/options/priceDecimals.h"
#include "text/gbkText.h"

namespace shopmover {

namespace {

using Replacement = std::pair<std::string_view, std::string>;

std::string applyInOrder(std::string_view text, const std::vector<Replacement>& replacements) {
  std::string result(text);
  for (const auto& [from, to] : replacements) result = replaceAll(result, from, to);
  return result;
}

// The occurrences of one marker met by a scan that only moves forward: each
// stretch of the text is searched once.
class ForwardFinder {
 public:
  ForwardFinder(std::string_view text, std::string_view marker) : text_(text), marker_(marker) {}

  // The first occurrence at or after `from`; `from` never decreases between
  // calls and stands on a character boundary.
  size_t nextFrom(size_t from) {
    if (!searched_ || (found_ != npos && found_ < from)) {
      found_ = findText(text_, marker_, from);
      searched_ = true;
    }
    return found_;
  }
  size_t markerSize() const { return marker_.size(); }

 private:
  std::string_view text_;
  std::string_view marker_;
  bool searched_ = false;
  size_t found_ = npos;
};

// Where the nearer of two markers occurs at or after `from`, and its end.
struct MarkerSpan {
  size_t begin = npos;
  size_t end = npos;
};

MarkerSpan nearerOf(ForwardFinder& first, ForwardFinder& second, size_t from) {
  const size_t a = first.nextFrom(from);
  const size_t b = second.nextFrom(from);
  if (a == npos && b == npos) return {};
  if (b == npos || (a != npos && a < b)) return {a, a + first.markerSize()};
  return {b, b + second.markerSize()};
}

}  // namespace

std::string applyReplacementsOutsideTags(std::string_view description, const RunOptions& options) {
  ForwardFinder opening(description, "<");
  ForwardFinder escapedOpening(description, "&lt;");
  ForwardFinder closing(description, ">");
  ForwardFinder escapedClosing(description, "&gt;");
  std::string out;
  out.reserve(description.size());
  size_t textBegin = 0;
  for (;;) {
    const MarkerSpan open = nearerOf(opening, escapedOpening, textBegin);
    if (open.begin == npos) break;
    const MarkerSpan close = nearerOf(closing, escapedClosing, open.end);
    if (close.begin == npos) break;
    out += applyReplacements(description.substr(textBegin, open.begin - textBegin), options);
    out += description.substr(open.begin, close.end - open.begin);
    textBegin = close.end;
  }
  out += applyReplacements(description.substr(textBegin), options);
  return out;
}

std::string applyReplacements(std::string_view text, const RunOptions& options) {
  std::string out(text);
  for (size_t i = 0; i < options.replaceFrom.size(); ++i) {
    out = replaceAll(out, options.replaceFrom[i], options.replaceTo[i]);
  }
  return out;
}

std::string cleanTitle(std::string_view title) {
  static const std::vector<Replacement> kSteps{
      {"&amp;", " "}, {"amp;", ""}, {"&apos;", "'"}, {"*", " "}, {"|", " "},
      {"<", " "},     {">", " "},   {".", " "},      {"?", " "},
  };
  return applyInOrder(title, kSteps);
}

std::string cleanDescription(std::string_view description) {
  // Raw quotes are doubled before "&quot;" turns into two quotes, so every
  // quote of the result stands doubled inside the quoted package column and
  // the background-attribute pattern of the picture pass sees them as such.
  static const std::vector<Replacement> kSteps{
      {"\"", "\"\""},
      {"&quot;", "\"\""},
      {",", gbk("，")},
      {"&lt;", "<"},
      {"&gt;", ">"},
      {"&amp;nbsp;", " "},
      {"&amp;ldquo;", gbk("“")},
      {"&amp;rdquo;", gbk("”")},
      {"&amp;hellip;", gbk("…")},
      {"\r\n", ""},
  };
  return applyInOrder(description, kSteps);
}

std::string adjustedPrice(std::string_view price, const RunOptions& options) {
  const std::optional<PriceAdjustment>& adjustment = options.priceAdjustment;
  if (!adjustment) return std::string(price);
  return roundedPrice(formatNumber(readNumber(price) * adjustment->percent / 100),
                      adjustment->decimals);
}

std::string stockFor(std::string_view quantity, const RunOptions& options) {
  return options.uniformStock ? formatInteger(*options.uniformStock) : std::string(quantity);
}

std::string itemQuantityFor(std::string_view num, int skuCount, const RunOptions& options) {
  const std::optional<long long>& stock = options.uniformStock;
  if (!stock) return std::string(num);
  return formatInteger(skuCount > 0 ? *stock * skuCount : *stock);
}

std::string freightPayerCode(std::string_view freightPayer, PackageFormat format) {
  const bool layout4 = format == PackageFormat::assistant4;
  if (freightPayer == "seller") return layout4 ? "2" : "1";
  if (freightPayer == "buyer") return layout4 ? "1" : "2";
  if (freightPayer.empty()) return "0";
  return std::string(freightPayer);
}

std::string approveStatusCode(std::string_view approveStatus) {
  if (approveStatus.empty()) return "100";
  if (approveStatus == "onsale") return "200";
  return std::string(approveStatus);
}

std::string warrantyCode(std::string_view hasWarranty) { return hasWarranty == "true" ? "1" : "0"; }

std::string closeProps(std::string_view props) {
  std::string closed(props);
  if (findLastText(props, ";") != 0) closed += ';';
  return closed;
}

std::string closeAlias(std::string_view propertyAlias) {
  std::string closed(propertyAlias);
  closed += ';';
  return closed;
}

}  // namespace shopmover
