#pragma once
// The simulated store: items, store categories, application keys and the
// picture files, all generated from a seed. The same seed, item count and
// base address give the same store, byte for byte.
// A Catalogue is built once, then read from any thread. Its lookups go
// through indexes made with it, so an answer about the last of 100,000 items
// costs what one about the first does. Pointers and references returned by
// the find functions live as long as the Catalogue (a move keeps them).

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sim/PictureKind.h"

namespace shopmover::sim {

struct SimSku {
  std::string price;       // "128.00"
  std::string quantity;    // "12"
  std::string outerId;     // the seller's SKU code; empty for some SKUs
  std::string properties;  // "1627207:28320;20509:28314"
};

struct SimPropImage {
  std::string properties;  // "1627207:28320"
  std::string url;         // full picture address
};

// One item as the gateway knows it. Texts are GBK and unescaped: the gateway
// escapes them when it writes the reply.
struct SimItem {
  std::string id;  // numeric item id
  std::string title;
  std::string price;
  std::string cid;
  std::string sellerCids;  // ",721035001,721035002,"
  std::string state;
  std::string city;
  std::string num;
  std::string props;
  std::string propertyAlias;
  std::string inputPids;
  std::string inputStr;
  std::string outerId;
  std::string features;
  std::string itemSize;
  std::string itemWeight;
  std::string validThru;
  std::string listTime;
  std::string modified;
  std::string freightPayer;  // "seller", "buyer", "" or another word
  std::string postFee;
  std::string expressFee;
  std::string emsFee;
  std::string approveStatus;  // "onsale" or "instock"
  std::string hasWarranty;    // "true" or "false"
  std::string hasDiscount;
  std::string hasInvoice;
  std::string hasShowcase;
  std::string delistTime;
  std::string postageId;
  std::vector<SimSku> skus;
  std::vector<std::string> itemImages;  // full picture addresses
  std::vector<SimPropImage> propImages;
  std::string desc;                      // description HTML as the seller wrote it
  std::string sellPoint;                 // the selling point; empty for some items
  std::vector<std::string> categoryIds;  // the store categories listing it
};

struct SimCategory {
  std::string id;  // store category id, used as scid, catId and category-N
  std::string name;
};

struct SimAppKey {
  std::string appKey;
  std::string appSecret;
  bool accepted = true;  // false: listed in /app3.xml but unknown to the gateway
};

struct SimPicture {
  PictureKind kind = PictureKind::jpeg;
  std::string bytes;  // the body served for it (an HTML page for htmlError)
};

struct Catalogue {
  Catalogue() = default;
  // Moved, never copied: the indexes point into the items.
  Catalogue(Catalogue&&) = default;
  Catalogue& operator=(Catalogue&&) = default;
  Catalogue(const Catalogue&) = delete;
  Catalogue& operator=(const Catalogue&) = delete;

  std::vector<SimItem> items;
  std::vector<SimCategory> categories;
  std::vector<SimAppKey> keys;  // in /app3.xml order: accepted keys first, then refused ones
  // Keyed by the decoded path of the address ("/img/…", GBK bytes, no query).
  std::map<std::string, SimPicture, std::less<>> pictures;

  const SimItem* findItem(std::string_view id) const;
  const SimAppKey* findKey(std::string_view appKey) const;
  const SimPicture* findPicture(std::string_view decodedPath) const;
  // Items listed by a store category in store order, or every item for an
  // empty id; none for a category the store does not have.
  const std::vector<const SimItem*>& itemsInCategory(std::string_view categoryId) const;

  // Fills the indexes from the items; once, after the last item was added.
  void index();

 private:
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  std::unordered_map<std::string, const SimItem*, TextHash, std::equal_to<>> itemsById_;
  // Keyed by category id, "" for the whole store.
  std::map<std::string, std::vector<const SimItem*>, std::less<>> itemsByCategory_;
};

struct CatalogueShape {
  uint32_t seed = 1;
  int itemCount = 40;
  int keyCount = 3;
  int refusedKeyCount = 0;
  std::string baseUrl;  // "http://127.0.0.1:PORT": picture addresses point here
  // Share of the items, spread evenly, whose main pictures are all error pages.
  double pictureErrorShare = 0;
};

// Every store of 8 items or more carries each case the collection rules know:
// SKUs and none, empty SKU codes, items without pictures, every freight payer
// and both sale states, titles and descriptions full of characters to clean.
Catalogue generateCatalogue(const CatalogueShape& shape);

}  // namespace shopmover::sim
