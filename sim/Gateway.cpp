#include "sim/Gateway.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>

#include "sim/gatewayXml.h"
#include "sim/heavyDescription.h"
#include "text/gbkText.h"
#include "text/hexText.h"

namespace shopmover::sim {
namespace {

std::string md5UpperHex(std::string_view bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_md5(), nullptr);
  return hexText(std::string_view(reinterpret_cast<const char*>(digest.data()), length),
                 HexLetters::upper);
}

constexpr std::array<std::string_view, 9> kRequiredParameters = {
    "app_key", "fields", "format", "method", "num_iid", "sign", "sign_method", "timestamp", "v"};

GatewayError refusalOf(KeyRefusal refusal) {
  switch (refusal) {
    case KeyRefusal::unknownKey:
      break;
    case KeyRefusal::apiPackageLimit:
      return {"11", "Insufficient isv permissions", "isv.permission-api-package-limit",
              gbk("应用没有调用这个接口的权限")};
    case KeyRefusal::unclassified:
      return {"12", "Insufficient user permissions", "isv.permission-ip-whitelist-limit",
              gbk("调用方的IP不在白名单中")};
  }
  return {"29", "Invalid app Key", "isv.appkey-not-exists", gbk("应用不存在")};
}

}  // namespace

std::string gatewaySignature(const QueryParams& params, std::string_view secret) {
  QueryParams sorted;
  std::copy_if(params.begin(), params.end(), std::back_inserter(sorted),
               [](const auto& param) { return param.first != "sign"; });
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string base(secret);
  for (const auto& [name, value] : sorted) base += name + value;
  base += secret;
  return md5UpperHex(base);
}

Gateway::Gateway(const Catalogue& catalogue, GatewayBehaviour behaviour)
    : catalogue_(catalogue), behaviour_(behaviour), troubleDraws_(behaviour.seed) {
  // Item k is gone when the share's count of gone items goes up at k.
  const size_t count = catalogue.items.size();
  for (size_t k = 0; k < count; ++k) {
    if (static_cast<long>((k + 1) * behaviour.goneShare) >
        static_cast<long>(k * behaviour.goneShare)) {
      goneItems_.insert(catalogue.items[k].id);
    }
  }
}

bool Gateway::answersGone(std::string_view itemId) const { return goneItems_.contains(itemId); }

int Gateway::callsFor(std::string_view itemId) const {
  std::lock_guard lock(mutex_);
  const auto found = callsPerItem_.find(itemId);
  return found == callsPerItem_.end() ? 0 : found->second;
}

int Gateway::callLimitBans() const {
  std::lock_guard lock(mutex_);
  return callLimitBans_;
}

void Gateway::endSecond() {
  std::lock_guard lock(mutex_);
  windows_.clear();
}

std::optional<std::string> Gateway::callLimitAnswer(const std::string& appKey) {
  std::lock_guard lock(mutex_);
  int& calls = callsPerKey_[appKey];
  if (behaviour_.keyQuota >= 0 && calls >= behaviour_.keyQuota) {
    return errorResponse({"7", "App Call Limited", "accesscontrol.limited-by-app-access-count",
                          "This ban will last for 71968 more seconds"});
  }
  if (behaviour_.callLimit > 0) {
    const auto now = std::chrono::steady_clock::now();
    // A window opens with the first call after the last one closed.
    KeyWindow& window = windows_[appKey];
    if (now - window.start >= behaviour_.second) window = {now, 0, false};
    if (window.calls >= behaviour_.callLimit) {
      if (!window.banned) ++callLimitBans_;
      window.banned = true;
      // The ban lasts to the end of the window, less than a second: the
      // gateway rounds that up.
      return errorResponse({"7", "App Call Limited",
                            "accesscontrol.limited-by-app-api-access-count",
                            "This ban will last for 1 more seconds"});
    }
    ++window.calls;
  }
  ++calls;
  return std::nullopt;
}

std::string Gateway::answer(const QueryParams& params) {
  if (const std::string itemId = queryValue(params, "num_iid"); !itemId.empty()) {
    std::lock_guard lock(mutex_);
    ++callsPerItem_[itemId];
  }
  for (std::string_view name : kRequiredParameters) {
    if (queryValue(params, name).empty()) {
      return errorResponse({"40", "Missing required arguments:" + std::string(name),
                            "isv.missing-parameter:" + std::string(name), gbk("缺少必选参数")});
    }
  }
  const std::string appKey = queryValue(params, "app_key");
  const SimAppKey* key = catalogue_.findKey(appKey);
  if (key == nullptr) return errorResponse(refusalOf(KeyRefusal::unknownKey));
  if (!key->accepted) return errorResponse(refusalOf(behaviour_.refusal));
  if (std::optional<std::string> limited = callLimitAnswer(appKey)) return *limited;
  if (queryValue(params, "sign") != gatewaySignature(params, key->appSecret)) {
    return errorResponse({"25", "Invalid signature", "isv.invalid-signature", gbk("签名错误")});
  }
  if (queryValue(params, "method") != "taobao.item.get") {
    return errorResponse({"22", "Invalid method", "isv.method-not-exists", gbk("方法不存在")});
  }
  if (queryValue(params, "format") != "xml" || queryValue(params, "sign_method") != "md5") {
    return errorResponse(
        {"41", "Invalid arguments:format", "isv.invalid-parameter", gbk("参数错误")});
  }
  if (behaviour_.troubleShare > 0) {
    std::unique_lock lock(mutex_);
    const double draw = static_cast<double>(troubleDraws_()) / 4294967296.0;
    lock.unlock();
    if (draw < behaviour_.troubleShare) {
      return errorResponse({"520", "Remote service error", "isp.top-remote-connection-timeout",
                            gbk("远程服务调用超时")});
    }
  }
  const std::string itemId = queryValue(params, "num_iid");
  const SimItem* item = answersGone(itemId) ? nullptr : catalogue_.findItem(itemId);
  if (item == nullptr) {
    return errorResponse({"15", "Remote service error", "isv.item-get-service-error:ITEM_NOT_FOUND",
                          gbk("该商品不存在或已被删除")});
  }
  const std::set<std::string, std::less<>> fields = requestedFields(queryValue(params, "fields"));
  if (behaviour_.descriptionKb <= 0) return itemGetResponse(*item, fields);
  SimItem heavy = *item;
  heavy.desc = heavyDescription(*item, behaviour_.descriptionKb, behaviour_.pictureBase);
  return itemGetResponse(heavy, fields);
}

}  // namespace shopmover::sim
