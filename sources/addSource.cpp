#include "sources/addSource.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "net/SecureFailureLog.h"
#include "sources/fetchPageText.h"
#include "sources/gridAddress.h"
#include "sources/gridAnswer.h"
#include "sources/listingPageAddress.h"
#include "sources/refusedPage.h"
#include "text/characterReferences.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

void logMessage(ListHost& host, std::string_view utf8Message) {
  host.log(logLine(gbk(utf8Message)));
}

// Logs why `page` (fetched from `address`) cannot be used: no secure
// connection, the marketplace refused it, the store does not exist (for a
// store or category the user typed as `store`; empty for an item), or it
// could not be read. False when it came.
bool reportUnusablePage(const PageText& page, std::string_view address, std::string_view store,
                        ListHost& host) {
  if (!page.secureFailure.empty()) {
    host.log(logLine(SecureFailureLog().lineFor(address, page.secureFailure)));
  }
  if (const PageRefusal refusal = pageRefusalOf(page); refusal != PageRefusal::none) {
    host.log(logLine(refusedPageMessage(refusal, address)));
    return true;
  }
  if (!store.empty() && isMissingStorePage(page)) {
    host.log(logLine(missingStoreMessage(trimBlanks(store))));
    return true;
  }
  if (page.text.empty()) {
    host.log(logLine(unreadPageMessage(address)));
    return true;
  }
  return false;
}

// The page title without the name of the site it was read from.
std::string withoutSiteSuffix(std::string title) {
  static const std::string kSuffixes[] = {gbk("-淘宝网"), gbk("-tmall.com天猫")};
  for (const std::string& suffix : kSuffixes) {
    if (title.size() >= suffix.size() && title.ends_with(suffix)) {
      title.resize(title.size() - suffix.size());
      break;
    }
  }
  return title;
}

