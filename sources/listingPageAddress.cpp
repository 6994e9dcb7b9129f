#include "sources/listingPageAddress.h"

#include "text/gbkText.h"

namespace shopmover {

std::string listingPageAddress(SourceMode mode, const CrawlSettings& settings, int page) {
  const std::string pageText = formatInteger(page);
  const std::string searchPage = settings.storeScheme + settings.storeHost + "/search.htm?&";
  if (mode == SourceMode::store) return searchPage + "pageNum=" + pageText;
  if (mode != SourceMode::list) return {};
  switch (settings.listKind) {
    case 1:
      return searchPage + "search=y&scid=" + settings.listKey +
             "&viewType=grid&orderType=_hotsell&pageNum=" + pageText;
    case 2:
      return searchPage + "search=y&catId=" + settings.listKey +
             "&viewType=grid&orderType=_hotsell&pageNum=" + pageText;
    case 3:
      return settings.listKey + pageText;
    default:
      return {};
  }
}

}  // namespace shopmover
