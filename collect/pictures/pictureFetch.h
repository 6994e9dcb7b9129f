#pragma once
// How a worker reads a picture: through the request engine, under the same
// time limit as every request, following redirects, with the item page as
// Referer (picture hosts refuse hot-linked requests). Thread-safe.

#include <stop_token>
#include <string>
#include <string_view>

#include "net/ServiceConfig.h"

namespace shopmover {

// The picture's bytes, or empty bytes when it cannot be read within the
// services' time limit, a stop is requested through `stop`, the answer is
// not 200 or its bytes are no known picture (isKnownPicture). Only http and
// https addresses are read: an address taken from a reply never reads a local
// file. When no secure connection could be made, *secureFailure receives why.
std::string fetchPicture(std::string_view address, std::string_view itemPageAddress,
                         const ServiceConfig& services, std::stop_token stop,
                         std::string* secureFailure = nullptr);

}  // namespace shopmover
