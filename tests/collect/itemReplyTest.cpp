// The exchange for one item against a scripted gateway on a clock of its
// own: the waits take no time, so rests of a day cost nothing.

#include <gtest/gtest.h>

#include <map>

#include "collect/item/itemReply.h"
#include "platform/codePage.h"
#include "text/XmlDocument.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

using namespace std::chrono_literals;
using Clock = KeyRotation::Clock;

std::string replyOf(std::string_view document) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\" ?>" + std::string(document) +
         "<!--top173158.cm3-->";
}

// Unlike the helper in gatewayAnswerTest, every element is always written, even when empty; a
// reply without a code element therefore has to be spelled out by hand, as kLimitWithoutCode is.
std::string errorOf(std::string_view code, std::string_view msg, std::string_view subCode,
                    std::string_view subMsg = "") {
  return replyOf("<error_response><code>" + std::string(code) + "</code><msg>" + std::string(msg) +
                 "</msg><sub_code>" + std::string(subCode) + "</sub_code><sub_msg>" +
                 std::string(subMsg) + "</sub_msg></error_response>");
}

const std::string kGood =
    replyOf("<item_get_response><item><title>t</title></item></item_get_response>");
// A ban that names a 2 second rest.
const std::string kLimit2 =
    errorOf("7", "App Call Limited", "accesscontrol.limited-by-app-api-access-count",
            "This ban will last for 2 more seconds");
// A ban with no figure, so the rest falls back to the doubling that starts at 1 s.
const std::string kLimitNoNumber =
    errorOf("7", "App Call Limited", "accesscontrol.limited-by-app-api-access-count");
// A negative figure counts as none: a 1 s rest.
const std::string kLimitNegative =
    errorOf("7", "App Call Limited", "accesscontrol.limited-by-app-api-access-count",
            "This ban will last for -3 more seconds");
// A day's ban. With one key, the exchange ends with everyKeyRestsLong instead of waiting.
const std::string kLimitDay =
    errorOf("7", "App Call Limited", "accesscontrol.limited-by-app-access-count",
            "This ban will last for 86400 more seconds");
// Code 7 is enough to make a call limit, whatever the sub_code.
const std::string kLimitUnknownSubCode =
    errorOf("7", "App Call Limited", "isv.call-limited-somehow", "ban");
const std::string kLimitWithoutCode = replyOf(
    "<error_response><msg>App Call Limited</msg>"
    "<sub_code>accesscontrol.limited-by-api-access-count</sub_code>"
    "<sub_msg>This ban will last for 3 more seconds</sub_msg></error_response>");
// These two refusals drop the key for the rest of the run.
const std::string kUnknownKey = errorOf("29", "Invalid app Key", "isv.appkey-not-exists");
const std::string kNoPermission =
    errorOf("11", "Insufficient isv permissions", "isv.permission-api-package-limit");
// A gone item ends the exchange at once, with no other key asked.
const std::string kGone =
    errorOf("15", "Remote service error", "isv.item-get-service-error:ITEM_NOT_FOUND", "gone");
// Trouble is retried on the same key, with doubling waits.
const std::string kTrouble =
    errorOf("520", "Remote service error", "isp.top-remote-connection-timeout", "timeout");
// An other error moves on to the next key without waiting.
const std::string kOther = errorOf("12", "Insufficient user permissions", "isv.permission-x");

// The gateway as a list of answers per key (by place in the key list); once
// a key's answers run out it answers with the item.
class ScriptedGateway final : public GatewayWorker {
 public:
  // Scripts are keyed by a key's place in the list, counted from 0.
  explicit ScriptedGateway(std::map<int, std::vector<std::string>> answers)
      : answers_(std::move(answers)) {}

  void log(std::string_view message) override { lines.emplace_back(message); }

  // The key is taken from the single digit after app_key=appkey in the request address, so scripts
  // can use at most nine keys. Each call records the key, then hands out that key's next scripted
  // answer, or kGood once the script runs out.
  std::string fetchGateway(std::string_view address) override {
    const size_t at = address.find("app_key=appkey") + std::string_view("app_key=appkey").size();
    const int key = address[at] - '1';
    asked.push_back(key);
    std::vector<std::string>& answers = answers_[key];
    if (answers.empty()) return kGood;
    std::string answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }

