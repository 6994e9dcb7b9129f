/*
 * Runs curl_global_init once per process, however many threads call initNetworking.
 */
#include "net/curlGlobal.h"

#include <curl/curl.h>

#include <mutex>

namespace shopmover {

void initNetworking() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

}  // namespace shopmover
