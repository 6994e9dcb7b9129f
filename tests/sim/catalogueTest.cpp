#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <vector>

#include "sim/SimCatalogue.h"
#include "text/gbkText.h"

namespace shopmover::sim {
namespace {

Catalogue store(uint32_t seed, int items = 40) {
  return generateCatalogue({seed, items, 3, 1, "http://127.0.0.1:8080"});
}

bool sameItem(const SimItem& a, const SimItem& b) {
  return a.id == b.id && a.title == b.title && a.price == b.price && a.desc == b.desc &&
         a.props == b.props && a.itemImages == b.itemImages && a.skus.size() == b.skus.size() &&
         a.listTime == b.listTime;
}

TEST(SimCatalogue, SameSeedGivesTheSameStoreAndAnotherSeedAnotherStore) {
  const Catalogue first = store(7);
  const Catalogue again = store(7);
  const Catalogue other = store(8);
  ASSERT_EQ(first.items.size(), 40u);
  ASSERT_EQ(first.items.size(), again.items.size());
  for (size_t i = 0; i < first.items.size(); ++i) {
    EXPECT_TRUE(sameItem(first.items[i], again.items[i])) << i;
  }
  ASSERT_EQ(first.pictures.size(), again.pictures.size());
  EXPECT_TRUE(std::equal(first.pictures.begin(), first.pictures.end(), again.pictures.begin(),
                         [](const auto& a, const auto& b) {
                           return a.first == b.first && a.second.bytes == b.second.bytes;
                         }));
  EXPECT_EQ(first.keys[0].appSecret, again.keys[0].appSecret);
  EXPECT_NE(first.items[0].id, other.items[0].id);
  EXPECT_NE(first.keys[0].appSecret, other.keys[0].appSecret);
}

TEST(SimCatalogue, FindsEveryItemByIdAndListsEachCategoryInStoreOrder) {
  const Catalogue catalogue = store(3, 500);
  for (const SimItem& item : catalogue.items) EXPECT_EQ(catalogue.findItem(item.id), &item);
  EXPECT_EQ(catalogue.findItem("1"), nullptr);
  EXPECT_EQ(catalogue.itemsInCategory("").size(), catalogue.items.size());
  EXPECT_TRUE(catalogue.itemsInCategory("no-such-category").empty());
  for (const SimCategory& category : catalogue.categories) {
    std::vector<const SimItem*> listed;
    for (const SimItem& item : catalogue.items) {
      if (std::ranges::find(item.categoryIds, category.id) != item.categoryIds.end()) {
        listed.push_back(&item);
      }
    }
    EXPECT_EQ(catalogue.itemsInCategory(category.id), listed) << category.id;
  }
}

TEST(SimCatalogue, KeysListAcceptedKeysFirstThenRefusedOnes) {
  const Catalogue catalogue = store(3);
  ASSERT_EQ(catalogue.keys.size(), 4u);
  EXPECT_TRUE(catalogue.keys[0].accepted);
  EXPECT_TRUE(catalogue.keys[2].accepted);
  EXPECT_FALSE(catalogue.keys[3].accepted);
  EXPECT_EQ(catalogue.keys[1].appSecret.size(), 32u);
}

// Every store of eight items must carry each case the collection rules act on.
TEST(SimCatalogue, SmallStoreCarriesEveryCaseTheCollectionRulesActOn) {
  for (uint32_t seed : {1u, 2u, 99u}) {
    const Catalogue catalogue = store(seed, 8);
    using Check = std::function<bool(const SimItem&)>;
    const auto titleHas = [](std::string_view piece) {
      return Check([piece](const SimItem& item) { return containsText(item.title, piece); });
    };
    const auto descHas = [](std::string piece) {
      return Check([piece](const SimItem& item) { return containsText(item.desc, piece); });
    };
    const std::vector<std::pair<std::string, Check>> cases = {
        {"title &", titleHas("&")},
        {"title &amp;", titleHas("&amp;")},
        {"title *", titleHas("*")},
        {"title |", titleHas("|")},
        {"title .", titleHas(".")},
        {"title ?", titleHas("?")},
        {"desc quote", descHas("\"")},
        {"desc comma", descHas(",")},
        {"desc &nbsp;", descHas("&nbsp;")},
        {"desc &ldquo;", descHas("&ldquo;")},
        {"desc CR LF", descHas("\r\n")},
        {"desc <IMG", descHas("<IMG ")},
        {"desc <img", descHas("<img ")},
        {"desc background", descHas("background=\"http://")},
        {"desc &amp; in an address", descHas("&amp;h=")},
        {"desc Chinese address", descHas(gbk("/详情图/"))},
        {"desc off the picture space", descHas("/img/upload/other/")},
        {"desc without pictures",
         [](const SimItem& item) { return !containsText(item.desc, "http://"); }},
        {"desc picture used twice",
         [](const SimItem& item) {
           const size_t first = findText(item.desc, "_d0.jpg");
           return first != npos && findText(item.desc, "_d0.jpg", first + 1) != npos;
         }},
        {"no SKUs", [](const SimItem& item) { return item.skus.empty(); }},
        {"SKUs", [](const SimItem& item) { return item.skus.size() >= 2; }},
        {"SKU with empty outer id",
         [](const SimItem& item) {
           return std::any_of(item.skus.begin(), item.skus.end(),
                              [](const SimSku& sku) { return sku.outerId.empty(); });
         }},
        {"no main pictures", [](const SimItem& item) { return item.itemImages.empty(); }},
        {"property pictures", [](const SimItem& item) { return !item.propImages.empty(); }},
        {"freight seller", [](const SimItem& item) { return item.freightPayer == "seller"; }},
        {"freight buyer", [](const SimItem& item) { return item.freightPayer == "buyer"; }},
        {"freight empty", [](const SimItem& item) { return item.freightPayer.empty(); }},
        {"freight other",
         [](const SimItem& item) {
           return item.freightPayer != "seller" && item.freightPayer != "buyer" &&
                  !item.freightPayer.empty();
         }},
        {"onsale", [](const SimItem& item) { return item.approveStatus == "onsale"; }},
        {"instock", [](const SimItem& item) { return item.approveStatus == "instock"; }},
        {"empty props", [](const SimItem& item) { return item.props.empty(); }},
    };
    for (const auto& [name, check] : cases) {
      EXPECT_TRUE(std::any_of(catalogue.items.begin(), catalogue.items.end(), check))
          << name << ", seed " << seed;
    }
    std::set<PictureKind> kinds;
    for (const auto& [path, picture] : catalogue.pictures) kinds.insert(picture.kind);
    EXPECT_EQ(kinds.size(), 7u) << "seed " << seed;
  }
}

}  // namespace
}  // namespace shopmover::sim