  // Time moves only through waitUntil, so every second that passes is one the exchange asked to
  // wait.
  Clock::time_point now() override { return now_; }

  // Records the wait in whole seconds and jumps the clock to due; a due time already past records
  // a zero or negative wait and leaves the clock where it is.
  void waitUntil(Clock::time_point due) override {
    waits.push_back(std::chrono::duration_cast<std::chrono::seconds>(due - now_).count());
    now_ = std::max(now_, due);
  }

  std::vector<int> asked;          // the key of each request, by place
  std::vector<long long> waits;    // seconds
  std::vector<std::string> lines;  // GBK

 private:
  std::map<int, std::vector<std::string>> answers_;
  // Starts an hour past the clock's epoch; only differences between time points are checked.
  Clock::time_point now_ = Clock::time_point(1h);
};

// Key k is appkey{k} with a matching secret, so list place p carries the digit p + 1 that
// fetchGateway reads.
AppKeyList keysOf(int count) {
  AppKeyList keys;
  for (int k = 1; k <= count; ++k) {
    keys.push_back({"appkey" + std::to_string(k), "secret" + std::to_string(k)});
  }
  return keys;
}

// The text is converted to GBK before searching, because logged lines are GBK.
int linesWith(const std::vector<std::string>& lines, const std::string& utf8Part) {
  int count = 0;
  for (const std::string& line : lines) count += containsText(line, gbk(utf8Part)) ? 1 : 0;
  return count;
}

// One scripted exchange and what it must produce.
struct ReplyCase {
  const char* name;
  int keyCount;
  std::map<int, std::vector<std::string>> answers;
  ReplyEnd end;
  std::vector<int> asked;
  std::vector<long long> waits;
  // A line the exchange logs, and how often.
  std::string line;
  int lineCount;
  // Compared after converting back to UTF-8.
  std::string said;  // UTF-8
};

