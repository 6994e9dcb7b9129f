/*
 * Renders the simulated store's pages in GBK: the listing pages of templates 1 to 4, a page whose
 * grid loads by itself, the grid answer such a page fetches, and the item, login, no-shop and
 * verification pages. A request's path and parameters become a ListingQuery through
 * listingQueryFor, or through gridQueryFor for a grid address. listingPage and gridAnswer then
 * take the category's items from the catalogue, cut out the asked page with pageItems, and hand it
 * to listingGrid or loadedGrid. gridLoadingPage writes the grid address whose path and scid
 * gridQueryFor later reads back.
 */
#include "sim/storePages.h"

#include <algorithm>

#include "text/gbkText.h"

namespace shopmover::sim {
namespace {

std::string pageHead(std::string_view gbkTitle) {
  return "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"gbk\">\n<title>" +
         std::string(gbkTitle) + "</title>\n</head>\n<body>\n";
}

// No items gives "0/0"; otherwise the asked page is shown as it is, so page 7 of 5 reads "7/5".
std::string pagerText(int page, int lastPage) {
  return lastPage == 0 ? "0/0" : formatInteger(page) + "/" + formatInteger(lastPage);
}

// The widget that loads a store page's grid, as named in its grid address.
constexpr std::string_view kGridWidgetId = "14440426034";

// The items of page `page` of `listed`, and the number of the last page.
struct PageItems {
  std::vector<const SimItem*> items;
  int lastPage = 0;
};

// The page must be at least 1, as listingQueryFor makes it. With 45 items at 20 a page, page 3
// gives items 40 to 44 and lastPage (45+19)/20 = 3, while page 5 gives first = min(45, 80) = 45
// and no items. A per-page value below 1 counts as 1.
PageItems pageItems(const std::vector<const SimItem*>& listed, int page, int itemsPerPage) {
  const int total = static_cast<int>(listed.size());
  const int perPage = std::max(1, itemsPerPage);
  const int first = std::min(total, (page - 1) * perPage);
  const int last = std::min(total, first + perPage);
  return {{listed.begin() + first, listed.begin() + last}, (total + perPage - 1) / perPage};
}

// Counts every listed item of the category, not only those on the page.
std::string goodsCountLine(size_t total) {
  return gbk("<div class=\"search-result\">共搜索到<span>") +
         formatInteger(static_cast<long long>(total)) + gbk("</span>个符合条件的商品。</div>\n");
}

// A store page path a grid address names: a category page as asked for,
// anything else the store's search page.
std::string gridPagePath(std::string_view path) {
  // "/category-12.htm" stays as it is, while "/" or "/index.htm" become "/search.htm".
  return startsWithText(path, "/category-") ? std::string(path) : "/search.htm";
}

// `markup` as a script string's contents: backslashes and quotes escaped,
// line ends written as "\n" and "\r"; double-byte characters, whose trail
// byte may be a backslash, left whole.
std::string scriptEscaped(std::string_view markup) {
  std::string escaped;
  escaped.reserve(markup.size() + markup.size() / 8);
  for (size_t pos = 0; pos < markup.size();) {
    const size_t length = charLengthAt(markup, pos);
    const char c = markup[pos];
    if (length == 1 && (c == '\\' || c == '"')) {
      escaped += '\\';
      escaped += c;
    } else if (length == 1 && (c == '\n' || c == '\r')) {
      escaped += c == '\n' ? "\\n" : "\\r";
    } else {
      escaped.append(markup.substr(pos, length));
    }
    pos += length;
  }
  return escaped;
}

}  // namespace

// The three parameters are tried in order, and a later non-empty one overrides an earlier one, so
// cat wins over scid. A category-….htm path then overrides them all. A page that reads as zero or
// less becomes page 1.
ListingQuery listingQueryFor(std::string_view path, const QueryParams& params,
                             std::string_view pageParameter) {
  ListingQuery query;
  query.path = path;
  for (std::string_view name : {"scid", "catId", "cat"}) {
    if (const std::string value = queryValue(params, name); !value.empty()) {
      query.categoryId = value;
    }
  }
  if (const std::string category = textBetween(path, "category-", ".htm", 0, true);
      !category.empty()) {
    query.categoryId = category;
  }
  query.page = std::max(1, static_cast<int>(readNumber(queryValue(params, pageParameter))));
  return query;
}

std::string listingPage(const Catalogue& catalogue, const ListingQuery& query,
                        const ListingLayout& layout) {
  const std::vector<const SimItem*>& listed = catalogue.itemsInCategory(query.categoryId);
  const auto [onPage, lastPage] = pageItems(listed, query.page, layout.itemsPerPage);

  // Built from the asked page, which can lie past the last one; the grid is then empty.
  const std::string pager = pagerText(query.page, lastPage);
  std::string page = pageHead(gbk("宝贝搜索 - 淘宝网"));
  page += gbk("<div class=\"shop-name\">小店的宝贝</div>\n");
  page += goodsCountLine(listed.size());
  page +=
      usesPageInfoPager(layout.pageTemplate)
          ? "<div class=\"pagination-mini\"><span class=\"page-info\">" + pager + "</span></div>\n"
          : "<div class=\"ui-page-s\"><b class=\"ui-page-s-len\">" + pager + "</b></div>\n";
  page += gbk("<div class=\"filter\">排序：<a>人气</a> <a>销量</a> <a>价格</a></div>\n");
  page += listingGrid(layout.pageTemplate, onPage, layout.hosts);
  page += gbk("<div class=\"pagination\">共") + formatInteger(lastPage) +
          gbk("页，到第 <input name=\"pageNo\" value=\"") + formatInteger(query.page) +
          gbk("\"> 页 <button>确定</button>");
  // The next link appears only before the last page. With the parameter pageNo, category 7 and
  // page 2 of 3 on /search.htm, it points at /search.htm?search=y&amp;scid=7&amp;pageNo=3.
  if (query.page < lastPage) {
    const std::string category =
        query.categoryId.empty() ? std::string() : "&amp;scid=" + query.categoryId;
    page += gbk(" <a class=\"page-next\" href=\"") + gridPagePath(query.path) + "?search=y" +
            category + "&amp;" + layout.pageParameter + "=" + formatInteger(query.page + 1) +
            gbk("\">下一页</a>");
  }
  page += "</div>\n</body>\n</html>\n";
  return page;
}

// The hidden input carries the grid address: gridQueryFor reads its path and scid back, and the
// same widget id appears both in the module and in the address.
std::string gridLoadingPage(const ListingQuery& query) {
  const std::string widget(kGridWidgetId);
  const std::string category =
      query.categoryId.empty() ? std::string() : "&amp;scid=" + query.categoryId;
  return pageHead(gbk("首页-小店-淘宝网")) + gbk("<div class=\"shop-name\">小店的宝贝</div>\n") +
         "<div class=\"J_TModule\" data-widgetid=\"" + widget +
         "\">\n<input id=\"J_ShopAsynSearchURL\" type=\"hidden\" value=\"/i/asynSearch.htm?mid=w-" +
         widget + "-0&wid=" + widget + "&path=" + gridPagePath(query.path) + "&amp;search=y" +
         category + "\" />\n</div>\n</body>\n</html>\n";
}

// The page number comes from pageNo whatever the template's own page parameter is. The path is
// then reduced to a category page or the search page, which gridAnswer puts into its next-page
// link.
ListingQuery gridQueryFor(const QueryParams& params) {
  const std::string path = queryValue(params, "path");
  ListingQuery query = listingQueryFor(path, params, "pageNo");
  query.path = gridPagePath(path);
  return query;
}

std::string gridAnswer(const Catalogue& catalogue, const ListingQuery& query,
                       const GridLayout& layout, std::string_view callback) {
  const std::vector<const SimItem*>& listed = catalogue.itemsInCategory(query.categoryId);
  const auto [onPage, lastPage] = pageItems(listed, query.page, layout.itemsPerPage);
  // With emptyFromPage 3, pages 1 and 2 list their items and every page from 3 on answers the
  // no-result block, even when items remain; 0 or less turns this off.
  const bool foundNothing =
      onPage.empty() || (layout.emptyFromPage > 0 && query.page >= layout.emptyFromPage);
  std::string markup = "<div class=\"shop-hesper-bd grid\">\n";
  if (foundNothing) {
    markup +=
        gbk("<div class=\"J_TItems\">\n<div class=\"no-result-new\">"
            "<p class=\"item-not-found\">没找到符合条件的商品</p></div>\n</div>\n");
  } else {
    markup += "<div class=\"filter clearfix J_TFilter\">\n<p class=\"ui-page-s\">\n";
    if (layout.showsPageCount) {
      markup += "<b class=\"ui-page-s-len\">" + pagerText(query.page, lastPage) + "</b>\n";
    }
    if (query.page < lastPage) {
      const std::string category =
          query.categoryId.empty() ? std::string() : "&amp;scid=" + query.categoryId;
      // The link is protocol-relative and ends in #anchor; on the last page a <b> with no address
      // stands in its place.
      markup += gbk("<a class=\"ui-page-s-next\" title=\"下一页\" href=\"//") + layout.storeHost +
                query.path + "?search=y" + category +
                "&amp;pageNo=" + formatInteger(query.page + 1) + "#anchor\">&gt;</a>\n";
    } else {
      markup += gbk("<b class=\"ui-page-s-next\" title=\"下一页\">&gt;</b>\n");
    }
    markup += "</p>\n</div>\n" + goodsCountLine(listed.size()) + loadedGrid(onPage, layout.hosts);
  }
  markup += "</div>\n";
  // Escaped only after the whole markup is built, so the callback's quotes wrap one string; with
  // no callback the escaped markup is answered bare.
  const std::string escaped = scriptEscaped(markup);
  if (callback.empty()) return escaped;
  return std::string(callback) + "(\"" + escaped + "\")";
}

std::string itemPage(const SimItem* item) {
  // A null item gets the marketplace's not-found notice instead of a detail page.
  if (item == nullptr) {
    return pageHead(gbk("淘宝网 - 宝贝不存在")) +
           gbk("<div "
               "class=\"error-notice\">很抱歉，您查看的宝贝不存在，可能已下架或者被转移。</div>\n"
               "</body>\n</html>\n");
  }
  // The title is escaped both in the title element and in the heading; cid, id and price go into
  // the script unescaped.
  return pageHead(escapeMarkup(item->title) + gbk("-淘宝网")) +
         "<script>\nvar g_config = {\n  shopId:\"" + item->cid + "\",\n  itemId:\"" + item->id +
         "\",\n  price:\"" + item->price + "\"\n};\n</script>\n<div class=\"tb-detail-hd\"><h3>" +
         escapeMarkup(item->title) + "</h3></div>\n</body>\n</html>\n";
}

std::string loginPage() {
  return pageHead(gbk("淘宝网 - 淘！我喜欢")) +
         gbk("<form id=\"login-form\" action=\"/member/login.jhtml\" method=\"post\">\n"
             "<input name=\"TPL_username\"> <input name=\"TPL_password\" type=\"password\">\n"
             "<button type=\"submit\">登录</button></form>\n</body>\n</html>\n");
}

std::string noShopPage() {
  return pageHead(gbk("淘宝网 - 店铺不存在")) +
         gbk("<div class=\"error-notice\">没有找到相应的店铺信息</div>\n</body>\n</html>\n");
}

std::string verificationPage() {
  return pageHead(gbk("验证码拦截")) +
         gbk("<div id=\"nocaptcha\">亲，请拖动下方滑块完成验证</div>\n"
             "<script>\nwindow._config_ = {\"action\": \"captcha\", "
             "\"url\": \"/_____tmd_____/punish?x5secdata=sim\"};\n</script>\n"
             "</body>\n</html>\n");
}

}  // namespace shopmover::sim
