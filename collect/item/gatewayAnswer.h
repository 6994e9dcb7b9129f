#pragma once
// What one gateway reply means for the item and the key that asked for it.
// The gateway answers every refusal with the same error document; its code
// and sub_code say whether the key called too often, is not accepted at
// all, the item no longer exists or the gateway itself is in trouble.
// Pure functions, thread-safe.

#include <optional>
#include <string>
#include <string_view>

namespace shopmover {

class XmlDocument;

enum class AnswerKind {
  accepted,        // no error: the item's fields are read from it
  callLimit,       // the key called too often: it rests, the item is asked again
  keyRefused,      // the key is not accepted (signature, app key, permissions)
  itemGone,        // the item no longer exists
  gatewayTrouble,  // the gateway failed to answer properly: asked again later
  other,           // any other error: the next key is tried
};

// The kind of an error reply by its code and sub_code, from one table:
// item gone before call limit before key refused before gateway trouble,
// anything else `other`.
AnswerKind errorKind(std::string_view code, std::string_view subCode);

struct GatewayAnswer {
  AnswerKind kind = AnswerKind::accepted;
  // The error reply's elements under its root (GBK, entities as written);
  // empty for an accepted reply, no reply and an unreadable one.
  std::string code;
  std::string msg;
  std::string subCode;
  std::string subMsg;
};

// Loads `body` (up to its first zero byte) into `reply` and says what it
// means. An error reply is one whose root holds a non-empty "msg"; every
// other document is accepted, whatever it holds. An empty body, or one that
// is not an XML document, is gateway trouble.
GatewayAnswer readGatewayAnswer(std::string_view body, XmlDocument& reply);

// The seconds a call limit's sub_msg names ("This ban will last for 2 more
// seconds"); nothing when it names no positive number. Very large numbers
// are cut to a year.
std::optional<long long> banSeconds(std::string_view subMsg);

// What the gateway said, for a failure reason or a log line: "错误码 " + code,
// msg and sub_msg joined by "，", the empty ones left out (GBK).
std::string gatewaySaid(const GatewayAnswer& answer);

}  // namespace shopmover