// Each row sets the scripted answers, then checks the ending, the key of each request, the waits,
// how many log lines hold a text, and what was said. A ban with another key free moves on without
// waiting; a lone key waits its rest out. Trouble is asked three more times on the same key,
// waiting 1, 2 and 4 s. Other errors walk the keys and return to the first one once before ending.
TEST(ItemReply, EachAnswerIsTakenForWhatItMeans) {
  const std::string busy = "淘宝接口忙,请点'暂停'按钮";
  const ReplyCase cases[] = {
      {"a call limit rests the key while the next one serves",
       2,
       {{0, {kLimit2}}},
       ReplyEnd::accepted,
       {0, 1},
       {},
       "第1组App调用次数超限（App Call Limited），暂停使用 2 秒",
       1,
       ""},
      {"the only key's rest is waited out",
       1,
       {{0, {kLimit2}}},
       ReplyEnd::accepted,
       {0, 0},
       {2},
       "调用次数超限",
       1,
       ""},
      {"bans without a number rest 1 s, doubling",
       1,
       {{0, {kLimitNoNumber, kLimitNoNumber, kLimitNoNumber}}},
       ReplyEnd::accepted,
       {0, 0, 0, 0},
       {1, 2, 4},
       "暂停使用 ",
       3,
       ""},
      {"a negative number counts as none",
       1,
       {{0, {kLimitNegative}}},
       ReplyEnd::accepted,
       {0, 0},
       {1},
       "暂停使用 1 秒",
       1,
       ""},
      {"code 7 with an unknown sub_code is a call limit",
       1,
       {{0, {kLimitUnknownSubCode}}},
       ReplyEnd::accepted,
       {0, 0},
       {1},
       "调用次数超限",
       1,
       ""},
      {"a call limit without a code",
       1,
       {{0, {kLimitWithoutCode}}},
       ReplyEnd::accepted,
       {0, 0},
       {3},
       "暂停使用 3 秒",
       1,
       ""},
      {"a day's ban on every key ends the run",
       1,
       {{0, {kLimitDay}}},
       ReplyEnd::everyKeyRestsLong,
       {0},
       {},
       "暂停使用 86400 秒",
       1,
       ""},
      {"a day's ban on one key of two",
       2,
       {{0, {kLimitDay}}},
       ReplyEnd::accepted,
       {0, 1},
       {},
       "暂停使用 86400 秒",
       1,
       ""},
      {"a refused key leaves the run, the next one serves",
       2,
       {{0, {kUnknownKey}}},
       ReplyEnd::accepted,
       {0, 1},
       {},
       "第1组App被淘宝接口拒绝（Invalid app Key），本次采集不再使用",
       1,
       ""},
      {"every key refused ends the run",
       2,
       {{0, {kUnknownKey}}, {1, {kNoPermission}}},
       ReplyEnd::noKeyAccepted,
       {0, 1},
       {},
       "被淘宝接口拒绝",
       2,
       "Insufficient isv permissions"},
      {"a gone item fails at once",
       3,
       {{0, {kGone}}},
       ReplyEnd::itemGone,
       {0},
       {},
       "App",
       0,
       "错误码 15，Remote service error，gone"},
      {"trouble is asked again with the same key, then named",
       2,
       {{0, {kTrouble, kTrouble, kTrouble, kTrouble}}},
       ReplyEnd::gatewayTrouble,
       {0, 0, 0, 0},
       {1, 2, 4},
       "App",
       0,
       "错误码 520，Remote service error，timeout"},
      {"no reply is trouble too",
       1,
       {{0, {"", "<broken"}}},
       ReplyEnd::accepted,
       {0, 0, 0},
       {1, 2},
       "App",
       0,
       ""},
      {"other errors try every key once",
       3,
       {{0, {kOther, kOther}}, {1, {kOther}}, {2, {kOther}}},
       ReplyEnd::refusedByEveryKey,
       {0, 1, 2, 0},
       {},
       "正在尝试下一组App",
       3,
       "错误码 12，Insufficient user permissions"},
      {"an other error then the next key serves",
       2,
       {{0, {kOther}}},
       ReplyEnd::accepted,
       {0, 1},
       {},
       busy,
       0,
       ""},
  };
  // A fresh rotation and gateway for each row, so rests and refusals from one row cannot reach the
  // next; keyIndex starts at 1, the first key.
  for (const ReplyCase& c : cases) {
    SCOPED_TRACE(c.name);
    const AppKeyList keys = keysOf(c.keyCount);
    KeyRotation rotation(c.keyCount, 1s);
    ScriptedGateway gateway(c.answers);
    XmlDocument reply;
    int keyIndex = 1;
    // The last field is the worker number that log lines show, as the next test checks with 4.
    const ItemReply answered =
        fetchItemReply("42", keyIndex, reply, {gateway, rotation, keys, "gw", 1});
    EXPECT_EQ(answered.end, c.end);
    EXPECT_EQ(gateway.asked, c.asked);
    EXPECT_EQ(gateway.waits, c.waits);
    EXPECT_EQ(linesWith(gateway.lines, c.line), c.lineCount);
    EXPECT_EQ(gbkToUtf8(answered.said), c.said);
    // keyIndex counts from 1 while asked counts places from 0, so a key at place p that serves
    // leaves keyIndex at p + 1.
    if (c.end == ReplyEnd::accepted) {
      EXPECT_EQ(reply.valueAt("item_get_response/item/title"), "t");
      EXPECT_EQ(keyIndex, gateway.asked.back() + 1);
    }
  }
}

TEST(ItemReply, OtherErrorsOnEveryKeyLogTheBusyLineAndStartTheNextItemAtTheFirstKey) {
  const AppKeyList keys = keysOf(3);
  KeyRotation rotation(3, 1s);
  ScriptedGateway gateway({{0, {kOther}}, {1, {kOther}}, {2, {kOther, kOther}}});
  XmlDocument reply;
  int keyIndex = 3;
  const ItemReply answered =
      fetchItemReply("42", keyIndex, reply, {gateway, rotation, keys, "gw", 4});
  EXPECT_EQ(answered.end, ReplyEnd::refusedByEveryKey);
  // Starting from key 3, at place 2, the exchange asks places 2, 0 and 1, then 2 again.
  EXPECT_EQ(gateway.asked, (std::vector<int>{2, 0, 1, 2}));
  EXPECT_EQ(linesWith(gateway.lines,
                      "线程：4  通过当前App参数调用'淘宝官方接口'失败！正在尝试下一组App\r\n"),
            3);
  // Exactly four lines: the try-next line three times, then the busy line last, each ending in
  // CRLF.
  ASSERT_EQ(gateway.lines.size(), 4u);
  EXPECT_EQ(
      gateway.lines.back(),
      gbk("线程：4 "
          "####################淘宝接口忙,请点'暂停'按钮，停五分钟后点'继续'按钮接着处理\r\n"));
  // keyIndex is left at 0, so the next item begins at the first key.
  EXPECT_EQ(keyIndex, 0);
}

