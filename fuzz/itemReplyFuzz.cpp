// The gateway's reply for one item, from its bytes to the package row: the
// answer sorted (accepted, call limit, refused key, item gone, trouble),
// the item record read from an accepted reply (props, SKUs, property_alias,
// the typed property values) with its main and property pictures (prop_imgs)
// stored, and the row of every package layout written from it. The first
// byte chooses the run's options; the rest is the reply. Besides any crash:
// the sorting agrees with its table, a ban lasts a positive time, the closed
// texts are closed, every picture that came is stored and named, and every
// row is one well-formed record of its layout's columns.
#include <cstdint>
#include <string>
#include <string_view>

#include "collect/item/contentRules.h"
#include "collect/item/gatewayAnswer.h"
#include "collect/item/itemReader.h"
#include "collect/package/inputCustomCpv.h"
#include "collect/package/packageLayouts.h"
#include "collect/package/packageWriter.h"
#include "collect/pictures/pictureNames.h"
#include "collect/pictures/pictures.h"
#include "fuzz/fuzzSupport.h"
#include "platform/runDirectory.h"
#include "text/RegexMatcher.h"
#include "text/XmlDocument.h"
#include "text/gbkText.h"

namespace {

using shopmover::AnswerKind;
using shopmover::ItemRecord;
using shopmover::PackageFormat;
using shopmover::fuzz::ExactBytes;
using shopmover::fuzz::require;

constexpr long long kYearSeconds = 366LL * 24 * 60 * 60;
constexpr int kMostPicturesStored = 16;

shopmover::RunOptions optionsFrom(uint8_t choice) {
  shopmover::RunOptions options;
  if (choice & 4)
    options.priceAdjustment = shopmover::PriceAdjustment{.percent = 133.5, .decimals = 2};
  if (choice & 8) options.uniformStock = 7;
  if (choice & 16) {
    options.replaceFrom = {"a", "\"", shopmover::gbk("包邮")};
    options.replaceTo = {"\"b\"", "&quot;", ","};
  }
  return options;
}

// The fields of one line of a package, read as RFC 4180 reads them; nothing
// when the text is not exactly one record ending in `lineEnd`.
std::optional<size_t> fieldsOfRecord(std::string_view text, char separator,
                                     std::string_view lineEnd) {
  size_t fields = 1;
  size_t at = 0;
  while (true) {
    if (at < text.size() && text[at] == '"') {
      // A quoted field: to the quote that no second quote follows.
      ++at;
      while (true) {
        const size_t quote = text.find('"', at);
        if (quote == std::string_view::npos) return std::nullopt;
        if (quote + 1 < text.size() && text[quote + 1] == '"') {
          at = quote + 2;
          continue;
        }
        at = quote + 1;
        break;
      }
    } else {
      while (at < text.size() && text[at] != separator && text[at] != '"' && text[at] != '\r' &&
             text[at] != '\n') {
        ++at;
      }
      if (at < text.size() && text[at] == '"') return std::nullopt;
    }
    if (at < text.size() && text[at] == separator) {
      ++at;
      ++fields;
      continue;
    }
    if (text.substr(at) != lineEnd) return std::nullopt;
    return fields;
  }
}

void checkAnswer(const shopmover::GatewayAnswer& answer) {
  if (!answer.msg.empty()) {
    require(answer.kind == shopmover::errorKind(answer.code, answer.subCode),
            "an error reply is sorted by its code and sub_code");
  }
  if (answer.kind == AnswerKind::accepted) {
    require(answer.msg.empty(), "an accepted reply is no error reply");
  }
  if (const std::optional<long long> ban = shopmover::banSeconds(answer.subMsg)) {
    require(*ban > 0 && *ban <= kYearSeconds, "a ban lasts a positive time, at most a year");
  }
  if (!answer.code.empty()) {
    require(shopmover::containsText(shopmover::gatewaySaid(answer), answer.code),
            "what the gateway said names its code");
  }
}

// Hands out the same small picture for every address.
class PictureSource final : public shopmover::PictureWorker {
 public:
  void log(std::string_view) override {}
  std::string fetchPicture(std::string_view) override { return "GIF89a\x01\x00\x01\x00"; }
};

void checkPictures(ItemRecord& item, const shopmover::XmlDocument& reply, PackageFormat format,
                   const shopmover::RunOptions& options) {
  for (std::string_view list :
       {"item_get_response/item/item_imgs", "item_get_response/item/prop_imgs"}) {
    if (reply.childCount(list) > kMostPicturesStored) return;
  }
  PictureSource source;
  // Kept from one input to the next, as a worker keeps its own: each
  // compiles its pattern once.
  static shopmover::RegexMatcher images, backgrounds, characters;
  shopmover::PictureNamer namer;
  const shopmover::PictureJob job{
      .worker = source,
      .imageMatcher = images,
      .backgroundMatcher = backgrounds,
      .characterMatcher = characters,
      .namer = namer,
      .options = options,
      .format = format,
      .pictureFolder = shopmover::gbkFromPath(shopmover::fuzz::scratchFolder()),
      .workerNumber = 1,
      .row = 1,
      .total = 1};
  const int mainLeftOut = shopmover::mainPictures(item, reply, job);
  const int propertyLeftOut = shopmover::propertyPictures(item, reply, job);
  require(mainLeftOut == 0 && propertyLeftOut == 0, "every picture that came is stored");
  require(item.pictureFiles.size() ==
              static_cast<size_t>(reply.childCount("item_get_response/item/item_imgs") +
                                  reply.childCount("item_get_response/item/prop_imgs")),
          "every picture stored is noted");
  shopmover::fuzz::clearScratchFolder();
}

void checkItem(const shopmover::XmlDocument& reply, uint8_t choice) {
  const shopmover::RunOptions options = optionsFrom(choice);
  const PackageFormat format = (choice & 3) == 0   ? PackageFormat::assistant4
                               : (choice & 3) == 1 ? PackageFormat::assistant5
                                                   : PackageFormat::assistant67;
  ItemRecord item = shopmover::readItemBasics(reply, options, format);
  item.num_iid = "123";
  item.desc = shopmover::readItemDescription(reply, options);
  require(
      item.skus.ends_with(';') && item.props.ends_with(';') && item.property_alias.ends_with(';'),
      "skus, props and property_alias are closed");
  require(item.skuCount == reply.childCount("item_get_response/item/skus"),
          "the SKU count is the reply's");
  const std::string typed = shopmover::inputCustomCpv(item.input_pids, item.input_str, item.props);
  require(typed.empty() || typed.ends_with(';'), "typed property values are closed");
  if (choice & 32) checkPictures(item, reply, format, options);

  for (PackageFormat layout :
       {PackageFormat::assistant4, PackageFormat::assistant5, PackageFormat::assistant67}) {
    const shopmover::PackageLayout& table = shopmover::packageLayout(layout);
    const std::string row = shopmover::packageRow(item, layout, "https://detail.tmall.com");
    const std::optional<size_t> fields =
        fieldsOfRecord(row, table.file.separator, table.file.lineEnd);
    require(fields.has_value(), "a package row is one well-formed record");
    require(*fields == table.columns.size(), "a package row has a field per column");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const ExactBytes body(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  shopmover::XmlDocument reply;
  const shopmover::GatewayAnswer answer = shopmover::readGatewayAnswer(body.view(), reply);
  checkAnswer(answer);
  if (answer.kind == AnswerKind::accepted) checkItem(reply, data[0]);
  return 0;
}
