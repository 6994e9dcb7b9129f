#include "sim/SimCatalogue.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>

#include "sim/pictureFiles.h"
#include "text/gbkText.h"

namespace shopmover::sim {
namespace {

// Draws from a fixed generator with fixed arithmetic (no standard
// distributions, whose results differ between libraries), so a seed gives the
// same store everywhere.
class Draw {
 public:
  explicit Draw(uint32_t seed) : engine_(seed) {}
  int below(int bound) { return static_cast<int>(engine_() % static_cast<uint32_t>(bound)); }
  int between(int low, int high) { return low + below(high - low + 1); }
  template <typename List>
  const auto& pick(const List& list) {
    return list[below(static_cast<int>(std::size(list)))];
  }
  std::string hex(int digits) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < digits; ++i) text += kDigits[below(16)];
    return text;
  }

 private:
  std::mt19937 engine_;
};

struct PropertyValue {
  const char* valueId;
  const char* name;  // UTF-8
};

constexpr std::array<PropertyValue, 4> kColours = {
    {{"28341", "黑色"}, {"28320", "白色"}, {"28326", "红色"}, {"28338", "蓝色"}}};
constexpr std::array<PropertyValue, 4> kSizes = {
    {{"28314", "S"}, {"28315", "M"}, {"28316", "L"}, {"28317", "XL"}}};
constexpr std::array<const char*, 8> kNouns = {"连衣裙",   "运动鞋",   "双肩包",   "保温杯",
                                               "蓝牙耳机", "真皮钱包", "羊毛围巾", "儿童玩具"};
constexpr std::array<const char*, 7> kAdjectives = {"新款", "韩版", "加厚", "正品",
                                                    "复古", "简约", "时尚"};
constexpr std::array<std::array<const char*, 2>, 5> kPlaces = {
    {{"浙江", "杭州"}, {"广东", "广州"}, {"上海", "上海"}, {"江苏", "苏州"}, {"福建", "泉州"}}};
constexpr std::array<const char*, 4> kCategoryNames = {"新品上市", "热卖推荐", "特价专区", "配件"};
constexpr const char* kColourPid = "1627207";
constexpr const char* kSizePid = "20509";

std::string money(int yuan, int fen) {
  char text[32];
  std::snprintf(text, sizeof text, "%d.%02d", yuan, fen);
  return text;
}

std::string dateTime(int month, int day, int hour, int minute, int second) {
  char text[32];
  std::snprintf(text, sizeof text, "2013-%02d-%02d %02d:%02d:%02d", month, day, hour, minute,
                second);
  return text;
}

std::string joined(const std::vector<std::string>& pieces, std::string_view separator) {
  std::string text;
  for (const std::string& piece : pieces) {
    if (!text.empty()) text += separator;
    text += piece;
  }
  return text;
}

class StoreBuilder {
 public:
  explicit StoreBuilder(const CatalogueShape& shape) : shape_(shape), draw_(shape.seed) {}

  Catalogue build() {
    const int categoryBase = draw_.between(700000, 799999) * 100;
    for (size_t c = 0; c < kCategoryNames.size(); ++c) {
      store_.categories.push_back(
          {formatInteger(categoryBase + static_cast<int>(c) + 1), gbk(kCategoryNames[c])});
    }
    const long long firstId = 500000000000LL + draw_.between(1, 9999999) * 1000LL;
    for (int i = 0; i < shape_.itemCount; ++i) {
      store_.items.push_back(makeItem(i, formatInteger(firstId + i * 7LL + 3)));
    }
    for (int k = 0; k < shape_.keyCount + shape_.refusedKeyCount; ++k) {
      store_.keys.push_back({formatInteger(21000000 + draw_.between(0, 999999) * 10 + k),
                             draw_.hex(32), k < shape_.keyCount});
    }
    store_.index();
    return std::move(store_);
  }

