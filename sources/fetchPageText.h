#pragma once
// A web page as GBK text. Blocks the calling thread for up to the request
// time limit; thread-safe.

#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "net/ServiceConfig.h"

namespace shopmover {

// A page as the marketplace answered it.
struct PageText {
  // The body with every zero byte turned into a blank; empty when the page
  // cannot be fetched in time or comes back empty.
  std::string text;
  // Where the body came from, after redirects; empty when nothing came.
  std::string finalAddress;
  // Where each redirect on the way pointed, in order, as the server wrote it;
  // kept also when the page could not be fetched from there.
  std::vector<std::string> redirects;
  // Why no secure connection could be made, for the log; empty otherwise.
  std::string secureFailure;
};

// Fetched under the time limit and ca_file of `services`. A stop requested
// through `stop` ends the wait at once with an empty page.
PageText fetchPageText(std::string_view address, const ServiceConfig& services,
                       std::stop_token stop = {});

}  // namespace shopmover
