#include "net/runExchange.h"

#include <algorithm>

#include "net/curlGlobal.h"
#include "net/curlTransfer.h"
#include "net/keptHandles.h"
#include "net/urlParts.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

// A header block longer than this cannot be read back; the exchange then
// reports no header text and no cookies, but still its body.
constexpr size_t kHeaderBlockLimit = 2048;

// How often a waiting thread with a pump looks up from its transfer to call it.
constexpr std::chrono::milliseconds kPumpInterval{10};
// How often a waiting thread looks up to see whether a stop was requested. A
// std::stop_callback would wake it at once, but destroying one whose callback
// is running on the stopping thread waits on a semaphore that MinGW's
// libstdc++ (no futexes) can leave unsignalled for good: its condition
// variable is notified without its mutex, so a wake-up can be lost.
constexpr std::chrono::milliseconds kStopCheckInterval{50};

bool isBlank(std::string_view text) { return replaceAll(text, " ", "").empty(); }

enum class TransferEnd { done, givenUp };

// Drives the transfer on this thread until it ends, the deadline passes or a
// stop is requested; a stop ends the wait within kStopCheckInterval. `result`
// is curl's result of a transfer that ended.
TransferEnd performWithin(CURLM* multi, CURL* easy, const ExchangeLimits& limits,
                          CURLcode& result) {
  using Clock = std::chrono::steady_clock;
  if (limits.stop.stop_requested()) return TransferEnd::givenUp;
  if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
    result = CURLE_OUT_OF_MEMORY;
    return TransferEnd::done;
  }
  TransferEnd end = TransferEnd::givenUp;
  auto lastPump = Clock::now();
  for (;;) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      end = TransferEnd::done;
      break;
    }
    if (running == 0) {
      result = CURLE_FAILED_INIT;
      int queued = 0;
      while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg == CURLMSG_DONE) result = message->data.result;
      }
      end = TransferEnd::done;
      break;
    }
    const auto now = Clock::now();
    if (limits.stop.stop_requested() || now >= limits.deadline) break;
    if (limits.pump && now - lastPump >= kPumpInterval) {
      (*limits.pump)();
      lastPump = Clock::now();
    }
    const auto wait = std::min<Clock::duration>(limits.deadline - Clock::now(),
                                                limits.pump ? kPumpInterval : kStopCheckInterval);
    const auto waitMs = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
    curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::max<long long>(waitMs, 0)), nullptr);
  }
  // Removing a transfer that has not ended closes its connection.
  curl_multi_remove_handle(multi, easy);
  return end;
}

// The caller's header lines with the browser defaults each added when the
// caller's lines lack it.
std::string composeHeaders(const HttpRequest& request, bool postsData) {
  const std::string_view given = request.headers;
  std::string headers = request.headers;
  if (!containsText(given, "Accept: ", true)) {
    headers.append("Accept: ").append(kAcceptText).append("\r\n");
  }
  if (!containsText(given, "Referer: ", true)) {
    headers.append("Referer: ").append(request.url).append("\r\n");
  }
  if (!containsText(given, "Accept-Language: ", true)) {
    headers.append("Accept-Language: ").append(kAcceptLanguage).append("\r\n");
  }
  if (postsData && !containsText(given, "Content-Type: ", true)) {
    headers.append("Content-Type: ").append(kFormContentType).append("\r\n");
  }
  return headers;
}

// The composed lines for curl. A POST's Content-Length is curl's own, always the
// true length of the data, so a caller's line of that name is not passed on (two
// differing lengths would make the request unreadable). A POST without data
// carries neither Content-Type nor Content-Length, and no request waits for
// "100 Continue".
bool fillHeaderList(HeaderList& list, std::string_view headers, bool post, bool postsData) {
  // CR and LF never stand inside a double-byte character, so the lines are cut
  // at their bytes.
  for (size_t start = 0; start < headers.size();) {
    const size_t end = std::min(headers.find("\r\n", start), headers.size());
    const std::string_view line = headers.substr(start, end - start);
    start = end + 2;
    if (line.empty()) continue;
    if (postsData && startsWithText(line, "Content-Length:", true)) continue;
    if (!list.add(line)) return false;
  }
  if (post && !postsData) {
    if (!containsText(headers, "Content-Type:", true) && !list.add("Content-Type:")) return false;
    if (!containsText(headers, "Content-Length:", true) && !list.add("Content-Length:")) {
      return false;
    }
  }
  return list.add("Expect:");
}

