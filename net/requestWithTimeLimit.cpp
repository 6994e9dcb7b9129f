/*
 * Turns a request call into one runExchange. The positional overload only packs its arguments into
 * RequestOptions. The options overload picks the time limit, builds the deadline and wait
 * behaviour, and copies the request into an HttpRequest that owns its text. The response's parts
 * are written to the caller's outputs only when the exchange succeeded.
 */
#include "net/requestWithTimeLimit.h"

#include <chrono>

#include "net/ServiceConfig.h"
#include "net/runExchange.h"

namespace shopmover {

std::string requestWithTimeLimit(std::string_view url, const RequestOptions& options) {
  // A default ServiceConfig, made once and shared by every call, supplies the time limit and CA
  // file when the caller names no services.
  static const ServiceConfig kNoServices;
  const ServiceConfig& services = options.services ? *options.services : kNoServices;
  // With timeLimitSeconds 0 and a services limit of 90, the deadline is now plus 90 s.
  const int limit =
      options.timeLimitSeconds > 0 ? options.timeLimitSeconds : services.timeLimitSeconds;
  // The pump points into `options`, which outlives runExchange. An empty function gives nullptr,
  // so the wait checks for a stop every 50 ms instead of pumping every 10 ms.
  const ExchangeLimits limits{
      .deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limit),
      .pump = options.keepWindowResponsive ? &options.keepWindowResponsive : nullptr,
      .stop = options.stop,
  };
  // Cookies and headers are asked for only when an output for them was given, so no text is
  // extracted otherwise. Redirects are written whatever the outcome.
  std::optional<HttpResponse> response = runExchange(
      HttpRequest{
          .url = std::string(url),
          .method = std::string(options.method),
          .postData = std::string(options.postData),
          .cookies = std::string(options.cookies),
          .returnCookies = options.cookiesOut != nullptr,
          .proxy = std::string(options.proxy),
          .headers = std::string(options.headers),
          .userName = std::string(options.userName),
          .password = std::string(options.password),
          .returnHeaders = options.headersOut != nullptr,
          .storeCookies = options.storeCookies,
          .caFile = services.caFile,
      },
      limits, options.secureFailureOut, options.redirectsOut);
  // On failure every output is left as it was.
  if (!response) return {};
  if (options.headersOut) *options.headersOut = std::move(response->headerText);
  if (options.cookiesOut) *options.cookiesOut = std::move(response->cookieText);
  if (options.finalUrlOut) *options.finalUrlOut = std::move(response->finalUrl);
  return std::move(response->body);
}

std::string requestWithTimeLimit(std::string_view url, std::string_view method,
                                 std::string_view postData, std::string_view cookies,
                                 std::string* cookiesOut, std::string_view proxy,
                                 int timeLimitSeconds,
                                 const std::function<void()>& keepWindowResponsive,
                                 std::string_view headers, std::string_view userName,
                                 std::string_view password, std::string* headersOut,
                                 bool storeCookies) {
  // This overload leaves finalUrlOut, redirectsOut, secureFailureOut, stop and services unset, so
  // the default services decide the limit when timeLimitSeconds is 0.
  return requestWithTimeLimit(url, RequestOptions{.method = method,
                                                  .postData = postData,
                                                  .cookies = cookies,
                                                  .cookiesOut = cookiesOut,
                                                  .proxy = proxy,
                                                  .timeLimitSeconds = timeLimitSeconds,
                                                  .keepWindowResponsive = keepWindowResponsive,
                                                  .headers = headers,
                                                  .userName = userName,
                                                  .password = password,
                                                  .headersOut = headersOut,
                                                  .storeCookies = storeCookies});
}

}  // namespace shopmover
