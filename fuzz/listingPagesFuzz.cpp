// The crawl's reading of the pages strangers' servers send: an item page, a
// store or category listing page in any of the four templates, and the grid
// answer a store page loads by itself. The first line of the input doubles as
// the address the page was asked at; the first byte chooses whether the
// grid is read from the answer as it came or from its markup. Besides any
// crash, what was read has to make sense for any page: ids are there and
// the links are built on them, views stay inside the page, the counts are
// never negative, the address rules give what they promise.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzzSupport.h"
#include "net/ServiceConfig.h"
#include "sources/addSource.h"
#include "sources/gridAddress.h"
#include "sources/gridAnswer.h"
#include "sources/listingPageAddress.h"
#include "sources/listingTemplates.h"
#include "sources/refusedPage.h"
#include "text/gbkText.h"

namespace {

using shopmover::ItemListRow;
using shopmover::fuzz::ExactBytes;
using shopmover::fuzz::require;

constexpr std::string_view kItemHost = "https://item.taobao.com";

bool isDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

void requireLinkOnId(const ItemListRow& row) {
  require(!row.id.empty(), "every row has an id");
  require(row.link == shopmover::serviceAddress(kItemHost, "/item.htm?id=" + row.id),
          "the link is built from the item host and the id");
}

void checkItemPage(std::string_view page, std::string_view address) {
  const std::optional<ItemListRow> row = shopmover::itemPageRow(page, address);
  if (!row) return;
  require(!shopmover::trimBlanks(row->id).empty(), "an item page's row has an id");
  require(row->link == address, "an item page's row links the page");
  require(row->price.empty() ||
              (row->price.find_first_not_of("0123456789.") == std::string::npos &&
               row->price.front() != '.' && row->price.find('.') == row->price.rfind('.')),
          "an item page's price is a plain decimal number or nothing");
}

void checkListingPage(std::string_view page) {
  const std::string_view grid = shopmover::itemGridOf(page);
  require(grid.empty() || (grid.data() >= page.data() &&
                           grid.data() + grid.size() <= page.data() + page.size()),
          "the item grid is a part of the page");
  for (const ItemListRow& row : shopmover::listingPageRows(page, kItemHost)) requireLinkOnId(row);
  const std::string lastPage = shopmover::pagerLastPage(page);
  require(!shopmover::containsText(lastPage, "/"), "the pager's last page follows its last /");
  const std::string parameter = shopmover::pageParameterOf(page);
  require(parameter == "pageNo" || parameter == "pageNum", "pages go by pageNo or pageNum");
}

void checkGridAnswer(std::string_view answer, bool markupAsGiven) {
  const std::string markup = markupAsGiven ? std::string(answer) : shopmover::gridMarkupOf(answer);
  const ExactBytes exactMarkup(markup);
  const shopmover::GridPage grid = shopmover::readGridPage(exactMarkup.view(), kItemHost);
  for (const ItemListRow& row : grid.rows) {
    requireLinkOnId(row);
    require(isDigits(row.id), "a grid row's id is a number");
  }
  require(grid.lastPage >= 0 && grid.nextPage >= 0, "page numbers are never negative");
}

void checkAddresses(std::string_view page, std::string_view address) {
  const shopmover::ListCategory category = shopmover::classifyListAddress(address);
  require(category.listKind >= 0 && category.listKind <= 3, "a list kind is 0 to 3");
  require(category.listKind != 0 || category.listKey.empty(), "no kind, no key");
  const std::string_view scheme = shopmover::storeSchemeOf(address);
  require(scheme == "https://" || scheme == "http://", "a store is read over http or https");
  const std::string host = shopmover::storeHostOf(address);
  require(!shopmover::containsText(host, "/") && shopmover::trimBlanks(host) == host,
          "a store host is trimmed and holds no /");
  const std::string gridAddress = shopmover::gridAddressOf(page, scheme, host);
  require(gridAddress.empty() || gridAddress.starts_with(std::string(scheme) + host),
          "a grid address is on the store's host");

  shopmover::CrawlSettings settings;
  settings.storeHost = host;
  settings.storeScheme = std::string(scheme);
  settings.listKind = category.listKind;
  settings.listKey = category.listKey;
  settings.pageParameter = shopmover::pageParameterOf(page);
  settings.gridAddress = gridAddress;
  for (shopmover::SourceMode mode : {shopmover::SourceMode::store, shopmover::SourceMode::list}) {
    shopmover::listingPageAddress(mode, settings, 2);
  }
  require(shopmover::listingPageAddress(shopmover::SourceMode::singleItem, settings, 2).empty(),
          "an item has no listing pages");

  const shopmover::PageText fetched{.text = std::string(page),
                                    .finalAddress = std::string(address),
                                    .redirects = {std::string(address)}};
  shopmover::pageRefusalOf(fetched);
  shopmover::isMissingStorePage(fetched);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool markupAsGiven = data[0] & 1;
  const ExactBytes page(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  const std::string_view text = page.view();
  const ExactBytes address(text.substr(0, text.find('\n')));

  checkItemPage(text, address.view());
  checkListingPage(text);
  checkGridAnswer(text, markupAsGiven);
  checkAddresses(text, address.view());
  return 0;
}