// Why a secure connection failed, in words for the log; empty for failures
// that have nothing to do with TLS.
std::string secureFailureText(CURLcode result, const char* detail) {
  std::string reason;
  switch (result) {
    case CURLE_PEER_FAILED_VERIFICATION:
      reason = gbk("服务器证书未通过验证");
      break;
    case CURLE_SSL_CONNECT_ERROR:
      reason = gbk("安全连接（TLS）握手失败");
      break;
    case CURLE_SSL_CACERT_BADFILE:
      reason = gbk("证书文件无法读取");
      break;
    default:
      return reason;
  }
  if (detail[0] != '\0') reason.append(gbk("：")).append(detail);
  return reason;
}

}  // namespace

std::optional<HttpResponse> runExchange(const HttpRequest& request, const ExchangeLimits& limits,
                                        std::string* secureFailure,
                                        std::vector<std::string>* redirects) {
  const std::string method = toUpperAscii(request.method);
  const bool post = method == "POST";
  if (!post && !method.empty() && method != "GET") return std::nullopt;

  const std::string host = urlHost(request.url, false);
  const int port = urlPort(request.url);
  if (host.empty() || port < 1 || port > 65535) return std::nullopt;
  const std::string address = std::string(urlScheme(request.url)) + "://" + host + ":" +
                              formatInteger(port) + urlPath(request.url);

  initNetworking();
  BorrowedHandles handles;
  if (!handles.valid()) return std::nullopt;
  CURL* easy = handles.easy();
  // A reset clears every option of the previous request but keeps what makes
  // the next one fast: the connections, DNS answers and TLS sessions.
  curl_easy_reset(easy);
  TransferSink sink;
  setTransferBasics(easy, sink, request.caFile);
  handles.errorText()[0] = '\0';
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, handles.errorText());
  curl_easy_setopt(easy, CURLOPT_URL, address.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // The path goes out as the caller wrote it, dot segments included.
  curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);

  const bool postsData = post && !request.postData.empty();
  const std::string headers = composeHeaders(request, postsData);
  HeaderList headerList;
  if (!fillHeaderList(headerList, headers, post, postsData)) return std::nullopt;
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList.get());
  if (post) {
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.postData.size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.postData.data());
  }

  // Caller cookies without storing mean exactly those cookies and no others;
  // otherwise the shared store sends and keeps cookies the ordinary way, with
  // the caller's cookies added to the line.
  const bool callerCookies = !trimBlanks(request.cookies).empty();
  const bool useStore = !callerCookies || request.storeCookies;
  if (callerCookies) curl_easy_setopt(easy, CURLOPT_COOKIE, request.cookies.c_str());
  prepareJar(easy, handles.jar(), useStore);

  const std::string proxy = "http://" + request.proxy;
  if (!isBlank(request.proxy)) curl_easy_setopt(easy, CURLOPT_PROXY, proxy.c_str());
  if (!isBlank(request.userName))
    curl_easy_setopt(easy, CURLOPT_USERNAME, request.userName.c_str());
  if (!isBlank(request.password))
    curl_easy_setopt(easy, CURLOPT_PASSWORD, request.password.c_str());

  CURLcode result = CURLE_OK;
  const TransferEnd end = performWithin(handles.multi(), easy, limits, result);
  if (sink.setCookies) collectJar(easy, handles.jar(), useStore);
  if (redirects) *redirects = std::move(sink.redirects);
  if (end == TransferEnd::givenUp) {
    handles.discard();
    return std::nullopt;
  }
  // Any failure, a transfer broken off midway included, yields nothing: a
  // truncated page or picture must never pass for a whole one.
  if (result != CURLE_OK) {
    if (secureFailure) {
      if (std::string reason = secureFailureText(result, handles.errorText()); !reason.empty()) {
        *secureFailure = std::move(reason);
      }
    }
    return std::nullopt;
  }

  HttpResponse response;
  response.body = std::move(sink.body);
  if (char* finalUrl = nullptr;
      curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &finalUrl) == CURLE_OK && finalUrl) {
    response.finalUrl = finalUrl;
  }
  if (sink.headerBlock.size() <= kHeaderBlockLimit) {
    if (request.returnCookies) response.cookieText = cookieText(sink.headerBlock);
    if (request.returnHeaders) response.headerText = std::move(sink.headerBlock);
  }
  return response;
}

std::string cookieText(std::string_view headerBlock) {
  std::string cookies;
  if (!containsText(headerBlock, "Set-Cookie:")) return cookies;
  for (const std::string& line : splitText(headerBlock, "\r\n")) {
    if (!containsText(line, "Set-Cookie")) continue;
    if (fieldBetween(line, "=", ";").empty()) continue;
    if (!cookies.empty()) cookies += "; ";
    cookies += trimBlanks(fieldBetween(line, "Set-Cookie:", ";"));
  }
  return cookies;
}

}  // namespace shopmover