 private:
  // Each case is tied to the item's position modulo a small number, so every
  // store of 8 items or more holds all of them; the seed varies the rest.
  SimItem makeItem(int i, std::string id) {
    SimItem item;
    item.id = std::move(id);
    item.title = makeTitle(i);
    const int yuan = draw_.between(9, 499);
    item.price = money(yuan, i % 2 == 0 ? 0 : 50);
    item.cid = formatInteger(50010000 + draw_.between(0, 9999));
    const SimCategory& home = store_.categories[i % store_.categories.size()];
    item.categoryIds.push_back(home.id);
    if (i % 5 == 0 && i % 4 != 0) item.categoryIds.push_back(store_.categories[0].id);
    item.sellerCids = "," + joined(item.categoryIds, ",") + ",";
    const auto& place = draw_.pick(kPlaces);
    item.state = gbk(place[0]);
    item.city = gbk(place[1]);
    item.outerId = i % 5 == 2 ? "" : "HH" + formatInteger(draw_.between(1000, 9999));
    item.features = i % 4 == 0 ? "sizeChart:" + formatInteger(draw_.between(100, 999)) : "";
    item.itemSize = "bulk:" + money(0, draw_.between(1, 99));
    const int weightKilos = draw_.between(0, 5);
    item.itemWeight = money(weightKilos, draw_.between(0, 99));
    item.validThru = i % 2 == 0 ? "7" : "14";
    const int month = draw_.between(1, 9);
    const int day = draw_.between(1, 20);
    const int hour = draw_.between(0, 23);
    const int minute = draw_.between(0, 59);
    item.listTime = dateTime(month, day, hour, minute, 0);
    item.delistTime = dateTime(month, day + (i % 2 == 0 ? 7 : 14), hour, minute, 0);
    item.modified = dateTime(month + 1, day, (hour + 5) % 24, minute, 30);
    static constexpr std::array<const char*, 4> kPayers = {"seller", "buyer", "", "other"};
    item.freightPayer = kPayers[i % kPayers.size()];
    item.postFee = money(draw_.between(5, 12), 0);
    item.expressFee = money(draw_.between(10, 20), 0);
    item.emsFee = money(draw_.between(20, 30), 0);
    item.approveStatus = i % 5 == 4 ? "instock" : "onsale";
    item.hasWarranty = i % 2 == 0 ? "true" : "false";
    item.hasDiscount = i % 3 == 0 ? "true" : "false";
    item.hasInvoice = "false";
    item.hasShowcase = i % 6 == 0 ? "true" : "false";
    item.postageId = i % 3 == 1 ? formatInteger(draw_.between(100000, 999999)) : "0";
    addSkus(i, item, yuan);
    addItemImages(i, item);
    item.desc = makeDescription(i, item.id);
    item.sellPoint = makeSellPoint(i);
    return item;
  }

  // Selling points, for some items only, with the characters a tabbed
  // package has to keep inside quotes. Drawn from nothing, so the rest of
  // the store stays as it was before items had them.
  static std::string makeSellPoint(int i) {
    if (i % 4 == 3) return {};
    static constexpr std::array<const char*, 3> kSellPoints = {
        "两件包邮 当天发货", "\"爆款\"\t限时特惠", "买一送一 & 七天无理由"};
    return gbk(kSellPoints[i % kSellPoints.size()]);
  }

  // Titles carry the characters the title cleaning removes: "&", "*", "|",
  // ".", "?", and now and then an entity written literally or an apostrophe.
  std::string makeTitle(int i) {
    std::string words = draw_.pick(kAdjectives);
    words += draw_.pick(kNouns);
    words += formatInteger(i + 1) + "号";
    static constexpr std::array<const char*, 6> kDecorations = {
        "【包邮】H&M同款 %s",  "%s*2件套 买一送一", "春夏款|%s 热卖",
        "%s V1.0版 升级.加强", "%s 真的好用吗?",    "%s 男女通用 &amp; 情侣款'经典'"};
    char text[256];
    std::snprintf(text, sizeof text, kDecorations[i % kDecorations.size()], words.c_str());
    return gbk(text);
  }

