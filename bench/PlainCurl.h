#pragma once
// One curl easy handle reused for every call, as a program that uses curl
// directly would fetch: the yardstick the benchmarks hold our requests to.

#include <curl/curl.h>

#include <string>
#include <vector>

namespace shopmover {

class PlainCurl {
 public:
  // Each request carries `headerLines` and, when given, `userAgent`; without
  // them it is curl's minimal request.
  explicit PlainCurl(const std::vector<std::string>& headerLines = {},
                     const char* userAgent = nullptr)
      : easy_(curl_easy_init()), userAgent_(userAgent) {
    for (const std::string& line : headerLines) {
      headers_ = curl_slist_append(headers_, line.c_str());
    }
  }
  ~PlainCurl() {
    curl_easy_cleanup(easy_);
    curl_slist_free_all(headers_);
  }
  PlainCurl(const PlainCurl&) = delete;
  PlainCurl& operator=(const PlainCurl&) = delete;

  // The body, or empty bytes when the transfer failed.
  std::string fetch(const std::string& address) {
    std::string body;
    curl_easy_setopt(easy_, CURLOPT_URL, address.c_str());
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_PROXY, "");
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, appendTo);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(easy_, CURLOPT_USERAGENT, userAgent_);
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
    if (curl_easy_perform(easy_) != CURLE_OK) body.clear();
    return body;
  }

 private:
  static size_t appendTo(char* data, size_t size, size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
  }

  CURL* easy_;
  curl_slist* headers_ = nullptr;
  const char* userAgent_;
};

}  // namespace shopmover
