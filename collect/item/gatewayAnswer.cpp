#include "collect/item/gatewayAnswer.h"

#include <algorithm>
#include <cctype>

#include "text/XmlDocument.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

// One row of the answer table: an empty code or sub_code prefix matches any.
struct AnswerRule {
  std::string_view code;
  std::string_view subCodePrefix;
  AnswerKind kind;
};

// The first matching row gives the kind. The item's own sub_codes come
// first, as the gateway answers a missing item with code 15 like trouble.
constexpr AnswerRule kAnswerTable[] = {
    {"", "isv.item-get-service-error:ITEM_NOT_FOUND", AnswerKind::itemGone},
    // Also isv.item-is-delete:invalid-numIid-or-iid.
    {"", "isv.item-is-delete:invalid-numIid", AnswerKind::itemGone},
    {"7", "", AnswerKind::callLimit},
    // accesscontrol.limited-by-app-api-access-count, -by-api-access-count,
    // -by-app-access-count, -by-dynamic-access-count and whatever comes next.
    {"", "accesscontrol.", AnswerKind::callLimit},
    {"11", "", AnswerKind::keyRefused},  // isv.permission-api-package-limit
    {"25", "", AnswerKind::keyRefused},  // Invalid signature
    {"26", "", AnswerKind::keyRefused},  // session
    {"27", "", AnswerKind::keyRefused},  // session
    {"28", "", AnswerKind::keyRefused},  // Missing app key
    {"29", "", AnswerKind::keyRefused},  // Invalid app Key, isv.appkey-not-exists
    {"15", "isp.", AnswerKind::gatewayTrouble},
    {"50", "isp.", AnswerKind::gatewayTrouble},
    {"520", "isp.", AnswerKind::gatewayTrouble},
    {"530", "isp.", AnswerKind::gatewayTrouble},
};

constexpr long long kLongestBanSeconds = 365LL * 24 * 60 * 60;

}  // namespace

AnswerKind errorKind(std::string_view code, std::string_view subCode) {
  for (const AnswerRule& rule : kAnswerTable) {
    if ((rule.code.empty() || rule.code == code) && subCode.starts_with(rule.subCodePrefix)) {
      return rule.kind;
    }
  }
  return AnswerKind::other;
}

GatewayAnswer readGatewayAnswer(std::string_view body, XmlDocument& reply) {
  const std::string_view text = body.substr(0, body.find('\0'));
  bool hasRoot = false;
  if (text.empty() || !reply.load(text) || (reply.rootNameText(&hasRoot), !hasRoot)) {
    reply.clear();
    return {AnswerKind::gatewayTrouble, {}, {}, {}, {}};
  }
  GatewayAnswer answer;
  answer.msg = reply.valueAt("@1/msg");
  if (answer.msg.empty()) return answer;
  answer.code = std::string(trimBlanks(reply.valueAt("@1/code")));
  answer.subCode = std::string(trimBlanks(reply.valueAt("@1/sub_code")));
  answer.subMsg = reply.valueAt("@1/sub_msg");
  answer.kind = errorKind(answer.code, answer.subCode);
  return answer;
}

std::optional<long long> banSeconds(std::string_view subMsg) {
  constexpr std::string_view kLead = "last for";
  const size_t lead = findText(subMsg, kLead);
  if (lead == npos) return std::nullopt;
  size_t at = lead + kLead.size();
  while (at < subMsg.size() && subMsg[at] == ' ') ++at;
  if (at == subMsg.size() || !std::isdigit(static_cast<unsigned char>(subMsg[at]))) {
    return std::nullopt;  // no number, or a negative one
  }
  long long seconds = 0;
  for (; at < subMsg.size() && std::isdigit(static_cast<unsigned char>(subMsg[at])); ++at) {
    seconds = std::min(seconds * 10 + (subMsg[at] - '0'), kLongestBanSeconds);
  }
  if (seconds <= 0) return std::nullopt;
  return seconds;
}

std::string gatewaySaid(const GatewayAnswer& answer) {
  std::string said;
  auto add = [&said](std::string_view part) {
    if (part.empty()) return;
    if (!said.empty()) said += gbk("，");
    said += part;
  };
  if (!answer.code.empty()) add(gbk("错误码 ") + answer.code);
  add(answer.msg);
  add(answer.subMsg);
  return said;
}

}  // namespace shopmover
