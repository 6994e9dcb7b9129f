#pragma once
// The one call for fetching a page or calling the gateway. Each call runs its
// exchange on the calling thread under a time limit, so a server that never
// answers costs the caller the limit and no more, and reuses the connections
// that thread kept open from its earlier calls.
// Thread-safe: any thread may call at once; calls of different threads share
// nothing but the process-wide cookie store. The string views need to live
// only for the call.

#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace shopmover {

struct ServiceConfig;

// The optional parameters of a request, for callers that name them.
struct RequestOptions {
  std::string_view method;    // "GET" or "POST" (case ignored); empty means GET
  std::string_view postData;  // body of a POST
  std::string_view cookies;   // "name=value; name2=value2" sent as the Cookie line
  // Receives the cookies the server set; left unchanged when the request fails.
  std::string* cookiesOut = nullptr;
  std::string_view proxy;    // "host:port"; blank means direct
  int timeLimitSeconds = 0;  // 0 (or negative) means the services' time limit
  // Called over and over (every few milliseconds) on the calling thread while
  // the exchange waits, so a window thread can keep its events flowing.
  std::function<void()> keepWindowResponsive;
  std::string_view headers;  // extra request header lines, each ending in CR LF
  std::string_view userName;
  std::string_view password;
  // Receives the raw header block of the final response; unchanged on failure.
  std::string* headersOut = nullptr;
  bool storeCookies = false;  // also keep the server's cookies when caller cookies are given
  // Receives the address the final response came from, after redirects;
  // unchanged on failure.
  std::string* finalUrlOut = nullptr;
  // Receives the Location of every redirect the exchange met, in order, as
  // sent; written whatever the outcome, so a redirect whose target could not
  // be reached is known too.
  std::vector<std::string>* redirectsOut = nullptr;
  // A stop requested through this token gives the exchange up within 50 ms
  // with empty bytes, like a timeout.
  std::stop_token stop;
  // Receives why no secure connection could be made (a failed TLS handshake or
  // certificate check), GBK text for the log; unchanged for any other outcome.
  std::string* secureFailureOut = nullptr;
  // The run directory's services: their time limit stands when the caller
  // names none, and their ca_file verifies a secure server. Without them the
  // defaults of ServiceConfig stand: 90 s and the TLS engine's own store.
  const ServiceConfig* services = nullptr;
};

// The response body, or empty bytes when the exchange failed, broke off midway or
// did not end within the limit.
std::string requestWithTimeLimit(std::string_view url, std::string_view method = {},
                                 std::string_view postData = {}, std::string_view cookies = {},
                                 std::string* cookiesOut = nullptr, std::string_view proxy = {},
                                 int timeLimitSeconds = 0,
                                 const std::function<void()>& keepWindowResponsive = {},
                                 std::string_view headers = {}, std::string_view userName = {},
                                 std::string_view password = {}, std::string* headersOut = nullptr,
                                 bool storeCookies = false);
// The same exchange, for callers that must be able to give up early (a stopped collection run).
std::string requestWithTimeLimit(std::string_view url, const RequestOptions& options);

}  // namespace shopmover
