#include "sim/listingTemplates.h"

#include "sim/httpText.h"
#include "text/gbkText.h"

namespace shopmover::sim {
namespace {

// The cells of the four templates (UTF-8 here, GBK on the page), with the
// placeholders {link}, {title} and {price}.
constexpr std::string_view kOrdinaryCell =
    "<div class=\"item\">\n"
    "<div class=\"pic\"><a href=\"{link}\" target=\"_blank\">图片</a></div>\n"
    "<div class=\"desc\">\n"
    "<a target=\"_blank\" href=\"{link}\" class=\"permalink\" style=\"\">\n"
    "{title}\n"
    "          </a>\n"
    "</div>\n"
    "<div class=\"price\">\n"
    "<s>&yen;</s><strong>{price}</strong>\n"
    "</div>\n"
    "</div>\n";

constexpr std::string_view kShopCell =
    "<dl class=\"item\">\n"
    "<dt class=\"photo\"><a href=\"{link}\" target=\"_blank\">图片</a></dt>\n"
    "<dd class=\"detail\">\n"
    "<a class=\"item-name\" href=\"{link}\" target=\"_blank\">{title}</a>\n"
    "<div class=\"cprice-area\"><span class=\"symbol\">&yen;</span>"
    "<span class=\"c-price\">{price}</span></div>\n"
    "</dd>\n"
    "</dl>\n";

// Two blanks before href, as the shop street writes its anchors.
constexpr std::string_view kStreetCell =
    "<li class=\"item\">\n"
    "<a title=\"{title}\"  href=\"{link}\" target=\"_blank\">图片</a>\n"
    "<p class=\"price\"><strong>{price} 元</strong></p>\n"
    "</li>\n";

// An attribute between the class and the href keeps the shop pattern, tried
// earlier, from taking this grid.
constexpr std::string_view kMallCell =
    "<dl class=\"item\">\n"
    "<dd class=\"detail\">\n"
    "<a class=\"item-name\" data-spm=\"d4918089\" href=\"{link}\" target=\"_blank\">"
    "{title}</a>\n"
    "<div class=\"cprice-area\"><span class=\"c-price\">{price}</span></div>\n"
    "</dd>\n"
    "</dl>\n";

// Templates 1 and 4 read the id up to the next "&", so their links carry a
// tracking value after it, as the real ones do.
std::string itemLink(int pageTemplate, const SimItem& item, const GridHosts& hosts) {
  const std::string tracking = "&rn=" + item.id.substr(item.id.size() - 5) + "a1";
  switch (pageTemplate) {
    case 1:
      return hosts.scheme + hosts.itemHost + "/item.htm?id=" + item.id + tracking;
    case 4:
      return hosts.scheme + hosts.mallHost + "/item.htm?id=" + item.id + tracking + "&abbucket=7";
    default:
      return hosts.scheme + hosts.itemHost + "/item.htm?id=" + item.id;
  }
}

std::string_view cellOf(int pageTemplate) {
  switch (pageTemplate) {
    case 2:
      return kShopCell;
    case 3:
      return kStreetCell;
    case 4:
      return kMallCell;
    default:
      return kOrdinaryCell;
  }
}

}  // namespace

std::string listingGrid(int pageTemplate, const std::vector<const SimItem*>& items,
                        const GridHosts& hosts) {
  const std::string cell = gbk(cellOf(pageTemplate));
  std::string grid =
      pageTemplate == 3 ? "<ul class=\"shop-list\">\n" : "<div class=\"shop-hesper-bd grid\">\n";
  for (const SimItem* item : items) {
    std::string filled = replaceAll(cell, "{link}", itemLink(pageTemplate, *item, hosts));
    filled = replaceAll(filled, "{price}", item->price);
    grid += replaceAll(filled, "{title}", escapeMarkup(item->title));
  }
  grid += pageTemplate == 3 ? "</ul>\n" : "</div>\n";
  return grid;
}

bool usesPageInfoPager(int pageTemplate) { return pageTemplate == 1 || pageTemplate == 3; }

}  // namespace shopmover::sim