TEST(ItemReply, BansThatAlternateWithSuccessNeverFailAnItem) {
  const AppKeyList keys = keysOf(1);
  KeyRotation rotation(1, 1s);
  // One key, seven scripted answers over four items, with a success after each ban; the eighth
  // request finds the script exhausted and gets kGood.
  ScriptedGateway gateway(
      {{0, {kLimitNoNumber, kGood, kLimitNoNumber, kGood, kLimit2, kGood, kLimitNoNumber}}});
  XmlDocument reply;
  int keyIndex = 1;
  for (int item = 0; item < 4; ++item) {
    EXPECT_EQ(fetchItemReply("42", keyIndex, reply, {gateway, rotation, keys, "gw", 1}).end,
              ReplyEnd::accepted);
  }
  // A success between two bans without a number starts the doubling again.
  EXPECT_EQ(gateway.waits, (std::vector<long long>{1, 1, 2, 1}));
  EXPECT_EQ(gateway.asked.size(), 8u);
  EXPECT_EQ(linesWith(gateway.lines, "调用次数超限"), 4);
}

TEST(ItemReply, KeyRestsAndRefusalsAreSharedByEveryWorker) {
  const AppKeyList keys = keysOf(3);
  KeyRotation rotation(3, 1s);
  XmlDocument reply;
  // One KeyRotation shared by two gateways stands in for two workers. The first worker's ban on
  // key 1 and refusal of key 2 are both stored in the rotation.
  ScriptedGateway first({{0, {kLimit2}}, {1, {kUnknownKey}}});
  int firstKey = 1;
  EXPECT_EQ(fetchItemReply("1", firstKey, reply, {first, rotation, keys, "gw", 1}).end,
            ReplyEnd::accepted);
  EXPECT_EQ(first.asked, (std::vector<int>{0, 1, 2}));

  // Another worker on the same clock: the first key rests and the second is
  // refused, so it asks the third alone, and logs nothing of either.
  ScriptedGateway second({});
  int secondKey = 1;
  EXPECT_EQ(fetchItemReply("2", secondKey, reply, {second, rotation, keys, "gw", 2}).end,
            ReplyEnd::accepted);
  EXPECT_EQ(second.asked, (std::vector<int>{2}));
  EXPECT_TRUE(second.lines.empty());
  EXPECT_EQ(secondKey, 3);
}

TEST(ItemReply, WhatTheGatewaySaidNeverNamesAKeyOrSecret) {
  const AppKeyList keys = keysOf(2);
  KeyRotation rotation(2, 1s);
  // The gateway echoes a key and a secret in msg and sub_msg; every log line and the said text are
  // searched for every key and secret.
  const std::string echo = errorOf("29", "Invalid app Key appkey1", "isv.appkey-not-exists",
                                   "secret1 does not sign for appkey2");
  ScriptedGateway gateway({{0, {echo}}, {1, {echo}}});
  XmlDocument reply;
  int keyIndex = 1;
  const ItemReply answered =
      fetchItemReply("42", keyIndex, reply, {gateway, rotation, keys, "gw", 1});
  EXPECT_EQ(answered.end, ReplyEnd::noKeyAccepted);
  std::vector<std::string> texts = gateway.lines;
  texts.push_back(answered.said);
  for (const std::string& text : texts) {
    for (const AppKeyPair& key : keys) {
      EXPECT_FALSE(containsText(text, key.appKey)) << text;
      EXPECT_FALSE(containsText(text, key.appSecret)) << text;
    }
  }
  // Said holds msg alone, with the echoed key masked as ***.
  EXPECT_EQ(answered.said, "Invalid app Key ***");
}

}  // namespace
}  // namespace shopmover
