#pragma once
// The gateway's reply for one item, asked with the run's keys, each reply
// taken for what it means: a call limit rests its key and the item is asked
// again with another key or after the rest; a refused key leaves the run; an
// item that is gone fails at once; gateway trouble is asked again with the
// same key after 1, 2 and 4 s; any other error tries the next keys, one
// round, as the seller has always seen it.
//
// Each call works for one worker with that worker's document; calls of
// different workers share the KeyRotation. Whatever the worker's calls throw
// (a stopped run ends its worker that way) passes through.

#include <string>
#include <string_view>

#include "collect/item/KeyRotation.h"
#include "collect/item/itemRequest.h"
#include "net/AppKeyPair.h"

namespace shopmover {

class XmlDocument;

// The worker's side of the exchange.
class GatewayWorker {
 public:
  using Clock = KeyRotation::Clock;
  // Appends one log line with this message (GBK, CR LF included).
  virtual void log(std::string_view message) = 0;
  // The body of the gateway's reply at `address`; empty when none came.
  virtual std::string fetchGateway(std::string_view address) = 0;
  virtual Clock::time_point now() = 0;
  // Returns once `due` has come, holding on while the run is paused.
  virtual void waitUntil(Clock::time_point due) = 0;

 protected:
  ~GatewayWorker() = default;
};

struct ItemReplyJob {
  GatewayWorker& worker;
  KeyRotation& rotation;
  const AppKeyList& keys;
  std::string_view gatewayHost;
  int workerNumber = 0;
  std::string_view fields = kItemFields;  // the reply fields the package's layout needs
};

enum class ReplyEnd {
  accepted,           // the reply document holds the item (or no error at least)
  refusedByEveryKey,  // other errors on a whole round of keys
  itemGone,
  gatewayTrouble,     // still in trouble after the third retry
  everyKeyRestsLong,  // the run cannot go on: every key's call quota is used up
  noKeyAccepted,      // the run cannot go on: the gateway refused every key
};

struct ItemReply {
  ReplyEnd end = ReplyEnd::accepted;
  // What the gateway said last (code, msg, sub_msg; for noKeyAccepted the
  // msg of the last refusal), GBK, without any key or secret of the run.
  std::string said;
};

// Fetches the item's reply into `reply`. `keyIndex` is the worker's key in
// use, 1-based, and is left on the key that answered last, or 0 after a
// whole round of other errors (the worker's next item starts again with
// the first key).
ItemReply fetchItemReply(std::string_view itemId, int& keyIndex, XmlDocument& reply,
                         const ItemReplyJob& job);

}  // namespace shopmover
