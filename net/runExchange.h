#pragma once
// The HTTP engine: one complete exchange, run on the calling thread over the
// connections that thread keeps open (see keptHandles.h). Thread-safe: any
// thread may run exchanges at once; they share only the process-wide cookie
// store.

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "net/HttpExchange.h"

namespace shopmover {

// When an exchange is given up, and what the calling thread does meanwhile.
struct ExchangeLimits {
  std::chrono::steady_clock::time_point deadline;
  // Called every few milliseconds while the transfer waits, when given.
  const std::function<void()>* pump = nullptr;
  std::stop_token stop;  // a stop request gives the exchange up within 50 ms
};

// Performs the request and returns its response, or nullopt when the address
// is unusable, the method is neither GET nor POST, the transfer fails or
// breaks off midway, or the exchange is given up. Nothing of a failed or given
// up exchange is kept: its connection is closed, never reused. When no secure
// connection could be made (a failed TLS handshake or certificate check),
// *secureFailure (when given) receives why, in words for the log. *redirects
// (when given) receives the Location of every redirect the exchange met, in
// order, whatever its outcome.
std::optional<HttpResponse> runExchange(const HttpRequest& request, const ExchangeLimits& limits,
                                        std::string* secureFailure = nullptr,
                                        std::vector<std::string>* redirects = nullptr);

// The cookies a response set, as "a=1; b=2": for each header line holding
// "Set-Cookie", the name=value before its first ";". A cookie with an empty
// value, or whose line has no ";" after the value, is left out.
std::string cookieText(std::string_view headerBlock);

}  // namespace shopmover
