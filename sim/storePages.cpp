#include "sim/storePages.h"

#include <algorithm>

#include "text/gbkText.h"

namespace shopmover::sim {
namespace {

std::string pageHead(std::string_view gbkTitle) {
  return "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"gbk\">\n<title>" +
         std::string(gbkTitle) + "</title>\n</head>\n<body>\n";
}

std::string pagerText(int page, int lastPage) {
  return lastPage == 0 ? "0/0" : formatInteger(page) + "/" + formatInteger(lastPage);
}

}  // namespace

ListingQuery listingQueryFor(std::string_view path, const QueryParams& params) {
  ListingQuery query;
  for (std::string_view name : {"scid", "catId", "cat"}) {
    if (const std::string value = queryValue(params, name); !value.empty()) {
      query.categoryId = value;
    }
  }
  if (const std::string category = textBetween(path, "category-", ".htm", 0, true);
      !category.empty()) {
    query.categoryId = category;
  }
  query.page = std::max(1, static_cast<int>(readNumber(queryValue(params, "pageNum"))));
  return query;
}

std::string listingPage(const Catalogue& catalogue, const ListingQuery& query,
                        const ListingLayout& layout) {
  const std::vector<const SimItem*> listed = catalogue.itemsInCategory(query.categoryId);
  const int total = static_cast<int>(listed.size());
  const int perPage = std::max(1, layout.itemsPerPage);
  const int lastPage = (total + perPage - 1) / perPage;
  const int first = std::min(total, (query.page - 1) * perPage);
  const int last = std::min(total, first + perPage);
  const std::vector<const SimItem*> onPage(listed.begin() + first, listed.begin() + last);

  const std::string pager = pagerText(query.page, lastPage);
  std::string page = pageHead(gbk("宝贝搜索 - 淘宝网"));
  page += gbk("<div class=\"shop-name\">小店的宝贝</div>\n");
  page += gbk("<div class=\"search-result\">共搜索到<span>") + formatInteger(total) +
          gbk("</span>个符合条件的商品。</div>\n");
  page +=
      usesPageInfoPager(layout.pageTemplate)
          ? "<div class=\"pagination-mini\"><span class=\"page-info\">" + pager + "</span></div>\n"
          : "<div class=\"ui-page-s\"><b class=\"ui-page-s-len\">" + pager + "</b></div>\n";
  page += gbk("<div class=\"filter\">排序：<a>人气</a> <a>销量</a> <a>价格</a></div>\n");
  page += listingGrid(layout.pageTemplate, onPage, layout.hosts);
  page += gbk("<div class=\"pagination\">共") + formatInteger(lastPage) +
          gbk("页，到第 <input name=\"pageNo\" value=\"") + formatInteger(query.page) +
          gbk("\"> 页 <button>确定</button></div>\n");
  page += "</body>\n</html>\n";
  return page;
}

std::string itemPage(const SimItem* item) {
  if (item == nullptr) {
    return pageHead(gbk("淘宝网 - 宝贝不存在")) +
           gbk("<div "
               "class=\"error-notice\">很抱歉，您查看的宝贝不存在，可能已下架或者被转移。</div>\n"
               "</body>\n</html>\n");
  }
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

std::string verificationPage() {
  return pageHead(gbk("验证码拦截")) +
         gbk("<div id=\"nocaptcha\">亲，请拖动下方滑块完成验证</div>\n"
             "<script>\nwindow._config_ = {\"action\": \"captcha\", "
             "\"url\": \"/_____tmd_____/punish?x5secdata=sim\"};\n</script>\n"
             "</body>\n</html>\n");
}

}  // namespace shopmover::sim
