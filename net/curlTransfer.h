#pragma once
// What the two curl-based requests share: owning handles, the browser-like
// header texts, and the callbacks that collect a body and the header block of
// the final response. Each object belongs to one transfer on one thread.

#include <curl/curl.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace shopmover {

inline constexpr const char* kAgentText = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
inline constexpr std::string_view kAcceptText =
    "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
    "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*";
inline constexpr std::string_view kAcceptLanguage = "zh-cn";
inline constexpr std::string_view kFormContentType = "application/x-www-form-urlencoded";
// Redirects a browser would follow before giving up; a loop ends as a failure.
inline constexpr long kMaxRedirects = 20;

struct EasyCleanup {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
using EasyHandle = std::unique_ptr<CURL, EasyCleanup>;

// Request header lines for CURLOPT_HTTPHEADER. A line "Name:" with nothing
// after the colon keeps curl from sending a header of its own by that name.
class HeaderList {
 public:
  HeaderList() = default;
  HeaderList(const HeaderList&) = delete;
  HeaderList& operator=(const HeaderList&) = delete;
  ~HeaderList() { curl_slist_free_all(list_); }

  // False when out of memory.
  bool add(std::string_view line);
  curl_slist* get() const { return list_; }

 private:
  curl_slist* list_ = nullptr;
};

// Where a transfer's bytes go: the body, and the header block of the last
// response (each status line of a redirect chain starts the block afresh).
struct TransferSink {
  std::string body;
  std::string headerBlock;
  bool setCookies = false;  // whether any response of the chain set a cookie
  // The Location of every redirect of the chain, as sent, in order. Each is
  // taken when its response comes, before it is followed, so a redirect to a
  // host that cannot be reached is still known.
  std::vector<std::string> redirects;
  bool inRedirect = false;  // the response whose header lines are coming redirects
};

// Sets the options both requests share: no signals (several threads), HTTP/1.1,
// redirects followed, `caFile` (when not empty) as the bundle secure servers
// are verified against, and the callbacks filling `sink`. No proxy is taken
// from the environment: callers choose one or none.
void setTransferBasics(CURL* easy, TransferSink& sink, const std::filesystem::path& caFile);

}  // namespace shopmover