// The price an item page's script states (price:"12.50"); empty when the page
// states none or what it states is no plain decimal number.
std::string itemPagePrice(std::string_view page) {
  const std::string price(trimBlanks(textBetween(page, "price:\"", "\"")));
  const bool plainNumber =
      !price.empty() && std::ranges::count(price, '.') <= 1 && price.front() != '.' &&
      std::ranges::all_of(price, [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
  return plainNumber ? price : std::string();
}

bool addSingleItem(std::string_view address, const ServiceConfig& services, ListHost& host) {
  const PageText fetched = fetchPageText(address, services);
  if (reportUnusablePage(fetched, address, {}, host)) return false;
  std::optional<ItemListRow> row = itemPageRow(fetched.text, address);
  if (!row) {
    logMessage(host, "  地址输入不正确，未识别到宝贝！\r\n");
    return false;
  }
  const RowsAdded added = host.appendRows({std::move(*row)});
  if (added.duplicatesSkipped > 0) {
    host.log(logLine(duplicatesSkippedMessage(added.duplicatesSkipped)));
  }
  return true;
}

void logGoodsCount(std::string_view page, ListHost& host) {
  const std::string goods(
      trimBlanks(textBetween(page, gbk("共搜索到<span>"), gbk("</span>个符合条件的商品。"))));
  // A page without the count says nothing about it: no line rather than one
  // without its number.
  if (!goods.empty()) host.log(logLine(gbk("  共搜索到：") + goods + gbk(" 个商品\r\n")));
}

void logNoItems(SourceMode mode, ListHost& host) {
  logMessage(host, mode == SourceMode::store ? "  该店铺未识别到宝贝！\r\n"
                                             : "  该分类未识别到宝贝！\r\n");
}

void logPageRange(std::string_view pages, ListHost& host) {
  host.log(logLine(gbk("  宝贝页码从第 1 页到第  ") + std::string(pages) +
                   gbk("  页下载，总页码数是 ") + std::string(pages) + gbk(" 页！\r\n")));
}

// Logs the goods and page counts of the first listing page and starts the
// crawl when there are pages; false when it has none.
bool crawlFromFirstPage(std::string_view firstPage, SourceMode mode, CrawlSettings settings,
                        ListHost& host, ListingCrawl& crawl) {
  logGoodsCount(firstPage, host);
  const std::string pages = pagerLastPage(firstPage);
  const double pageCount = readNumber(pages);
  if (!(std::fabs(pageCount) > 1e-7)) {
    logNoItems(mode, host);
    return false;
  }
  logPageRange(pages, host);
  // A page may show any number; beyond the range of int it is clamped.
  const int total = static_cast<int>(std::clamp(pageCount, double{INT_MIN}, double{INT_MAX}));
  settings.pageParameter = pageParameterOf(firstPage);
  crawl.startListingCrawl(mode, std::move(settings), total);
  return true;
}

// How many grid pages to read, as the first one tells: the count its pager
// shows; when it shows none but links a next page, as many as the next links
// lead to (at most kMostPagesFollowed); 1 for a page of items without either;
// 0 when it shows no items.
int gridPagesToRead(const GridPage& first) {
  if (first.itemNotFound) return 0;
  if (first.lastPage > 0) return first.lastPage;
  if (first.nextPage > 1) return kMostPagesFollowed;
  return first.rows.empty() ? 0 : 1;
}

// A listing whose page loads its item grid from `settings.gridAddress` (the
// user typed `store`): reads the grid's first page, logs its goods and page
// counts and starts the crawl on the grid when it shows items; false when it
// shows none or cannot be read (which is logged).
bool crawlFromGrid(std::string_view store, SourceMode mode, CrawlSettings settings,
                   const ServiceConfig& services, ListHost& host, ListingCrawl& crawl) {
  const std::string firstAddress = listingPageAddress(mode, settings, 1);
  const PageText answer = fetchGridPage(firstAddress, services);
  if (reportUnusablePage(answer, firstAddress, store, host)) return false;
  const std::string markup = gridMarkupOf(answer.text);
  logGoodsCount(markup, host);
  // Only whether the page shows items matters here, not their links.
  const GridPage first = readGridPage(markup, {});
  const int total = gridPagesToRead(first);
  if (total == 0) {
    logNoItems(mode, host);
    return false;
  }
  settings.followsNextLinks = first.lastPage == 0 && total > 1;
  if (settings.followsNextLinks) {
    logMessage(host, "  列表未显示总页数，沿“下一页”逐页下载（最多 " +
                         std::to_string(kMostPagesFollowed) + " 页）\r\n");
  } else {
    logPageRange(formatInteger(total), host);
  }
  crawl.startListingCrawl(mode, std::move(settings), total);
  return true;
}

// The value of the query parameter that `marker` ("scid=") opens, wherever it
// stands in the query (after "?" or "&"): up to the next "&" or "#", or to the
// end, trimmed; case is ignored. Empty when the query has no such parameter.
std::string queryParameter(std::string_view address, std::string_view marker) {
  for (size_t at = findTextIgnoreCase(address, marker); at != std::string_view::npos;
       at = findTextIgnoreCase(address, marker, at + 1)) {
    if (at == 0 || (address[at - 1] != '?' && address[at - 1] != '&')) continue;
    const std::string_view value = address.substr(at + marker.size());
    return std::string(trimBlanks(value.substr(0, value.find_first_of("&#"))));
  }
  return {};
}

}  // namespace

std::optional<ItemListRow> itemPageRow(std::string_view page, std::string_view address) {
  std::string id = textBetween(page, "itemId:\"", "\",");
  if (trimBlanks(id).empty()) return std::nullopt;
  const std::string title = textBetween(page, "<title>", "</title>");
  if (trimBlanks(title).empty()) return std::nullopt;
  return ItemListRow{.title = withoutSiteSuffix(decodeCharacterReferences(title)),
                     .price = itemPagePrice(page),
                     .link = std::string(address),
                     .id = std::move(id)};
}

std::string pagerLastPage(std::string_view page) {
  std::string pager = textBetween(page, "<span class=\"page-info\">", "</span>");
  if (pager.empty()) pager = textBetween(page, "<b class=\"ui-page-s-len\">", "</b>");
  return textAfterLast(pager, "/");
}

ListCategory classifyListAddress(std::string_view address) {
  ListCategory category;
  auto keyBetween = [address](std::string_view left, std::string_view right) {
    return std::string(trimBlanks(textBetween(address, left, right)));
  };
  if (containsText(address, "scid=")) category = {1, queryParameter(address, "scid=")};
  if (containsText(address, "catId=")) category = {2, keyBetween("&catId=", "&")};
  if (containsText(address, "category-")) category = {2, keyBetween("category-", ".")};
  if (containsText(address, "searcy_type") || containsText(address, "categoryp")) {
    category = {3, std::string(trimBlanks(address))};
  }
  return category;
}

std::string_view storeSchemeOf(std::string_view address) {
  constexpr std::string_view kHttps = "https://";
  constexpr std::string_view kHttp = "http://";
  return findTextIgnoreCase(address, kHttps) < findTextIgnoreCase(address, kHttp) ? kHttps : kHttp;
}

std::string storeHostOf(std::string_view address) {
  return std::string(trimBlanks(textBetween(address, storeSchemeOf(address), "/")));
}

bool addSourceToList(std::string_view address, SourceMode mode, const ServiceConfig& services,
                     ListHost& host, ListingCrawl& crawl) {
  if (trimBlanks(address).empty()) return false;
  if (const std::string refusal = servicesRefusal(services); !refusal.empty()) {
    host.log(logLine("  " + refusal + "\r\n"));
    return false;
  }
  CrawlSettings settings;
  PageText firstPage;
  switch (mode) {
    case SourceMode::singleItem:
      return addSingleItem(address, services, host);
    case SourceMode::store: {
      settings.storeHost = storeHostOf(address);
      settings.storeScheme = storeSchemeOf(address);
      if (settings.storeHost.empty() || settings.storeHost == serviceHostName(services.itemHost) ||
          settings.storeHost == serviceHostName(services.mallHost)) {
        logMessage(host, "  店铺地址输入不正确，未识别到宝贝！\r\n");
        return false;
      }
      const std::string searchAddress =
          settings.storeScheme + settings.storeHost + "/search.htm?search=y";
      firstPage = fetchPageText(searchAddress, services);
      if (reportUnusablePage(firstPage, searchAddress, address, host)) return false;
      break;
    }
    case SourceMode::list: {
      ListCategory category = classifyListAddress(address);
      if (category.listKey.empty()) {
        logMessage(host, "  分类地址输入不正确，未识别到宝贝！\r\n");
        return false;
      }
      settings.listKind = category.listKind;
      settings.listKey = std::move(category.listKey);
      firstPage = fetchPageText(address, services);
      if (reportUnusablePage(firstPage, address, address, host)) return false;
      settings.storeHost = storeHostOf(address);
      settings.storeScheme = storeSchemeOf(address);
      break;
    }
    case SourceMode::none:
      return false;
  }
  settings.gridAddress = gridAddressOf(firstPage.text, settings.storeScheme, settings.storeHost);
  if (!settings.gridAddress.empty()) {
    return crawlFromGrid(address, mode, std::move(settings), services, host, crawl);
  }
  return crawlFromFirstPage(firstPage.text, mode, std::move(settings), host, crawl);
}

}  // namespace shopmover
