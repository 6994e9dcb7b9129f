#include "net/curlGlobal.h"

#include <curl/curl.h>

#include <mutex>

namespace shopmover {

namespace {

struct ExtraCaFile {
  std::mutex mutex;
  std::string path;
};

ExtraCaFile& extraCaFileSetting() {
  static ExtraCaFile setting;
  return setting;
}

}  // namespace

void initNetworking() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

void setExtraCaFile(std::string path) {
  ExtraCaFile& setting = extraCaFileSetting();
  std::lock_guard lock(setting.mutex);
  setting.path = std::move(path);
}

std::string extraCaFile() {
  ExtraCaFile& setting = extraCaFileSetting();
  std::lock_guard lock(setting.mutex);
  return setting.path;
}

}  // namespace shopmover
