#pragma once
// The open-platform application keys the workers rotate through. Plain values.

#include <string>
#include <vector>

namespace shopmover {

struct AppKeyPair {
  std::string appKey;     // GBK
  std::string appSecret;  // GBK; never logged, shown or written anywhere

  bool operator==(const AppKeyPair&) const = default;
};

using AppKeyList = std::vector<AppKeyPair>;

}  // namespace shopmover
