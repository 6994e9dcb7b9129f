#pragma once
// The open-platform gateway's handling of taobao.item.get: the parameter set,
// the application key, the per-key call quota and call limit, the MD5
// signature and the item lookup, in the order the real gateway checks them,
// with the answers the real gateway gives (keys it refuses, items that are
// gone, its own trouble).
// Thread-safe: the counts are kept under a mutex. The catalogue must outlive
// the gateway.

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>

#include "sim/SimCatalogue.h"
#include "sim/httpText.h"

namespace shopmover::sim {

// The signature a client must send: MD5 of secret + name1 value1 name2
// value2 … + secret over the parameters sorted by name ("sign" left out), as
// 32 upper-case hexadecimal digits. Values are the decoded bytes (GBK).
std::string gatewaySignature(const QueryParams& params, std::string_view secret);

// How the gateway answers the keys of /app3.xml it does not accept.
enum class KeyRefusal {
  unknownKey,       // code 29 Invalid app Key
  apiPackageLimit,  // code 11 Insufficient isv permissions
  unclassified,     // code 12, an error that names neither the key nor the item
};

struct GatewayBehaviour {
  int keyQuota = -1;  // accepted calls per key before a day-long "App Call Limited"; -1 unlimited
  int callLimit = 0;  // accepted calls per key in one second before a ban; 0 unlimited
  // How long one of the gateway's seconds lasts: the call limit's window.
  std::chrono::milliseconds second{1000};
  double goneShare = 0;     // share of the catalogue's items answered as gone, spread evenly
  double troubleShare = 0;  // share of calls answered as the gateway's own trouble
  KeyRefusal refusal = KeyRefusal::unknownKey;
  uint32_t seed = 1;  // draws the calls in trouble
  // 0: the items' own descriptions; N: heavy ones of about N KB whose
  // pictures lie under `pictureBase` (sim/heavyDescription.h).
  int descriptionKb = 0;
  std::string pictureBase;
};

class Gateway {
 public:
  Gateway(const Catalogue& catalogue, GatewayBehaviour behaviour);

  // The reply body (UTF-8 XML) for one request's decoded parameters.
  std::string answer(const QueryParams& params);

  // Whether the gateway answers this catalogue item as gone.
  bool answersGone(std::string_view itemId) const;
  // Requests that asked for this item (by num_iid), whatever the answer.
  int callsFor(std::string_view itemId) const;
  // Bans the call limit imposed: one per key and second in which it was
  // exceeded, however many calls met it.
  int callLimitBans() const;
  // Ends every key's current second at once, as time would: tests reach the
  // next second without waiting for it.
  void endSecond();

 private:
  // The call-limit answer for a call of `appKey` now, or nothing when the
  // call is within the limit (it is then counted).
  std::optional<std::string> callLimitAnswer(const std::string& appKey);

  struct KeyWindow {
    std::chrono::steady_clock::time_point start;
    int calls = 0;
    bool banned = false;
  };

  const Catalogue& catalogue_;
  const GatewayBehaviour behaviour_;
  std::set<std::string, std::less<>> goneItems_;
  mutable std::mutex mutex_;
  std::map<std::string, int, std::less<>> callsPerKey_;
  std::map<std::string, KeyWindow, std::less<>> windows_;
  std::map<std::string, int, std::less<>> callsPerItem_;
  int callLimitBans_ = 0;
  std::mt19937 troubleDraws_;
};

}  // namespace shopmover::sim
