#include "net/runExchange.h"

#include "net/curlGlobal.h"
#include "net/curlTransfer.h"
#include "net/urlParts.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

// A header block longer than this cannot be read back; the exchange then
// reports no header text and no cookies, but still its body.
constexpr size_t kHeaderBlockLimit = 2048;

bool isBlank(std::string_view text) { return replaceAll(text, " ", "").empty(); }

// Abandonment wakes a poll at once; the bound only keeps a loop that somehow
// missed the wake-up from sleeping long.
constexpr int kLongestPollMs = 1000;

struct MultiCleanup {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

// Runs the transfer on a multi handle of its own so that abandoning the exchange
// can wake a transfer waiting on a silent server and end it at once.
CURLcode performUnlessAbandoned(RequestExchange& exchange, CURL* easy) {
  std::unique_ptr<CURLM, MultiCleanup> multi(curl_multi_init());
  if (!multi || curl_multi_add_handle(multi.get(), easy) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
  CURLM* waker = multi.get();
  CURLcode result = CURLE_ABORTED_BY_CALLBACK;
  if (exchange.publishInterrupt([waker] { curl_multi_wakeup(waker); })) {
    int running = 1;
    while (!exchange.abandoned()) {
      if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
        result = CURLE_FAILED_INIT;
        break;
      }
      if (running == 0) {
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
          if (message->msg == CURLMSG_DONE) result = message->data.result;
        }
        break;
      }
      curl_multi_poll(multi.get(), nullptr, 0, kLongestPollMs, nullptr);
    }
    exchange.publishInterrupt({});
  }
  curl_multi_remove_handle(multi.get(), easy);
  return result;
}

// The caller's header lines with the browser defaults each added when absent.
std::string composeHeaders(const HttpRequest& request, bool postsData) {
  std::string headers = request.headers;
  if (!containsText(headers, "Accept: ", true)) {
    headers.append("Accept: ").append(kAcceptText).append("\r\n");
  }
  if (!containsText(headers, "Referer: ", true)) {
    headers.append("Referer: ").append(request.url).append("\r\n");
  }
  if (!containsText(headers, "Accept-Language: ", true)) {
    headers.append("Accept-Language: ").append(kAcceptLanguage).append("\r\n");
  }
  if (postsData && !containsText(headers, "Content-Type: ", true)) {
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
  for (const std::string& line : splitText(headers, "\r\n")) {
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

std::optional<HttpResponse> performExchange(RequestExchange& exchange) {
  const HttpRequest& request = exchange.request();
  const std::string method = toUpperAscii(request.method);
  const bool post = method == "POST";
  if (!post && !method.empty() && method != "GET") return std::nullopt;

  const std::string host = urlHost(request.url, false);
  const int port = urlPort(request.url);
  if (host.empty() || port < 1 || port > 65535) return std::nullopt;
  const std::string address = "http://" + host + ":" + formatInteger(port) + urlPath(request.url);

  initNetworking();
  EasyHandle easy(curl_easy_init());
  if (!easy) return std::nullopt;
  TransferSink sink;
  setTransferBasics(easy.get(), sink);
  curl_easy_setopt(easy.get(), CURLOPT_URL, address.c_str());
  curl_easy_setopt(easy.get(), CURLOPT_PROTOCOLS_STR, "http");
  // The path goes out as the caller wrote it, dot segments included.
  curl_easy_setopt(easy.get(), CURLOPT_PATH_AS_IS, 1L);

  const bool postsData = post && !request.postData.empty();
  const std::string headers = composeHeaders(request, postsData);
  HeaderList headerList;
  if (!fillHeaderList(headerList, headers, post, postsData)) return std::nullopt;
  curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, headerList.get());
  if (post) {
    curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.postData.size()));
    curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDS, request.postData.data());
  }

  // Caller cookies without storing mean exactly those cookies and no others;
  // otherwise the shared store sends and keeps cookies the ordinary way, with
  // the caller's cookies added to the line.
  const bool callerCookies = !trimBlanks(request.cookies).empty();
  if (callerCookies) curl_easy_setopt(easy.get(), CURLOPT_COOKIE, request.cookies.c_str());
  if (!callerCookies || request.storeCookies) {
    curl_easy_setopt(easy.get(), CURLOPT_SHARE, sharedCookieStore());
    curl_easy_setopt(easy.get(), CURLOPT_COOKIEFILE, "");  // switches the engine on, reads no file
  }

  const std::string proxy = "http://" + request.proxy;
  if (!isBlank(request.proxy)) curl_easy_setopt(easy.get(), CURLOPT_PROXY, proxy.c_str());
  if (!isBlank(request.userName)) {
    curl_easy_setopt(easy.get(), CURLOPT_USERNAME, request.userName.c_str());
  }
  if (!isBlank(request.password)) {
    curl_easy_setopt(easy.get(), CURLOPT_PASSWORD, request.password.c_str());
  }

  // Any failure, a transfer broken off midway included, yields nothing: a
  // truncated page or picture must never pass for a whole one.
  if (performUnlessAbandoned(exchange, easy.get()) != CURLE_OK) return std::nullopt;

  HttpResponse response;
  response.body = std::move(sink.body);
  if (char* finalUrl = nullptr;
      curl_easy_getinfo(easy.get(), CURLINFO_EFFECTIVE_URL, &finalUrl) == CURLE_OK && finalUrl) {
    response.finalUrl = finalUrl;
  }
  if (sink.headerBlock.size() <= kHeaderBlockLimit) {
    if (request.returnCookies) response.cookieText = cookieText(sink.headerBlock);
    if (request.returnHeaders) response.headerText = std::move(sink.headerBlock);
  }
  return response;
}

}  // namespace

void runExchange(RequestExchange& exchange) { exchange.finish(performExchange(exchange)); }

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
