#include "collect/pictures/pictureFetch.h"

#include "net/requestWithTimeLimit.h"
#include "text/gbkText.h"

namespace shopmover {

std::string fetchPicture(std::string_view address, std::string_view itemPageAddress,
                         const ServiceConfig& services, std::stop_token stop,
                         std::string* secureFailure) {
  if (!startsWithText(address, "http://", true) && !startsWithText(address, "https://", true)) {
    return {};
  }
  const std::string referer = "Referer: " + std::string(itemPageAddress) + "\r\n";
  RequestOptions options;
  options.headers = referer;
  options.stop = std::move(stop);
  options.secureFailureOut = secureFailure;
  options.services = &services;
  return requestWithTimeLimit(address, options);
}

}  // namespace shopmover
