#include "sources/listingPageAddress.h"

#include "text/gbkText.h"

namespace shopmover {

std::string listingPageAddress(SourceMode mode, const CrawlSettings& settings, int page) {
  if (mode != SourceMode::store && mode != SourceMode::list) return {};
  const std::string pageText = formatInteger(page);
  if (!settings.gridAddress.empty()) {
    const char* separator = containsText(settings.gridAddress, "?") ? "&" : "?";
    return settings.gridAddress + separator + "pageNo=" + pageText;
  }
  const std::string pageQuery = settings.pageParameter + "=" + pageText;
  const std::string searchPage = settings.storeScheme + settings.storeHost + "/search.htm?&";
  if (mode == SourceMode::store) return searchPage + pageQuery;
  switch (settings.listKind) {
    case 1:
      return searchPage + "search=y&scid=" + settings.listKey +
             "&viewType=grid&orderType=_hotsell&" + pageQuery;
    case 2:
      return searchPage + "search=y&catId=" + settings.listKey +
             "&viewType=grid&orderType=_hotsell&" + pageQuery;
    case 3:
      return settings.listKey + pageText;
    default:
      return {};
  }
}

std::string pageParameterOf(std::string_view firstPage) {
  const bool pagesWithPageNo =
      containsText(firstPage, "pageNo=") && !containsText(firstPage, "pageNum=");
  return pagesWithPageNo ? "pageNo" : "pageNum";
}

}  // namespace shopmover
