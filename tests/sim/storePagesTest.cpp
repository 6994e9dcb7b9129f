#include <gtest/gtest.h>

#include <boost/regex.hpp>

#include "sim/SimServer.h"
#include "simClient.h"
#include "text/gbkText.h"

namespace shopmover::sim {
namespace {

using testing::clientFor;

// The crawler's four templates, in the order it tries them: item pattern,
// price pattern, and which groups hold the id text and the title.
struct PageTemplate {
  const char* name;
  const char* itemPattern;
  const char* pricePattern;
  int idGroup;
  int titleGroup;
};
const PageTemplate kTemplates[] = {
    {"ordinary",
     "<a target=\"_blank\" href=\"(.*?)\" class=\"permalink\" style=\"\">\n(.*?)\n\\s*</a>",
     "&yen;</s><strong>(.*?)</strong>\n", 1, 2},
    {"shop", "<a class=\"item-name\" href=\".*?id=(.*?)\" target=\"_blank\">(.*?)</a>",
     "<span class=\"c-price\">(.*?)</span>", 1, 2},
    {"shop street", "<a title=\"(.*?)\"  href=\".*?id=(.*?)\" target=\"_blank\">",
     "<strong>(.*?) \xD4\xAA</strong>", 2, 1},  // " 元" in GBK
    {"new mall", "<a class=\"item-name\" .*? href=\".*?id=(.*?)\" target=\"_blank\">(.*?)</a>",
     "<span class=\"c-price\">(.*?)</span>", 1, 2},
};

std::vector<boost::smatch> allMatches(const std::string& text, const char* pattern) {
  const boost::regex expression(pattern, boost::regex::perl | boost::regex::icase);
  return {boost::sregex_iterator(text.begin(), text.end(), expression), boost::sregex_iterator()};
}

// The item grid as the crawler narrows a page: after the first "排序",
// before the first "到第".
std::string narrowed(const std::string& page) {
  const std::string sortMarker = gbk("排序");
  const size_t sort = findText(page, sortMarker);
  const std::string afterSort = sort == npos ? page : page.substr(sort + sortMarker.size());
  const size_t goTo = findText(afterSort, gbk("到第"));
  return goTo == npos ? std::string() : afterSort.substr(0, goTo);
}

// The id as the crawler reads it from a template's id text.
std::string itemIdFrom(int templateIndex, const std::string& idText) {
  switch (templateIndex) {
    case 0:
      return textBetween(idText, "id=", "&");
    case 3:
      return findText(idText, "&") == npos ? "" : idText.substr(0, findText(idText, "&"));
    default:
      return idText;
  }
}

std::string get(const SimServer& server, const std::string& target) {
  auto client = clientFor(server);
  const auto result = client.Get(target);
  return result ? result->body : std::string();
}

std::string escapedTitle(const std::string& title) {
  std::string text = replaceAll(title, "&", "&amp;");
  text = replaceAll(text, "\"", "&quot;");
  return replaceAll(text, "'", "&apos;");
}

TEST(SimListingPages, EachTemplateIsReadByItsOwnPatternAndByNoEarlierOne) {
  for (int t = 0; t < 4; ++t) {
    SimOptions options;
    options.pageTemplate = t + 1;
    options.itemCount = 30;
    options.itemsPerPage = 12;
    SimServer server(options);
    const Catalogue& catalogue = server.catalogue();

    for (int page : {1, 3}) {
      const std::string text =
          get(server,
              page == 1 ? "/search.htm?search=y" : "/search.htm?&pageNum=" + formatInteger(page));
      EXPECT_EQ(textBetween(text, gbk("共搜索到<span>"), gbk("</span>个符合条件的商品。")), "30");
      std::string pager = textBetween(text, "<span class=\"page-info\">", "</span>");
      if (pager.empty()) pager = textBetween(text, "<b class=\"ui-page-s-len\">", "</b>");
      EXPECT_EQ(pager, formatInteger(page) + "/3") << kTemplates[t].name;

      const std::string grid = narrowed(text);
      for (int earlier = 0; earlier < t; ++earlier) {
        EXPECT_TRUE(allMatches(grid, kTemplates[earlier].itemPattern).empty())
            << kTemplates[earlier].name << " pattern matched a " << kTemplates[t].name << " page";
      }
      const auto items = allMatches(grid, kTemplates[t].itemPattern);
      const auto prices = allMatches(grid, kTemplates[t].pricePattern);
      const size_t first = page == 1 ? 0 : 24;
      const size_t expected = page == 1 ? 12 : 6;
      ASSERT_EQ(items.size(), expected) << kTemplates[t].name;
      ASSERT_EQ(prices.size(), expected) << kTemplates[t].name;
      for (size_t i = 0; i < expected; ++i) {
        const SimItem& item = catalogue.items[first + i];
        EXPECT_EQ(itemIdFrom(t, items[i][kTemplates[t].idGroup].str()), item.id);
        EXPECT_EQ(items[i][kTemplates[t].titleGroup].str(), escapedTitle(item.title));
        EXPECT_EQ(prices[i][1].str(), item.price);
      }
    }
  }
}

TEST(SimListingPages, CategoryAddressesListTheCategoryPageByPage) {
  SimOptions options;
  options.itemsPerPage = 3;
  SimServer server(options);
  const SimCategory& category = server.catalogue().categories[1];
  const size_t inCategory = server.catalogue().itemsInCategory(category.id).size();
  ASSERT_GT(inCategory, 3u);
  const std::string lastPage = formatInteger((inCategory + 2) / 3);
  const std::string prefix = server.baseUrl();
  // The addresses a user types, then the ones the crawler builds from them.
  const std::vector<std::string> targets = {
      server.listAddress(1, category.id),
      server.listAddress(2, category.id),
      server.listAddress(3, category.id) + "2",
      server.listAddress(4, category.id),
      "/search.htm?&search=y&scid=" + category.id + "&viewType=grid&orderType=_hotsell&pageNum=2",
      "/search.htm?&search=y&catId=" + category.id + "&viewType=grid&orderType=_hotsell&pageNum=2"};
  for (const std::string& address : targets) {
    const std::string target =
        startsWithText(address, prefix) ? address.substr(prefix.size()) : address;
    const std::string page = get(server, target);
    EXPECT_EQ(textBetween(page, gbk("共搜索到<span>"), "</span>"), formatInteger(inCategory))
        << target;
    const std::string pageNumber = containsText(target, "pageNum=2") ? "2" : "1";
    EXPECT_EQ(textBetween(page, "<span class=\"page-info\">", "</span>"),
              pageNumber + "/" + lastPage)
        << target;
  }
  const std::string unknown = get(server, server.listAddress(1, "42").substr(prefix.size()));
  EXPECT_EQ(textBetween(unknown, "<span class=\"page-info\">", "</span>"), "0/0");
}

// The markup of a grid answer: the callback's string or the plain answer,
// with the escapes the simulator writes (\\, \", \n, \r) undone.
std::string gridMarkup(const std::string& answer, const std::string& callback) {
  std::string text = answer;
  if (!callback.empty()) {
    EXPECT_TRUE(text.starts_with(callback + "(\"")) << text.substr(0, 40);
    EXPECT_TRUE(text.ends_with("\")")) << text.substr(text.size() - 40);
    text = text.substr(callback.size() + 2, text.size() - callback.size() - 4);
  }
  std::string markup;
  for (size_t i = 0; i < text.size(); ++i) {
    const size_t length = charLengthAt(text, i);
    if (length == 1 && text[i] == '"') ADD_FAILURE() << "unescaped quote at " << i;
    if (length == 1 && text[i] == '\\' && i + 1 < text.size()) {
      const char escaped = text[++i];
      markup += escaped == 'n' ? '\n' : escaped == 'r' ? '\r' : escaped;
    } else {
      markup.append(text, i, length);
      i += length - 1;
    }
  }
  return markup;
}

// Every match of group 1 of `pattern` in `text`.
std::vector<std::string> allOf(const std::string& text, const char* pattern) {
  std::vector<std::string> found;
  for (const boost::smatch& match : allMatches(text, pattern)) found.push_back(match[1].str());
  return found;
}

TEST(SimGridPages, StorePageNamesItsGridAddressWhichListsThePagesWithPageNo) {
  SimServer server({.itemCount = 30, .pageTemplate = 5, .itemsPerPage = 12});
  const std::string storePage = get(server, "/search.htm?search=y");
  const std::string value =
      textBetween(storePage, "<input id=\"J_ShopAsynSearchURL\" type=\"hidden\" value=\"", "\"");
  EXPECT_TRUE(startsWithText(value, "/i/asynSearch.htm?mid=w-")) << value;
  EXPECT_TRUE(value.ends_with("&path=/search.htm&amp;search=y")) << value;
  EXPECT_FALSE(containsText(storePage, "<dl"));
  const std::string gridAddress = replaceAll(value, "&amp;", "&");

  const std::vector<std::string> ids = {server.catalogue().items[12].id,
                                        server.catalogue().items[23].id};
  struct Case {
    int page;
    std::string callback;
    std::string pager;
    std::string next;  // the next link's pageNo; empty on the last page
    size_t first;
    size_t count;
  };
  const Case cases[] = {{2, "jsonp7", "2/3", "3", 12, 12}, {3, "", "3/3", "", 24, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    std::string target = gridAddress + "&pageNo=" + formatInteger(c.page);
    if (!c.callback.empty()) target += "&_ksTS=1404099014529_7&callback=" + c.callback;
    const std::string markup = gridMarkup(get(server, target), c.callback);
    EXPECT_EQ(textBetween(markup, "<b class=\"ui-page-s-len\">", "</b>"), c.pager);
    EXPECT_EQ(textBetween(markup, "<a class=\"ui-page-s-next\"", ">"),
              c.next.empty() ? ""
                             : gbk(" title=\"下一页\" href=\"//") + server.storeHost() +
                                   "/search.htm?search=y&amp;pageNo=" + c.next + "#anchor\"");
    const std::vector<std::string> dataIds =
        allOf(markup, "<dl class=\"item \" data-id=\"(\\d+)\">");
    const std::vector<std::string> titles = allOf(
        markup, "<a class=\"item-name J_TGoldData\" href=\"[^\"]*\" target=\"_blank\">(.*?)</a>");
    const std::vector<std::string> prices = allOf(markup, "<span class=\"c-price\">(.*?) </span>");
    ASSERT_EQ(dataIds.size(), c.count);
    ASSERT_EQ(titles.size(), c.count);
    ASSERT_EQ(prices.size(), c.count);
    for (size_t i = 0; i < c.count; ++i) {
      const SimItem& item = server.catalogue().items[c.first + i];
      EXPECT_EQ(dataIds[i], item.id);
      EXPECT_EQ(titles[i], escapedTitle(item.title));
      EXPECT_EQ(prices[i], item.price);
    }
    EXPECT_FALSE(containsText(markup, "item-not-found"));
  }
  // Past the last page the grid finds nothing.
  const std::string past = gridMarkup(get(server, gridAddress + "&pageNo=4&callback=j"), "j");
  EXPECT_TRUE(containsText(past, gbk("<p class=\"item-not-found\">没找到符合条件的商品</p>")));
  EXPECT_FALSE(containsText(past, "<dl"));
}

TEST(SimGridPages, KnobsLeaveTheCountOutAndEmptyPagesEarly) {
  SimServer server({.itemCount = 30,
                    .pageTemplate = 5,
                    .itemsPerPage = 12,
                    .gridShowsPageCount = false,
                    .gridEmptyFromPage = 2});
  const std::string first =
      gridMarkup(get(server, "/i/asynSearch.htm?path=/search.htm&pageNo=1&callback=c"), "c");
  EXPECT_FALSE(containsText(first, "ui-page-s-len"));
  EXPECT_TRUE(containsText(first, "search.htm?search=y&amp;pageNo=2#anchor"));
  const std::string second =
      gridMarkup(get(server, "/i/asynSearch.htm?path=/search.htm&pageNo=2&callback=c"), "c");
  EXPECT_TRUE(containsText(second, "item-not-found"));
}

TEST(SimGridPages, CategoryPageLoadsTheCategorysGrid) {
  SimServer server({.itemCount = 40, .pageTemplate = 5, .itemsPerPage = 100});
  const SimCategory& category = server.catalogue().categories[1];
  const std::string address = server.listAddress(5, category.id);
  EXPECT_EQ(address, server.baseUrl() + "/category-" + category.id +
                         ".htm?search=y&categoryp=50000671&scid=" + category.id);
  const std::string page = get(server, address.substr(server.baseUrl().size()));
  const std::string value =
      textBetween(page, "id=\"J_ShopAsynSearchURL\" type=\"hidden\" value=\"", "\"");
  EXPECT_TRUE(value.ends_with("&path=/category-" + category.id +
                              ".htm&amp;search=y&amp;scid=" + category.id))
      << value;
  const std::string markup =
      gridMarkup(get(server, replaceAll(value, "&amp;", "&") + "&pageNo=1&callback=c"), "c");
  std::vector<std::string> expected;
  for (const SimItem* item : server.catalogue().itemsInCategory(category.id)) {
    expected.push_back(item->id);
  }
  EXPECT_EQ(allOf(markup, "data-id=\"(\\d+)\""), expected);
}

TEST(SimStorePages, TemplatePagesOfAPageNoStoreLinkAndPageByPageNo) {
  SimServer server(
      {.itemCount = 30, .pageTemplate = 2, .itemsPerPage = 12, .pagesWithPageNo = true});
  const std::string first = get(server, "/search.htm?search=y");
  EXPECT_TRUE(containsText(first, "href=\"/search.htm?search=y&amp;pageNo=2\""));
  EXPECT_FALSE(containsText(first, "pageNum="));
  const std::string byPageNo = get(server, "/search.htm?&pageNo=2");
  EXPECT_EQ(textBetween(byPageNo, "<b class=\"ui-page-s-len\">", "</b>"), "2/3");
  const std::string byPageNum = get(server, "/search.htm?&pageNum=2");
  EXPECT_EQ(textBetween(byPageNum, "<b class=\"ui-page-s-len\">", "</b>"), "1/3");
}

TEST(SimStorePages, StoreThatDoesNotExistAndUnreachableLoginAreRedirects) {
  SimServer noShop({.pageTemplate = 5, .noShop = true});
  auto client = clientFor(noShop);
  for (const char* target : {"/index.htm", "/search.htm?search=y", "/category-1.htm",
                             "/i/asynSearch.htm?path=/search.htm&pageNo=1"}) {
    const auto reply = client.Get(target);
    ASSERT_TRUE(reply) << target;
    EXPECT_EQ(reply->status, 302) << target;
    EXPECT_EQ(reply->get_header_value("Location"),
              "http://store.localhost:" + formatInteger(noShop.port()) + "/shop/noshop.htm");
  }
  const auto noShopPage = client.Get("/shop/noshop.htm");
  ASSERT_TRUE(noShopPage);
  EXPECT_TRUE(containsText(noShopPage->body, gbk("没有找到相应的店铺信息")));

  SimServer login({.pageRefusal = PageRefusal::unreachableLogin, .pagesBeforeRefusal = 1});
  auto loginClient = clientFor(login);
  ASSERT_TRUE(loginClient.Get("/search.htm?search=y"));
  const auto refused = loginClient.Get("/search.htm?&pageNum=2");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 302);
  // The client shows the header with its percent escapes decoded.
  EXPECT_EQ(refused->get_header_value("Location"),
            "https://login.taobao.invalid/member/login.jhtml?redirectURL=" + login.baseUrl() +
                "/search.htm?&pageNum=2");
}

TEST(SimItemPages, ItemPageCarriesItsIdAndTitleAndAMissingItemNeither) {
  SimServer server;
  const SimItem& item = server.catalogue().items[4];
  httplib::Client client("localhost", server.port());
  const auto page = client.Get("/item.htm?id=" + item.id);
  ASSERT_TRUE(page);
  EXPECT_EQ(textBetween(page->body, "itemId:\"", "\","), item.id);
  EXPECT_EQ(textBetween(page->body, "<title>", "</title>"),
            escapedTitle(item.title) + gbk("-淘宝网"));
  const auto missing = client.Get("/item.htm?id=1");
  ASSERT_TRUE(missing);
  EXPECT_TRUE(textBetween(missing->body, "itemId:\"", "\",").empty());
}

}  // namespace
}  // namespace shopmover::sim
