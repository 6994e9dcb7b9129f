#include "collect/pictures/pictureFetch.h"

#include "collect/pictures/pictureNames.h"
#include "net/requestWithTimeLimit.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

// Whether the status line of `headers` ("HTTP/1.1 200 OK", "HTTP/2 200")
// says 200.
bool answeredOk(std::string_view headers) {
  const size_t blank = headers.find(' ');
  if (blank == std::string_view::npos) return false;
  const std::string_view status = headers.substr(blank + 1, 4);
  return status.starts_with("200") &&
         (status.size() == 3 || status[3] == ' ' || status[3] == '\r' || status[3] == '\n');
}

}  // namespace

std::string fetchPicture(std::string_view address, std::string_view itemPageAddress,
                         const ServiceConfig& services, std::stop_token stop,
                         std::string* secureFailure) {
  if (!startsWithText(address, "http://", true) && !startsWithText(address, "https://", true)) {
    return {};
  }
  const std::string referer = "Referer: " + std::string(itemPageAddress) + "\r\n";
  std::string headers;
  RequestOptions options;
  options.headers = referer;
  options.stop = std::move(stop);
  options.secureFailureOut = secureFailure;
  options.services = &services;
  options.headersOut = &headers;
  std::string bytes = requestWithTimeLimit(address, options);
  // An error page, or anything else that is no picture, would be stored as
  // the item's picture and shown broken by the listing tool.
  if (!answeredOk(headers) || !isKnownPicture(bytes)) return {};
  return bytes;
}

}  // namespace shopmover