  void addSkus(int i, SimItem& item, int yuan) {
    if (i % 3 == 0) {
      item.num = formatInteger(draw_.between(1, 200));
      item.props = "20000:" + formatInteger(draw_.between(10000, 99999));
      if (i % 8 == 3) item.props.clear();
      return;
    }
    const int count = draw_.between(2, 4);
    const PropertyValue& size = draw_.pick(kSizes);
    std::vector<std::string> props = {"20000:" + formatInteger(draw_.between(10000, 99999))};
    std::vector<std::string> aliases;
    int total = 0;
    for (int j = 0; j < count; ++j) {
      const PropertyValue& colour = kColours[(i + j) % kColours.size()];
      const std::string colourProperty = std::string(kColourPid) + ":" + colour.valueId;
      SimSku sku;
      sku.price = money(yuan + j * 5, i % 2 == 0 ? 0 : 50);
      const int quantity = draw_.between(0, 50);
      total += quantity;
      sku.quantity = formatInteger(quantity);
      sku.outerId =
          (i + j) % 4 == 0 ? "" : item.id.substr(item.id.size() - 4) + "-" + formatInteger(j + 1);
      sku.properties = colourProperty + ";" + kSizePid + ":" + size.valueId;
      item.skus.push_back(sku);
      props.push_back(colourProperty);
      if (i % 2 == 1) {
        aliases.push_back(colourProperty + ":" + gbk("经典") + gbk(colour.name));
        item.propImages.push_back(
            {colourProperty,
             addPicture(pathFor(item.id, "p" + formatInteger(j), "jpg"), PictureKind::jpeg)});
      }
    }
    props.push_back(std::string(kSizePid) + ":" + size.valueId);
    item.num = formatInteger(total);
    item.props = joined(props, ";");
    item.propertyAlias = joined(aliases, ";");
    item.inputPids = i % 3 == 1 ? "20000" : "";
    item.inputStr = i % 3 == 1 ? gbk("自由品牌") : "";
  }

  // Item i is one whose main pictures all fail when the share's count of
  // such items goes up at i.
  bool allPicturesFail(int i) const {
    return static_cast<long>((i + 1) * shape_.pictureErrorShare) >
           static_cast<long>(i * shape_.pictureErrorShare);
  }

  void addItemImages(int i, SimItem& item) {
    if (i % 7 == 6) return;  // no main pictures at all
    const int count = draw_.between(1, 5);
    static constexpr std::array<PictureKind, 3> kKinds = {PictureKind::jpeg, PictureKind::png,
                                                          PictureKind::gif};
    static constexpr std::array<const char*, 3> kExtensions = {"jpg", "png", "gif"};
    for (int k = 0; k < count; ++k) {
      PictureKind kind = kKinds[(i + k) % kKinds.size()];
      if (i % 7 == 1 && k == 0) kind = PictureKind::webp;
      if (i % 7 == 2 && k == 0) kind = PictureKind::jpegAsHtml;
      if (i % 7 == 3 && k == 0) kind = PictureKind::empty;
      if (i % 7 == 5 && k == 0) kind = PictureKind::htmlError;
      if (allPicturesFail(i)) kind = PictureKind::htmlError;
      item.itemImages.push_back(addPicture(
          pathFor(item.id, "m" + formatInteger(k), kExtensions[(i + k) % kExtensions.size()]),
          kind));
    }
    // An item whose only main picture fails is not collected; these items
    // stand for pictures that fail beside good ones.
    if ((i % 7 == 3 || i % 7 == 5) && count == 1 && !allPicturesFail(i)) {
      item.itemImages.push_back(addPicture(pathFor(item.id, "m1", "jpg"), PictureKind::jpeg));
    }
  }

