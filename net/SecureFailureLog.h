#pragma once
// Names each host whose secure connections fail once, however many requests
// to it fail: a run or a crawl keeps one and logs the lines it gives.
// Thread-safe.

#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace shopmover {

class SecureFailureLog {
 public:
  // The log line (GBK, with its closing CR LF) for a secure connection to the
  // host of `url` that failed for `reason`, or empty when that host was named
  // before.
  std::string lineFor(std::string_view url, std::string_view reason);
  // Every host may be named again.
  void forgetAll();

 private:
  std::mutex mutex_;
  std::set<std::string> named_;
};

}  // namespace shopmover
