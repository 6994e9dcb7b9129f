#include "sources/listingTemplates.h"

#include <array>
#include <string>

#include "net/ServiceConfig.h"
#include "sources/ListingExpression.h"
#include "text/characterReferences.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

// How a template's id group turns into the item id.
enum class IdRule {
  BetweenIdAndAmpersand,  // the text between "id=" and the next "&"
  WholeGroup,
  BeforeAmpersand,  // the text before the first "&"; empty without one
};

struct ListingTemplate {
  ListingExpression item;
  ListingExpression price;  // group 1 is the price
  int idGroup;
  int titleGroup;
  IdRule idRule;
};

// Tried in this order; the first whose item expression matches decides.
// Beside each pattern stand the literal texts all of its matches hold.
const std::array<ListingTemplate, 4>& listingTemplates() {
  static const std::array<ListingTemplate, 4> templates{{
      {// "普通" (ordinary)
       {"<a target=\"_blank\" href=\"(.*?)\" class=\"permalink\" style=\"\">\n(.*?)\n\\s*</a>",
        {"<a target=\"_blank\" href=\"", "\" class=\"permalink\" style=\"\">\n", "\n", "</a>"}},
       {"&yen;</s><strong>(.*?)</strong>\n", {"&yen;</s><strong>", "</strong>\n"}},
       1,
       2,
       IdRule::BetweenIdAndAmpersand},
      {// "旺铺" (shop)
       {"<a class=\"item-name\" href=\".*?id=(.*?)\" target=\"_blank\">(.*?)</a>",
        {"<a class=\"item-name\" href=\"", "id=", "\" target=\"_blank\">", "</a>"}},
       {"<span class=\"c-price\">(.*?)</span>", {"<span class=\"c-price\">", "</span>"}},
       1,
       2,
       IdRule::WholeGroup},
      {// "店铺街" (shop street)
       {"<a title=\"(.*?)\"  href=\".*?id=(.*?)\" target=\"_blank\">",
        {"<a title=\"", "\"  href=\"", "id=", "\" target=\"_blank\">"}},
       {gbk("<strong>(.*?) 元</strong>"), {"<strong>", gbk(" 元</strong>")}},
       2,
       1,
       IdRule::WholeGroup},
      {// "新天猫" (new Tmall)
       {"<a class=\"item-name\" .*? href=\".*?id=(.*?)\" target=\"_blank\">(.*?)</a>",
        {"<a class=\"item-name\" ", " href=\"", "id=", "\" target=\"_blank\">", "</a>"}},
       {"<span class=\"c-price\">(.*?)</span>", {"<span class=\"c-price\">", "</span>"}},
       1,
       2,
       IdRule::BeforeAmpersand},
  }};
  return templates;
}

std::string itemId(const boost::cmatch& match, const ListingTemplate& layout) {
  std::string group = match.str(layout.idGroup);
  switch (layout.idRule) {
    case IdRule::BetweenIdAndAmpersand:
      return textBetween(group, "id=", "&");
    case IdRule::BeforeAmpersand:
      return fieldBetween(group, "", "&");
    case IdRule::WholeGroup:
      break;
  }
  return group;
}

}  // namespace

std::string_view itemGridOf(std::string_view pageText) {
  static const std::string sortMarker = gbk("排序");
  static const std::string pagerMarker = gbk("到第");
  if (const size_t sort = findText(pageText, sortMarker); sort != npos) {
    pageText.remove_prefix(sort + sortMarker.size());
  }
  const size_t pager = findText(pageText, pagerMarker);
  if (pager == npos) return {};
  return pageText.substr(0, pager);
}

std::vector<ItemListRow> listingPageRows(std::string_view pageText, std::string_view itemHost) {
  const std::string_view grid = itemGridOf(pageText);
  std::vector<ItemListRow> rows;
  if (grid.empty()) return rows;
  for (const ListingTemplate& layout : listingTemplates()) {
    const std::vector<boost::cmatch> items = layout.item.allMatches(grid);
    if (items.empty()) continue;
    // Prices pair with items by position alone.
    const std::vector<boost::cmatch> prices = layout.price.allMatches(grid);
    for (size_t i = 0; i < items.size(); ++i) {
      std::string id = itemId(items[i], layout);
      if (id.empty()) continue;
      rows.push_back({.title = decodeCharacterReferences(items[i].str(layout.titleGroup)),
                      .price = i < prices.size() ? prices[i].str(1) : std::string(),
                      .link = serviceAddress(itemHost, "/item.htm?id=" + id),
                      .id = std::move(id)});
    }
    break;
  }
  return rows;
}

}  // namespace shopmover
