/*
 * Checks how readGatewayAnswer sorts a raw gateway body into an AnswerKind, which error elements
 * it keeps, and what it leaves in the caller's XmlDocument. replyOf and errorOf build bodies
 * framed the way the gateway frames them, and the rows feed them through one read each. Two
 * smaller helpers are also pinned down: banSeconds, which pulls a positive number of seconds out
 * of a sub_msg, and gatewaySaid, which joins code, msg and sub_msg into one GBK line.
 */
#include <gtest/gtest.h>

#include "collect/item/gatewayAnswer.h"
#include "text/XmlDocument.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

// A reply as the gateway writes it: declaration, document, trace comment.
std::string replyOf(std::string_view document) {
  // Every body ends with a comment after the root element, so each accepted case also shows that
  // trailing text does not break the read.
  return "<?xml version=\"1.0\" encoding=\"utf-8\" ?>" + std::string(document) +
         "<!--top173158.cm3-->";
}

// An empty code, subCode or subMsg drops its element entirely, which is how rows express a reply
// with no code or no sub_code; msg is always written, even when empty.
std::string errorOf(std::string_view code, std::string_view msg, std::string_view subCode,
                    std::string_view subMsg = "") {
  std::string document = "<error_response>";
  if (!code.empty()) document += "<code>" + std::string(code) + "</code>";
  document += "<msg>" + std::string(msg) + "</msg>";
  if (!subCode.empty()) document += "<sub_code>" + std::string(subCode) + "</sub_code>";
  if (!subMsg.empty()) document += "<sub_msg>" + std::string(subMsg) + "</sub_msg>";
  return replyOf(document + "</error_response>");
}

// One row of the sorting table: a label printed on failure, the raw body handed to
// readGatewayAnswer, and the kind it must yield.
struct KindCase {
  const char* name;
  std::string body;
  AnswerKind kind;
};

TEST(GatewayAnswer, EveryReplyIsSortedByWhatItMeans) {
  // The rows pin down these rules: an accesscontrol sub_code, or code 7 with any sub_code, is a
  // call limit even when the code is missing; codes 11 and 25 to 29 here refuse the key; code 15
  // with item-is-delete or ITEM_NOT_FOUND means the item is gone, but code 15 with another isv
  // sub_code is other; an isp sub_code under 15, 50, 520 or 530, or an empty, non-XML or broken
  // body, is gateway trouble; 520 without a sub_code is other.
  const KindCase cases[] = {
      // Recorded from the real gateway.
      {"call limit as recorded",
       "<error_response><code>7</code><msg>App Call Limited</msg>"
       "<sub_code>accesscontrol.limited-by-app-api-access-count</sub_code>"
       "<sub_msg>This ban will last for 2 more seconds</sub_msg></error_response>",
       AnswerKind::callLimit},
      {"gone item as recorded",
       "<error_response><code>15</code><msg>Remote service error</msg>"
       "<sub_code>isv.item-get-service-error:ITEM_NOT_FOUND</sub_code>"
       "<sub_msg>该商品不存在或已被删除</sub_msg></error_response>",
       AnswerKind::itemGone},
      {"api access count",
       errorOf("7", "App Call Limited", "accesscontrol.limited-by-api-access-count"),
       AnswerKind::callLimit},
      {"app access count",
       errorOf("7", "App Call Limited", "accesscontrol.limited-by-app-access-count"),
       AnswerKind::callLimit},
      {"dynamic access count",
       errorOf("7", "App Call Limited", "accesscontrol.limited-by-dynamic-access-count"),
       AnswerKind::callLimit},
      {"code 7 with an unknown sub_code", errorOf("7", "App Call Limited", "isv.something-new"),
       AnswerKind::callLimit},
      {"another accesscontrol sub_code under another code",
       errorOf("10", "Service limited", "accesscontrol.limited-by-ip"), AnswerKind::callLimit},
      {"call limit without a code",
       errorOf("", "App Call Limited", "accesscontrol.limited-by-app-api-access-count"),
       AnswerKind::callLimit},
      {"api package limit",
       errorOf("11", "Insufficient isv permissions", "isv.permission-api-package-limit"),
       AnswerKind::keyRefused},
      {"invalid signature", errorOf("25", "Invalid signature", "isv.invalid-signature"),
       AnswerKind::keyRefused},
      {"invalid session", errorOf("26", "Missing session", ""), AnswerKind::keyRefused},
      {"expired session", errorOf("27", "Invalid session", "invalid-sessionkey"),
       AnswerKind::keyRefused},
      {"missing app key", errorOf("28", "Missing app key", ""), AnswerKind::keyRefused},
      {"invalid app key", errorOf("29", "Invalid app Key", "isv.appkey-not-exists"),
       AnswerKind::keyRefused},
      {"deleted item", errorOf("15", "Remote service error", "isv.item-is-delete:invalid-numIid"),
       AnswerKind::itemGone},
      {"deleted item or iid",
       errorOf("15", "Remote service error", "isv.item-is-delete:invalid-numIid-or-iid"),
       AnswerKind::itemGone},
      {"remote connection error",
       errorOf("15", "Remote service error", "isp.remote-connection-error"),
       AnswerKind::gatewayTrouble},
      {"remote timeout 50",
       errorOf("50", "Remote service timeout", "isp.top-remote-connection-timeout"),
       AnswerKind::gatewayTrouble},
      {"520", errorOf("520", "Remote service error", "isp.top-remote-connection-timeout"),
       AnswerKind::gatewayTrouble},
      {"530", errorOf("530", "Remote service error", "isp.remote-service-error"),
       AnswerKind::gatewayTrouble},
      {"empty body", "", AnswerKind::gatewayTrouble},
      {"not XML", "{\"error\":\"upstream gateway busy, please retry later\"}",
       AnswerKind::gatewayTrouble},
      {"broken XML", "<error_response><code>7</code", AnswerKind::gatewayTrouble},
      {"code 15 with another isv sub_code",
       errorOf("15", "Remote service error", "isv.item-get-service-error:OTHER"),
       AnswerKind::other},
      {"520 without an isp sub_code", errorOf("520", "Remote service error", ""),
       AnswerKind::other},
      {"error without a code", errorOf("", "Remote service error", ""), AnswerKind::other},
      {"unknown code", errorOf("12", "Insufficient user permissions", "isv.permission-user-limit"),
       AnswerKind::other},
      {"good reply",
       replyOf("<item_get_response><item><title>t</title></item></item_get_response>"),
       AnswerKind::accepted},
      {"msg inside item rather than under the root",
       replyOf("<item_get_response><item><msg>App Call Limited</msg><title>t</title></item>"
               "</item_get_response>"),
       AnswerKind::accepted},
  };
  // Each row gets a fresh document, so nothing an earlier row loaded can leak into it. The last
  // row shows that only a msg directly under the root counts: one nested inside item leaves the
  // reply accepted.
  for (const KindCase& c : cases) {
    XmlDocument reply;
    EXPECT_EQ(readGatewayAnswer(c.body, reply).kind, c.kind) << c.name;
  }
}