  // Descriptions hold what the description cleaning and the picture pass
  // look for: quotes, commas, &nbsp; and friends, CR LF, image tags in both
  // cases, background attributes, a picture used twice, pictures that are
  // empty, missing, off the picture space, or under a Chinese address.
  std::string makeDescription(int i, const std::string& id) {
    std::vector<std::string> lines;
    std::string opening = "<p>";
    opening += draw_.pick(kAdjectives);
    opening += draw_.pick(kNouns);
    lines.push_back(gbk(opening + "&nbsp;&nbsp;\"正品保证\",假一赔十,尺码偏小,建议拍大一码。</p>"));
    lines.push_back(gbk("<p>&ldquo;七天无理由退换&rdquo;&hellip; 数量有限, \"先到先得\"</p>"));
    if (i % 8 == 7) return joined(lines, "\r\n");  // a description without pictures

    const std::string first = addPicture(pathFor(id, "d0", "jpg"), PictureKind::jpeg);
    lines.push_back("<P align=center><IMG src=\"" + first + "\" border=0></P>");
    lines.push_back("<img src=\"" + addPicture(pathFor(id, "d1", "png"), PictureKind::png) +
                    "\" style=\"max-width:750px\">");
    if (i % 2 == 0) {
      lines.push_back("<table background=\"" +
                      addPicture(pathFor(id, "d2", "gif"), PictureKind::gif) +
                      gbk("\" width=\"750\"><tr><td>店铺公告</td></tr></table>"));
    }
    if (i % 4 == 1) {
      lines.push_back("<img src=\"" +
                      addPicture("/img/upload/other/" + id + "_d3.jpg", PictureKind::jpeg) + "\">");
    }
    if (i % 4 == 2) {
      lines.push_back("<img src=\"" +
                      addPicture(gbk("/img/imgextra/taobao/详情图/") + id + gbk("_说明.jpg"),
                                 PictureKind::jpeg) +
                      "\">");
    }
    if (i % 5 == 3) {
      lines.push_back("<img src=\"" + addPicture(pathFor(id, "d4", "jpg"), PictureKind::empty) +
                      "\">");
    }
    if (i % 6 == 5) {
      lines.push_back("<IMG src=\"" + addPicture(pathFor(id, "d5", "jpg"), PictureKind::htmlError) +
                      "\">");
    }
    if (i % 5 == 0) {
      lines.push_back("<img src=\"" + addPicture(pathFor(id, "d6", "jpg"), PictureKind::jpeg) +
                      "?w=750&amp;h=420\">");
    }
    if (i % 3 == 1) lines.push_back("<IMG src=\"" + first + "\">");  // the same picture again
    return joined(lines, "\r\n");
  }

  std::string pathFor(const std::string& id, const std::string& name, const char* extension) {
    return "/img/imgextra/i" + formatInteger(draw_.between(1, 4)) + "/taobao/" + id + "_" + name +
           "." + extension;
  }

  // Registers the picture and answers its full address.
  std::string addPicture(const std::string& path, PictureKind kind) {
    store_.pictures[path] = SimPicture{kind, pictureBytes(kind, path)};
    return shape_.baseUrl + path;
  }

  const CatalogueShape& shape_;
  Draw draw_;
  Catalogue store_;
};

}  // namespace

const SimItem* Catalogue::findItem(std::string_view id) const {
  const auto found = itemsById_.find(id);
  return found == itemsById_.end() ? nullptr : found->second;
}

const SimAppKey* Catalogue::findKey(std::string_view appKey) const {
  const auto found = std::find_if(keys.begin(), keys.end(),
                                  [&](const SimAppKey& key) { return key.appKey == appKey; });
  return found == keys.end() ? nullptr : &*found;
}

const SimPicture* Catalogue::findPicture(std::string_view decodedPath) const {
  const auto found = pictures.find(decodedPath);
  return found == pictures.end() ? nullptr : &found->second;
}

const std::vector<const SimItem*>& Catalogue::itemsInCategory(std::string_view categoryId) const {
  static const std::vector<const SimItem*> kNone;
  const auto found = itemsByCategory_.find(categoryId);
  return found == itemsByCategory_.end() ? kNone : found->second;
}

void Catalogue::index() {
  itemsById_.clear();
  itemsByCategory_.clear();
  std::vector<const SimItem*>& wholeStore = itemsByCategory_[""];
  for (const SimItem& item : items) {
    itemsById_.emplace(item.id, &item);
    wholeStore.push_back(&item);
    for (const std::string& categoryId : item.categoryIds) {
      itemsByCategory_[categoryId].push_back(&item);
    }
  }
}

Catalogue generateCatalogue(const CatalogueShape& shape) { return StoreBuilder(shape).build(); }

}  // namespace shopmover::sim
