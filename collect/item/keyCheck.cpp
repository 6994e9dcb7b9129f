#include "collect/item/keyCheck.h"

#include "collect/item/gatewayAnswer.h"
#include "collect/item/itemRequest.h"
#include "net/requestWithTimeLimit.h"
#include "text/XmlDocument.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

// Any id will do: the key is judged before the item is looked for.
constexpr std::string_view kProbeItemId = "1";

}  // namespace

KeyCheck checkAppKey(const ServiceConfig& services, const AppKeyPair& pair) {
  const std::string address =
      itemRequestUrl(services.gatewayHost, kProbeItemId, pair.appKey, pair.appSecret);
  if (address.empty()) return {KeyVerdict::refused, gbk("应用编号或密钥是空的")};
  RequestOptions options;
  options.services = &services;
  XmlDocument reply;
  const GatewayAnswer answer = readGatewayAnswer(requestWithTimeLimit(address, options), reply);
  // Should the gateway ever quote the secret, it is not repeated.
  const std::string said = replaceAll(gatewaySaid(answer), pair.appSecret, "***");
  switch (answer.kind) {
    case AnswerKind::keyRefused:
      return {KeyVerdict::refused, said};
    case AnswerKind::gatewayTrouble:
      return {KeyVerdict::unanswered, said.empty() ? gbk("网关没有回答") : said};
    default:
      return {KeyVerdict::accepted, said};
  }
}

}  // namespace shopmover