TEST(GatewayAnswer, KeepsTheErrorsElementsAndLeavesAGoodReplyLoaded) {
  XmlDocument reply;
  // One document serves three reads in turn, so each step also shows what the previous read left
  // behind.
  const GatewayAnswer limit = readGatewayAnswer(
      errorOf("7", "App Call Limited", "accesscontrol.limited-by-app-api-access-count",
              "This ban will last for 2 more seconds"),
      reply);
  // All four error elements come back verbatim, including the sub_msg that banSeconds later reads.
  EXPECT_EQ(limit.code, "7");
  EXPECT_EQ(limit.msg, "App Call Limited");
  EXPECT_EQ(limit.subCode, "accesscontrol.limited-by-app-api-access-count");
  EXPECT_EQ(limit.subMsg, "This ban will last for 2 more seconds");

  // Read up to the first zero byte, as the body came.
  const std::string body =
      replyOf("<item_get_response><item><title>t</title></item></item_get_response>") +
      std::string(1, '\0') + "junk";
  // The junk after the zero byte would make the text ill-formed if it were read; the accepted kind
  // shows that reading stops at the zero byte.
  const GatewayAnswer good = readGatewayAnswer(body, reply);
  EXPECT_EQ(good.kind, AnswerKind::accepted);
  // An accepted reply carries no msg, even though this GatewayAnswer is reused after an error
  // read.
  EXPECT_TRUE(good.msg.empty());
  EXPECT_EQ(reply.valueAt("item_get_response/item/title"), "t");

  // A failed read empties the document that the good reply loaded, so a caller cannot read a stale
  // title after trouble.
  EXPECT_EQ(readGatewayAnswer("not a document", reply).kind, AnswerKind::gatewayTrouble);
  EXPECT_EQ(reply.valueAt("item_get_response/item/title"), "");
}

// banSeconds returns a value only for a positive figure: a missing, negative or zero figure gives
// nullopt, a doubled space before the figure is tolerated, and a figure too large for long long is
// capped at 365 * 24 * 60 * 60 = 31536000 seconds.
TEST(GatewayAnswer, BanSecondsAreTheSubMsgsPositiveNumber) {
  struct Case {
    std::string subMsg;
    std::optional<long long> seconds;
  };
  const Case cases[] = {
      {"This ban will last for 2 more seconds", 2},
      {"This ban will last for 71968 more seconds", 71968},
      {"This ban will last for 86400 more seconds", 86400},
      {"This ban will last for  5 more seconds", 5},
      {"This ban will last for 99999999999999999999999 more seconds", 365LL * 24 * 60 * 60},
      {"This ban will last for more seconds", std::nullopt},
      {"This ban will last for -3 more seconds", std::nullopt},
      {"This ban will last for 0 more seconds", std::nullopt},
      {"", std::nullopt},
      {gbk("调用频率超限"), std::nullopt},
  };
  // The sub_msg is streamed with the failure so the failing row can be seen.
  for (const Case& c : cases) EXPECT_EQ(banSeconds(c.subMsg), c.seconds) << c.subMsg;
}

// gatewaySaid puts a prefix before the code, then msg and sub_msg, joined by full-width commas,
// and leaves sub_code out.
TEST(GatewayAnswer, WhatTheGatewaySaidNamesCodeMsgAndSubMsg) {
  EXPECT_EQ(gatewaySaid({AnswerKind::gatewayTrouble, "520", "Remote service error",
                         "isp.top-remote-connection-timeout", gbk("远程服务调用超时")}),
            gbk("错误码 520，Remote service error，远程服务调用超时"));
  // With no code and no sub_msg, only msg remains, with no prefix or separators.
  EXPECT_EQ(gatewaySaid({AnswerKind::other, "", "Remote service error", "", ""}),
            "Remote service error");
  // A default GatewayAnswer gives an empty string.
  EXPECT_EQ(gatewaySaid({}), "");
}

}  // namespace
}  // namespace shopmover
