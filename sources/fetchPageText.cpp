#include "sources/fetchPageText.h"

#include <algorithm>

#include "net/requestWithTimeLimit.h"

namespace shopmover {

PageText fetchPageText(std::string_view address, const ServiceConfig& services,
                       std::stop_token stop) {
  PageText page;
  page.text = requestWithTimeLimit(address, RequestOptions{.finalUrlOut = &page.finalAddress,
                                                           .redirectsOut = &page.redirects,
                                                           .stop = std::move(stop),
                                                           .secureFailureOut = &page.secureFailure,
                                                           .services = &services});
  // Zero bytes would cut the text short wherever it is handed on as a C string.
  std::ranges::replace(page.text, '\0', ' ');
  return page;
}

}  // namespace shopmover
