#include "sources/fetchPageText.h"

#include <algorithm>

#include "net/requestWithTimeLimit.h"

namespace shopmover {

std::string fetchPageText(std::string_view address, std::stop_token stop) {
  std::string body = requestWithTimeLimit(address, RequestOptions{.stop = std::move(stop)});
  // Zero bytes would cut the text short wherever it is handed on as a C string.
  std::ranges::replace(body, '\0', ' ');
  return body;
}

}  // namespace shopmover
