/*
 * Remembers each failing host under a lock, so only the first failure per host yields a GBK log
 * line; forgetAll clears that memory.
 */
#include "net/SecureFailureLog.h"

#include "net/urlParts.h"
#include "text/gbkText.h"

namespace shopmover {

std::string SecureFailureLog::lineFor(std::string_view url, std::string_view reason) {
  const std::string host = urlHost(url, true);
  {
    std::lock_guard lock(mutex_);
    if (!named_.insert(host).second) return {};
  }
  return gbk(" 无法与 ") + host + gbk(" 建立安全连接，来自它的数据都没有读取：") +
         std::string(reason) + "\r\n";
}

void SecureFailureLog::forgetAll() {
  std::lock_guard lock(mutex_);
  named_.clear();
}

}  // namespace shopmover
