#pragma once
// Whether the gateway accepts an application key, found with one item call
// before the key is kept: the gateway checks the key and the signature
// before it looks for the item, so an answer about the item (even that it
// does not exist) shows a good key. Thread-safe; blocks for up to the
// services' time limit.

#include <string>

#include "net/AppKeyPair.h"
#include "net/ServiceConfig.h"

namespace shopmover {

enum class KeyVerdict {
  accepted,    // the gateway answered about the item: the key and secret are good
  refused,     // the gateway refused the key or its signature
  unanswered,  // no usable answer came back: nothing is known of the key
};

struct KeyCheck {
  KeyVerdict verdict = KeyVerdict::unanswered;
  // What the gateway said, or why nothing came (GBK); never the secret.
  std::string said;
};

KeyCheck checkAppKey(const ServiceConfig& services, const AppKeyPair& pair);

}  // namespace shopmover
