/*
 * Fetches one address synchronously with a fresh curl easy handle that is made and freed within
 * the call, so nothing is shared with the per-thread kept handles or the cookie store. The
 * address, proxy, header list, body and method are set on the handle in turn, then the phase
 * limits. curl_easy_perform runs the transfer and TransferSink collects the body and header block.
 * On success the cookies parsed from that header block are appended to the caller's text.
 */
#include "net/objectRequest.h"

#include "net/curlGlobal.h"
#include "net/curlTransfer.h"
#include "net/runExchange.h"

namespace shopmover {
namespace {

// Used when timeLimitSeconds is 0 or negative: 15000 ms to connect, and a 15 s stall window.
constexpr long kDefaultPhaseLimitMs = 15000;

std::string headerLine(std::string_view name, std::string_view value) {
  return std::string(name).append(": ").append(value);
}

// The && chain stops at the first add that fails, and the caller then returns empty bytes. The
// Cookie line is added only when cookies are given. The empty "Expect:" keeps curl from waiting
// for "100 Continue".
bool fillHeaderList(HeaderList& list, std::string_view referrer, std::string_view cookies) {
  return list.add(headerLine("Referrer", referrer)) &&
         list.add(headerLine("Accept", kAcceptText)) &&
         list.add(headerLine("Accept-Language", kAcceptLanguage)) &&
         list.add(headerLine("Content-Type", kFormContentType)) &&
         (cookies.empty() || list.add(headerLine("Cookie", cookies))) && list.add("Expect:");
}

}  // namespace

std::string objectRequest(std::string_view url, std::string_view method, std::string_view data,
                          std::string_view cookies, std::string* cookiesOut, std::string_view proxy,
                          int timeLimitSeconds, std::string_view proxyUser,
                          std::string_view proxyPassword, std::string_view referrer,
                          const std::filesystem::path& caFile) {
  initNetworking();
  EasyHandle easy(curl_easy_init());
  if (!easy) return {};
  TransferSink sink;
  setTransferBasics(easy.get(), sink, caFile);
  const std::string address(url);
  curl_easy_setopt(easy.get(), CURLOPT_URL, address.c_str());
  curl_easy_setopt(easy.get(), CURLOPT_PROTOCOLS_STR, "http,https,file");

  // curl needs null-terminated text, which a string_view does not promise, so each view is copied
  // before its c_str() is handed over.
  const std::string proxyText(proxy);
  const std::string proxyUserText(proxyUser);
  const std::string proxyPasswordText(proxyPassword);
  if (!proxy.empty()) {
    curl_easy_setopt(easy.get(), CURLOPT_PROXY, proxyText.c_str());
    if (!proxyUser.empty()) {
      curl_easy_setopt(easy.get(), CURLOPT_PROXYUSERNAME, proxyUserText.c_str());
      curl_easy_setopt(easy.get(), CURLOPT_PROXYPASSWORD, proxyPasswordText.c_str());
    }
  }

  HeaderList headers;
  if (!fillHeaderList(headers, referrer.empty() ? url : referrer, cookies)) return {};
  curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, headers.get());

  // The body goes with every method, GET included, as the request object sends it.
  const std::string verb = method.empty() ? std::string("GET") : std::string(method);
  // curl does not copy POSTFIELDS, so `data` must stay alive until perform ends, which the call
  // does. A POST without data still sets a size of 0, so an empty body is sent.
  if (!data.empty() || verb == "POST") {
    curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(data.size()));
    curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDS, data.data());
  }
  if (verb == "HEAD") {
    curl_easy_setopt(easy.get(), CURLOPT_NOBODY, 1L);
  } else if (verb != "POST" && (verb != "GET" || !data.empty())) {
    curl_easy_setopt(easy.get(), CURLOPT_CUSTOMREQUEST, verb.c_str());
  }

  // Each phase has the same limit: connecting, and any stretch of sending or
  // receiving during which nothing moves.
  const long phaseLimitMs = timeLimitSeconds > 0 ? timeLimitSeconds * 1000L : kDefaultPhaseLimitMs;
  // With timeLimitSeconds 5 this is 5000 ms to connect, and the transfer is given up when it moves
  // less than 1 byte/s for 5 s.
  curl_easy_setopt(easy.get(), CURLOPT_CONNECTTIMEOUT_MS, phaseLimitMs);
  curl_easy_setopt(easy.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy.get(), CURLOPT_LOW_SPEED_TIME, phaseLimitMs / 1000);

  // A failed or truncated transfer gives nothing, so a cut-off preset file is
  // never read as a whole one.
  if (curl_easy_perform(easy.get()) != CURLE_OK) return {};
  // With *cookiesOut "a=1" and a response setting b=2, it becomes "a=1; b=2". An empty result
  // leaves it unchanged.
  if (cookiesOut) {
    const std::string received = cookieText(sink.headerBlock);
    if (!received.empty()) {
      if (!cookiesOut->empty()) *cookiesOut += "; ";
      *cookiesOut += received;
    }
  }
  return std::move(sink.body);
}

}  // namespace shopmover
