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

// A cell of the grid a store page loads by itself, with {id} and {sales}
// beside the placeholders above; the price stands with a blank after it.
constexpr std::string_view kLoadedCell =
    "<dl class=\"item \" data-id=\"{id}\">\n"
    "<dt class=\"photo\"><a href=\"{link}\" target=\"_blank\">"
    "<img alt=\"{title}\" src=\"//img.test/{id}.jpg_240x240.jpg\"></a></dt>\n"
    "<dd class=\"detail\">\n"
    "<a class=\"item-name J_TGoldData\" href=\"{link}\" target=\"_blank\">{title}</a>\n"
    "<div class=\"attribute\">\n"
    "<div class=\"cprice-area\"><span class=\"symbol\">&yen;</span>"
    "<span class=\"c-price\">{price} </span></div>\n"
    "<div class=\"sale-area\">已售：<span class=\"sale-num\">{sales}</span>件</div>\n"
    "</div>\n"
    "</dd>\n"
    "</dl>\n";

constexpr size_t kLoadedCellsPerRow = 4;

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

std::string loadedGrid(const std::vector<const SimItem*>& items, const GridHosts& hosts) {
  const std::string cell = gbk(kLoadedCell);
  std::string grid = "<div class=\"J_TItems\">\n";
  for (size_t i = 0; i < items.size(); ++i) {
    const SimItem& item = *items[i];
    if (i % kLoadedCellsPerRow == 0) grid += "<div class=\"item4line1\">\n";
    std::string filled =
        replaceAll(cell, "{link}", "//" + hosts.itemHost + "/item.htm?id=" + item.id);
    filled = replaceAll(filled, "{id}", item.id);
    filled = replaceAll(filled, "{price}", item.price);
    filled = replaceAll(filled, "{sales}", item.id.substr(item.id.size() - 2));
    grid += replaceAll(filled, "{title}", escapeMarkup(item.title));
    if (i % kLoadedCellsPerRow == kLoadedCellsPerRow - 1 || i + 1 == items.size()) {
      grid += "</div>\n";
    }
  }
  return grid + "</div>\n";
}

bool usesPageInfoPager(int pageTemplate) { return pageTemplate == 1 || pageTemplate == 3; }

}  // namespace shopmover::sim
