#include "collect/item/itemReply.h"

#include <optional>

#include "collect/item/gatewayAnswer.h"
#include "collect/item/itemRequest.h"
#include "text/XmlDocument.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

constexpr int kTroubleRetries = 3;  // after 1, 2 and 4 s

// `text` with every key and secret of the run blotted out, should the
// gateway ever quote one.
std::string withoutKeys(std::string text, const AppKeyList& keys) {
  for (const AppKeyPair& key : keys) {
    for (const std::string* secret : {&key.appKey, &key.appSecret}) {
      if (!secret->empty()) text = replaceAll(text, *secret, "***");
    }
  }
  return text;
}

// A key as the log names it: by its place in the list, never by itself.
std::string keyPlace(int key) { return gbk("第") + formatInteger(key + 1) + gbk("组App"); }

class ItemExchange {
 public:
  ItemExchange(std::string_view itemId, XmlDocument& reply, const ItemReplyJob& job)
      : itemId_(itemId), reply_(reply), job_(job), worker_(job.worker) {}

  ItemReply fetch(int& keyIndex) {
    const std::optional<int> first = chooseKey(keyIndex > 0 ? keyIndex - 1 : 0);
    if (!first) return *end_;
    int key = *first;
    bool roundDone = false;  // every key tried once on other errors
    int otherErrors = 0;
    int troubleRetries = 0;
    // The worker's next item starts from the key that answered, or from the
    // first key after a round of other errors.
    const auto ended = [&](ReplyEnd end, std::string said) {
      keyIndex = roundDone ? 0 : key + 1;
      return ItemReply{end, std::move(said)};
    };
    GatewayAnswer answer = ask(key);
    for (;;) {
      if (answer.kind != AnswerKind::callLimit) job_.rotation.served(key);
      switch (answer.kind) {
        case AnswerKind::accepted:
          return ended(ReplyEnd::accepted, {});
        case AnswerKind::itemGone:
          return ended(ReplyEnd::itemGone, said(answer));
        case AnswerKind::gatewayTrouble:
          if (troubleRetries == kTroubleRetries)
            return ended(ReplyEnd::gatewayTrouble, said(answer));
          worker_.waitUntil(worker_.now() + job_.rotation.second() * (1 << troubleRetries));
          ++troubleRetries;
          break;
        case AnswerKind::callLimit:
          if (const std::optional<long long> rest =
                  job_.rotation.rest(key, banSeconds(answer.subMsg), worker_.now())) {
            worker_.log(gbk("  ") + keyPlace(key) + gbk("调用次数超限（") + clean(answer.msg) +
                        gbk("），暂停使用 ") + formatInteger(*rest) + gbk(" 秒\r\n"));
          }
          break;
        case AnswerKind::keyRefused:
          if (job_.rotation.refuse(key, clean(answer.msg))) {
            worker_.log(gbk("  ") + keyPlace(key) + gbk("被淘宝接口拒绝（") + clean(answer.msg) +
                        gbk("），本次采集不再使用\r\n"));
          }
          break;
        case AnswerKind::other:
          if (roundDone) return ended(ReplyEnd::refusedByEveryKey, said(answer));
          ++otherErrors;
          break;
      }
      // The next request: the same key after trouble, otherwise the next
      // key that may be asked (the same one again after its rest).
      if (answer.kind != AnswerKind::gatewayTrouble) {
        const std::optional<int> next = chooseKey(key + 1);
        if (!next) return *end_;
        key = *next;
      }
      const bool otherError = answer.kind == AnswerKind::other;
      answer = ask(key);
      if (otherError) {
        const std::string thread = "线程：" + formatInteger(job_.workerNumber);
        worker_.log(gbk(thread + "  通过当前App参数调用'淘宝官方接口'失败！正在尝试下一组App\r\n"));
        if (otherErrors >= job_.rotation.keysLeft()) {
          worker_.log(gbk(thread + " ####################淘宝接口忙,请点'暂停'按钮，"
                                   "停五分钟后点'继续'按钮接着处理\r\n"));
          roundDone = true;
        }
      }
    }
  }

 private:
  // The key to ask next, from place `from` on, waiting while every key
  // rests. Nothing when the run cannot go on; end_ then says why.
  std::optional<int> chooseKey(int from) {
    for (;;) {
      const KeyRotation::Choice choice = job_.rotation.choose(from, worker_.now());
      switch (choice.what) {
        case KeyRotation::Choice::What::use:
          return choice.key;
        case KeyRotation::Choice::What::wait:
          worker_.waitUntil(choice.until);
          break;
        case KeyRotation::Choice::What::everyKeyRestsLong:
          end_ = ItemReply{ReplyEnd::everyKeyRestsLong, {}};
          return std::nullopt;
        case KeyRotation::Choice::What::noKeyAccepted:
          end_ = ItemReply{ReplyEnd::noKeyAccepted, job_.rotation.lastRefusal()};
          return std::nullopt;
      }
    }
  }

  // One request with `key`. A key or secret left empty signs nothing: it
  // counts as an other error, without a request.
  GatewayAnswer ask(int key) {
    const AppKeyPair& pair = job_.keys[static_cast<size_t>(key)];
    const std::string address =
        itemRequestUrl(job_.gatewayHost, itemId_, pair.appKey, pair.appSecret,
                       std::chrono::system_clock::now(), job_.fields);
    if (address.empty()) {
      reply_.clear();
      return {AnswerKind::other, {}, {}, {}, {}};
    }
    return readGatewayAnswer(worker_.fetchGateway(address), reply_);
  }

  std::string clean(const std::string& text) const { return withoutKeys(text, job_.keys); }
  std::string said(const GatewayAnswer& answer) const { return clean(gatewaySaid(answer)); }

  const std::string_view itemId_;
  XmlDocument& reply_;
  const ItemReplyJob& job_;
  GatewayWorker& worker_;
  std::optional<ItemReply> end_;
};

}  // namespace

ItemReply fetchItemReply(std::string_view itemId, int& keyIndex, XmlDocument& reply,
                         const ItemReplyJob& job) {
  return ItemExchange(itemId, reply, job).fetch(keyIndex);
}

}  // namespace shopmover
