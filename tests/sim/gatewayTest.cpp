#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

#include "platform/codePage.h"
#include "sim/SimServer.h"
#include "sim/gatewayXml.h"
#include "sim/heavyDescription.h"
#include "simClient.h"
#include "text/gbkText.h"

namespace shopmover::sim {
namespace {

using testing::clientFor;
using testing::percentEncoded;

const char kFields[] =
    "prop_img.url,prop_img.properties,item_img.url,desc,title,cid,price,num,post_fee,input_str,"
    "input_pids,seller_cids,props,input_pids,input_str,property_alias,sku,outer_id,"
    "approve_status,has_discount,has_invoice,has_warranty,has_showcase,valid_thru,list_time,"
    "modified,delist_time,postage_id,location,freight_payer,post_fee,express_fee,ems_fee,"
    "has_warranty,item_weight,item_size,features ";

std::string md5UpperHex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
  std::string hex;
  char pair[3];
  for (unsigned int i = 0; i < length; ++i) {
    std::snprintf(pair, sizeof pair, "%02X", digest[i]);
    hex += pair;
  }
  return hex;
}

// The request a client sends: parameters sorted by name, the signature over
// secret + name value … + secret, every value percent-encoded on the wire.
std::string itemRequestTarget(const std::string& itemId, const std::string& appKey,
                              const std::string& secret, bool lowerCaseSignature = false) {
  const std::map<std::string, std::string> params = {{"app_key", appKey},
                                                     {"fields", kFields},
                                                     {"format", "xml"},
                                                     {"method", "taobao.item.get"},
                                                     {"num_iid", itemId},
                                                     {"sign_method", "md5"},
                                                     {"timestamp", "2024-01-03 08:05:09"},
                                                     {"v", "2.0"}};
  std::string base = secret;
  std::string query;
  for (const auto& [name, value] : params) {
    base += name + value;
    query += name + "=" + percentEncoded(value) + "&";
  }
  base += secret;
  std::string signature = md5UpperHex(base);
  if (lowerCaseSignature) signature = toLowerAscii(signature);
  return "/router/rest?" + query + "sign=" + signature;
}

std::string fetch(const SimServer& server, const std::string& target) {
  auto client = clientFor(server);
  const auto result = client.Get(target);
  return result ? result->body : std::string("(no reply)");
}

std::string elementText(const std::string& xml, const std::string& name) {
  return fieldBetween(xml, "<" + name + ">", "</" + name + ">");
}

TEST(SimGateway, AnswersASignedItemRequestWithTheItemInUtf8Xml) {
  SimServer server;
  const SimItem& item = server.catalogue().items[1];
  const SimAppKey& key = server.catalogue().keys[0];
  const std::string reply = fetch(server, itemRequestTarget(item.id, key.appKey, key.appSecret));

  EXPECT_TRUE(
      startsWithText(reply, "<?xml version=\"1.0\" encoding=\"utf-8\" ?><item_get_response>"))
      << reply.substr(0, 200);
  EXPECT_TRUE(reply.ends_with("</item_get_response><!--top173158.cm3-->"));
  const std::string title = utf8ToGbk(elementText(reply, "title"));
  EXPECT_EQ(title, replaceAll(replaceAll(item.title, "&", "&amp;"), "'", "&apos;"));
  EXPECT_EQ(elementText(reply, "price"), item.price);
  EXPECT_EQ(utf8ToGbk(elementText(reply, "city")), item.city);
  EXPECT_EQ(elementText(reply, "freight_payer"), item.freightPayer);
  EXPECT_EQ(splitText(fieldBetween(reply, "<skus", "</skus>"), "<sku>").size(),
            item.skus.size() + 1);
  const std::string desc = utf8ToGbk(elementText(reply, "desc"));
  EXPECT_TRUE(containsText(desc, "&lt;IMG src=&quot;http://" + server.storeHost() + "/img/"));
  EXPECT_TRUE(containsText(desc, "&amp;nbsp;"));
  EXPECT_FALSE(containsText(desc, "<"));
  EXPECT_FALSE(containsText(desc, ">"));
}

TEST(SimGateway, AnswersTheSellingPointOnlyWhenAskedForIt) {
  const Catalogue catalogue = generateCatalogue(CatalogueShape{});
  const SimItem& item = catalogue.items[1];
  ASSERT_EQ(item.sellPoint, gbk("\"爆款\"\t限时特惠"));
  const std::string asked = itemGetResponse(item, requestedFields("title, sell_point"));
  EXPECT_EQ(utf8ToGbk(elementText(asked, "sell_point")), gbk("&quot;爆款&quot;\t限时特惠"));
  EXPECT_FALSE(containsText(itemGetResponse(item, requestedFields(kFields)), "sell_point"));
}

TEST(SimGateway, AnswersHeavyDescriptionsMadeForTheItemAskedFor) {
  SimOptions options;
  options.itemCount = 3000;
  options.descriptionKb = 30;
  SimServer server(options);
  const SimAppKey& key = server.catalogue().keys[0];
  for (const SimItem* item :
       {&server.catalogue().items.front(), &server.catalogue().items.back()}) {
    const std::string reply = fetch(server, itemRequestTarget(item->id, key.appKey, key.appSecret));
    EXPECT_EQ(utf8ToGbk(elementText(reply, "desc")),
              escapeMarkup(heavyDescription(*item, 30, server.baseUrl())))
        << item->id;
  }
}

TEST(SimGateway, RefusesBadSignaturesUnknownKeysExhaustedKeysAndMissingItems) {
  SimOptions options;
  options.refusedKeyCount = 1;
  options.keyQuota = 2;
  SimServer server(options);
  const SimItem& item = server.catalogue().items[0];
  const SimAppKey& good = server.catalogue().keys[0];
  const SimAppKey& refused = server.catalogue().keys[3];
  ASSERT_FALSE(refused.accepted);

  struct Case {
    const char* name;
    std::string target;
    std::string code;
  };
  const std::vector<Case> cases = {
      {"lower-case signature", itemRequestTarget(item.id, good.appKey, good.appSecret, true), "25"},
      {"wrong secret", itemRequestTarget(item.id, good.appKey, good.appSecret + "x"), "25"},
      {"unknown key", itemRequestTarget(item.id, "12345678", good.appSecret), "29"},
      {"refused key", itemRequestTarget(item.id, refused.appKey, refused.appSecret), "29"},
      // The two calls above with the good key used its quota of two.
      {"quota used up", itemRequestTarget(item.id, good.appKey, good.appSecret), "7"},
      {"missing item",
       itemRequestTarget("999", server.catalogue().keys[1].appKey,
                         server.catalogue().keys[1].appSecret),
       "15"},
  };
  for (const Case& c : cases) {
    const std::string reply = fetch(server, c.target);
    EXPECT_TRUE(containsText(reply, "<error_response><code>" + c.code + "</code><msg>"))
        << c.name << reply;
    EXPECT_FALSE(elementText(reply, "msg").empty()) << c.name;
    EXPECT_FALSE(elementText(reply, "sub_code").empty()) << c.name;
  }
  EXPECT_EQ(elementText(fetch(server, cases[4].target), "msg"), "App Call Limited");
}

TEST(SimGateway, CallLimitBansAKeyForTheRestOfItsSecond) {
  // A second that outlasts the test, however slowly its calls go; the test
  // ends it itself.
  SimServer server({.itemCount = 4, .keyCount = 2, .callLimit = 2, .gatewaySecondMs = 3'600'000});
  const SimItem& item = server.catalogue().items[0];
  const SimAppKey& first = server.catalogue().keys[0];
  const SimAppKey& second = server.catalogue().keys[1];
  const std::string target = itemRequestTarget(item.id, first.appKey, first.appSecret);
  // The replies are UTF-8: read in the program's own text, as the client does.
  const auto titleOf = [](const std::string& reply) {
    return elementText(utf8ToGbk(reply), "title");
  };
  EXPECT_FALSE(titleOf(fetch(server, target)).empty());
  EXPECT_FALSE(titleOf(fetch(server, target)).empty());
  for (int call = 0; call < 2; ++call) {
    const std::string limited = fetch(server, target);
    EXPECT_EQ(elementText(limited, "code"), "7");
    EXPECT_EQ(elementText(limited, "msg"), "App Call Limited");
    EXPECT_EQ(elementText(limited, "sub_code"), "accesscontrol.limited-by-app-api-access-count");
    EXPECT_EQ(elementText(limited, "sub_msg"), "This ban will last for 1 more seconds");
  }
  // One ban however many calls met it; the other key has a limit of its own.
  EXPECT_EQ(server.callLimitBans(), 1);
  EXPECT_FALSE(
      titleOf(fetch(server, itemRequestTarget(item.id, second.appKey, second.appSecret))).empty());
  server.endGatewaySecond();
  EXPECT_FALSE(titleOf(fetch(server, target)).empty());
  EXPECT_EQ(server.gatewayCallsFor(item.id), 6);
  EXPECT_EQ(server.gatewayCallsFor(server.catalogue().items[1].id), 0);
}

TEST(SimGateway, AnswersAShareOfItemsAsGoneRefusedKeysByTheirCodeAndTroubleByShare) {
  SimServer gone({.itemCount = 8, .goneShare = 0.25});
  const SimAppKey& key = gone.catalogue().keys[0];
  std::vector<size_t> goneItems;
  for (size_t k = 0; k < gone.catalogue().items.size(); ++k) {
    const SimItem& item = gone.catalogue().items[k];
    const std::string reply = fetch(gone, itemRequestTarget(item.id, key.appKey, key.appSecret));
    EXPECT_EQ(gone.answersGone(item.id), elementText(reply, "code") == "15") << k;
    if (!gone.answersGone(item.id)) continue;
    goneItems.push_back(k);
    EXPECT_EQ(elementText(reply, "sub_code"), "isv.item-get-service-error:ITEM_NOT_FOUND");
  }
  EXPECT_EQ(goneItems, (std::vector<size_t>{3, 7}));  // spread over the store

  struct Case {
    KeyRefusal refusal;
    std::string code;
    std::string subCode;
  };
  for (const Case& c :
       {Case{KeyRefusal::unknownKey, "29", "isv.appkey-not-exists"},
        Case{KeyRefusal::apiPackageLimit, "11", "isv.permission-api-package-limit"},
        Case{KeyRefusal::unclassified, "12", "isv.permission-ip-whitelist-limit"}}) {
    SimServer server(
        {.itemCount = 2, .keyCount = 0, .refusedKeyCount = 1, .refusedKeyAnswer = c.refusal});
    const SimAppKey& refused = server.catalogue().keys[0];
    const std::string reply = fetch(server, itemRequestTarget(server.catalogue().items[0].id,
                                                              refused.appKey, refused.appSecret));
    EXPECT_EQ(elementText(reply, "code"), c.code);
    EXPECT_EQ(elementText(reply, "sub_code"), c.subCode);
  }

  SimServer troubled({.itemCount = 2, .troubleShare = 1.0});
  const SimAppKey& troubledKey = troubled.catalogue().keys[0];
  const std::string reply =
      fetch(troubled, itemRequestTarget(troubled.catalogue().items[0].id, troubledKey.appKey,
                                        troubledKey.appSecret));
  EXPECT_EQ(elementText(reply, "code"), "520");
  EXPECT_EQ(elementText(reply, "sub_code"), "isp.top-remote-connection-timeout");
}

}  // namespace
}  // namespace shopmover::sim
