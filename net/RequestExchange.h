#pragma once
// The record one request shares between its waiting side (requestWithTimeLimit)
// and its request thread (runExchange). The request is fixed when the record is
// made; the engine publishes how to interrupt its transfer and finally delivers
// the response or a failure. The waiting side waits, may abandon the exchange at
// any time, and takes the response after the engine finished.
// All members are thread-safe. Both sides hold the record through a shared_ptr,
// so whichever finishes last frees it; a response delivered after abandonment
// is dropped and reaches nobody.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

namespace shopmover {

// What one exchange asks for. Texts are GBK bytes.
struct HttpRequest {
  std::string url;
  std::string method;    // "GET" or "POST" after upper-casing; empty means GET
  std::string postData;  // sent with POST only
  std::string cookies;   // the Cookie line's text; ignored when blank
  bool returnCookies = false;
  std::string proxy;     // "host:port"; direct when it holds nothing but blanks
  std::string headers;   // extra header lines, each ending in CR LF
  std::string userName;  // ignored when it holds nothing but blanks
  std::string password;  // ignored when it holds nothing but blanks
  bool returnHeaders = false;
  bool storeCookies = false;
};

// What one exchange yields.
struct HttpResponse {
  std::string headerText;  // raw header block of the final response, or empty
  std::string finalUrl;    // the address the final response came from, after redirects
  std::string cookieText;  // "a=1; b=2" from its Set-Cookie lines, or empty
  std::string body;        // the body bytes exactly as received
};

class RequestExchange {
 public:
  explicit RequestExchange(HttpRequest request);
  RequestExchange(const RequestExchange&) = delete;
  RequestExchange& operator=(const RequestExchange&) = delete;

  const HttpRequest& request() const { return request_; }

  // Engine side. `interrupt` wakes the running transfer so it sees the
  // abandonment at once; it is called under the record's lock, and an empty
  // function withdraws it. Returns false, keeping nothing, once abandoned.
  bool publishInterrupt(std::function<void()> interrupt);
  bool abandoned() const { return abandoned_.load(std::memory_order_acquire); }
  // The response, or nullopt when the exchange failed or was not sent.
  void finish(std::optional<HttpResponse> response);

  // Waiting side. True once the engine finished; false when `deadline` passed
  // or a stop was requested through `stop` first (that wakes the wait at
  // once). `pump` (when given) is called every few milliseconds while waiting.
  bool waitForFinish(std::chrono::steady_clock::time_point deadline,
                     const std::function<void()>& pump, std::stop_token stop);
  // Marks the exchange abandoned and interrupts a running transfer.
  void abandon();
  // The delivered response; nullopt when the exchange failed or is unfinished.
  std::optional<HttpResponse> takeResponse();

 private:
  const HttpRequest request_;
  std::atomic<bool> abandoned_{false};
  mutable std::mutex mutex_;
  std::condition_variable_any finishedSignal_;
  bool finished_ = false;
  std::optional<HttpResponse> response_;
  std::function<void()> interrupt_;
};

}  // namespace shopmover
