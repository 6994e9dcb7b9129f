#include "net/requestWithTimeLimit.h"

#include <memory>
#include <system_error>
#include <thread>

#include "net/RequestExchange.h"
#include "net/runExchange.h"

namespace shopmover {
namespace {

constexpr int kBuiltInTimeLimitSeconds = 90;
std::atomic<int> defaultLimit{kBuiltInTimeLimitSeconds};

}  // namespace

void setDefaultTimeLimitSeconds(int seconds) {
  defaultLimit.store(seconds > 0 ? seconds : kBuiltInTimeLimitSeconds);
}

int defaultTimeLimitSeconds() { return defaultLimit.load(); }

std::string requestWithTimeLimit(std::string_view url, const RequestOptions& options) {
  auto exchange = std::make_shared<RequestExchange>(HttpRequest{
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
  });
  const int limit =
      options.timeLimitSeconds > 0 ? options.timeLimitSeconds : defaultTimeLimitSeconds();

  // The request thread holds its own reference, so an exchange given up on here
  // stays valid until the thread is done with it.
  try {
    std::thread([exchange] { runExchange(*exchange); }).detach();
  } catch (const std::system_error&) {
    return {};
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limit);
  if (!exchange->waitForFinish(deadline, options.keepWindowResponsive, options.stop)) {
    exchange->abandon();
    return {};
  }
  std::optional<HttpResponse> response = exchange->takeResponse();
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
