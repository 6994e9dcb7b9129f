#pragma once
// The signed open-platform gateway request for one item (taobao.item.get).
// Pure functions, thread-safe. The application secret enters only the
// signature: it never appears in an address these functions build.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "collect/options/Settings.h"

namespace shopmover {

struct RequestParameter {
  std::string name;
  std::string value;  // GBK text, unencoded
};

// The "fields" value of the item request, trailing blank and repeated names
// included: the gateway answers with exactly these elements.
extern const std::string_view kItemFields;

// The "fields" value for a package of `format`: layout 67 also asks for the
// item's selling point, which only it carries.
std::string itemFieldsFor(PackageFormat format);

// Sorts by name in ascending byte order (stable for equal names).
void sortParameters(std::vector<RequestParameter>& parameters);

// The gateway's timestamp "2024-01-03 08:05:09" in Beijing time (UTC+8),
// whatever the zone of this machine: the gateway refuses stamps from other
// zones.
std::string gatewayTimestamp(std::chrono::system_clock::time_point now);

// The 32 upper-case hex digits of the MD5 digest of `signatureBase`.
std::string gatewaySignature(std::string_view signatureBase);

// The gateway host's "/router/rest?" address + query + "&sign=" + signature.
// The system parameters are added, the list is sorted and entries with an
// empty name or value are dropped; the signature covers the raw values while
// every value in the query is percent-encoded. An empty `format` means "xml",
// an empty `signMethod` "md5". Empty when the key or the secret is empty:
// nothing can be signed then.
std::string signedGatewayUrl(std::string_view gatewayHost, std::string_view appKey,
                             std::string_view appSecret, std::string_view session,
                             std::string_view format, std::string_view signMethod,
                             std::string_view apiMethod, std::vector<RequestParameter> parameters,
                             std::chrono::system_clock::time_point now);

// The taobao.item.get address for one item id, asking for `fields`; empty
// when the key or the secret is empty (the caller treats that as an error
// reply).
std::string itemRequestUrl(
    std::string_view gatewayHost, std::string_view itemId, std::string_view appKey,
    std::string_view appSecret,
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now(),
    std::string_view fields = kItemFields);

}  // namespace shopmover
