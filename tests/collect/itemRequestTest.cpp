/*
 * Checks that the gateway request URL builder sorts its parameters by name bytes and signs them
 * with an uppercase hex MD5 of the secret, the raw name-value pairs and the secret again. The same
 * values then go into the URL percent-encoded, with the signature last. The tests also cover the
 * field list for each package format, the empty result without a key or secret, the defaults and
 * dropped entries of the general signer, and a timestamp that reads as UTC+8 whatever TZ is set.
 * `utc` pins exact instants, and `upperMd5` gives a digest made apart from the code under test.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "collect/item/itemRequest.h"
#include "tests/support/scopedEnvironment.h"

namespace shopmover {
namespace {

using namespace std::chrono;

// The list is compared byte for byte, in the signature base and in the URL alike, so every name,
// its repeats and the trailing blank must stay as they are; that blank is what ends the expected
// URL as %20.
constexpr std::string_view kFieldsList =
    "prop_img.url,prop_img.properties,item_img.url,desc,title,cid,price,num,post_fee,input_str,"
    "input_pids,seller_cids,props,input_pids,input_str,property_alias,sku,outer_id,approve_status,"
    "has_discount,has_invoice,has_warranty,has_showcase,valid_thru,list_time,modified,delist_time,"
    "postage_id,location,freight_payer,post_fee,express_fee,ems_fee,has_warranty,item_weight,"
    "item_size,features ";

// sys_days counts days from the epoch in UTC, so the instant does not depend on TZ: 2013-10-30
// plus 4 hours is 04:00:00 UTC.
system_clock::time_point utc(year_month_day day, int hour, int minute, int second) {
  return sys_days{day} + hours{hour} + minutes{minute} + seconds{second};
}

// An MD5 of our own, so the signature is checked against a digest computed
// apart from the code under test.
std::string upperMd5(std::string_view bytes) {
  // EVP_MAX_MD_SIZE holds any digest; for MD5, EVP_Digest sets `length` to 16, so `hex` ends with
  // 32 characters.
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    char pair[3];
    // Each byte becomes two uppercase hex digits, and the third char of `pair` holds snprintf's
    // terminator.
    std::snprintf(pair, sizeof pair, "%02X", digest[i]);
    hex += pair;
  }
  return hex;
}

// The signature is taken over the raw values, while the URL carries each value encoded, so the two
// must be built from the same sorted list.
TEST(ItemRequest, SignsTheSortedRawValuesAndSendsThemEncoded) {
  // 04:00 UTC plus the eight hours of UTC+8 gives the "2013-10-30 12:00:00" that appears in the
  // base.
  const auto now = utc(2013y / 10 / 30, 4, 0, 0);  // 12:00:00 in Beijing
  const std::string url =
      itemRequestUrl("gw.example:8080", "520000000001", "12345678", "s3cr3t", now);

  // Names follow byte order (app_key, fields, format, method, num_iid, sign_method, timestamp, v),
  // and `sign` itself takes no part in the base.
  const std::string base = std::string("s3cr3t") + "app_key12345678" + "fields" +
                           std::string(kFieldsList) + "formatxml" + "methodtaobao.item.get" +
                           "num_iid520000000001" + "sign_methodmd5" +
                           "timestamp2013-10-30 12:00:00" + "v2.0" + "s3cr3t";
  // Commas become %2C, the blank %20 and the colons %3A, and `sign` comes after every sorted
  // parameter.
  const std::string expected =
      "http://gw.example:8080/router/rest?app_key=12345678&fields="
      "prop_img.url%2Cprop_img.properties%2Citem_img.url%2Cdesc%2Ctitle%2Ccid%2Cprice%2Cnum%2C"
      "post_fee%2Cinput_str%2Cinput_pids%2Cseller_cids%2Cprops%2Cinput_pids%2Cinput_str%2C"
      "property_alias%2Csku%2Couter_id%2Capprove_status%2Chas_discount%2Chas_invoice%2C"
      "has_warranty%2Chas_showcase%2Cvalid_thru%2Clist_time%2Cmodified%2Cdelist_time%2C"
      "postage_id%2Clocation%2Cfreight_payer%2Cpost_fee%2Cexpress_fee%2Cems_fee%2Chas_warranty%2C"
      "item_weight%2Citem_size%2Cfeatures%20"
      "&format=xml&method=taobao.item.get&num_iid=520000000001&sign_method=md5"
      "&timestamp=2013-10-30%2012%3A00%3A00&v=2.0&sign=" +
      upperMd5(base);
  EXPECT_EQ(url, expected);
  // The secret only feeds the digest and never appears in the URL.
  EXPECT_EQ(url.find("s3cr3t"), std::string::npos);
}

// The raw id "1&method=x" is signed as it is, but in the URL its & and = become %26 and %3D, so
// the gateway still sees one num_iid and one method.
TEST(ItemRequest, AnIdHoldingQueryCharactersCannotAddAParameter) {
  const auto now = utc(2020y / 1 / 1, 0, 0, 0);
  const std::string url = itemRequestUrl("gw", "1&method=x", "key", "secret", now);
  // The trailing & in the search shows that the encoded value ends where num_iid ends.
  EXPECT_NE(url.find("&num_iid=1%26method%3Dx&"), std::string::npos) << url;
  const std::string base = std::string("secret") + "app_keykey" + "fields" +
                           std::string(kFieldsList) + "formatxml" + "methodtaobao.item.get" +
                           "num_iid1&method=x" + "sign_methodmd5" + "timestamp2020-01-01 08:00:00" +
                           "v2.0" + "secret";
  // Midnight UTC on 2020-01-01 is signed as 08:00:00.
  EXPECT_TRUE(url.ends_with("&sign=" + upperMd5(base))) << url;
}

// Layouts 4 and 5 share the base list, and layout 67 puts "sell_point," in front of it.
TEST(ItemRequest, Layout67AlsoAsksForTheSellingPoint) {
  EXPECT_EQ(itemFieldsFor(PackageFormat::assistant4), kFieldsList);
  EXPECT_EQ(itemFieldsFor(PackageFormat::assistant5), kFieldsList);
  const std::string fields67 = itemFieldsFor(PackageFormat::assistant67);
  EXPECT_EQ(fields67, "sell_point," + std::string(kFieldsList));

  const auto now = utc(2020y / 1 / 1, 0, 0, 0);
  // A field list passed in takes the place of the default and is signed and encoded like any other
  // value.
  const std::string url = itemRequestUrl("gw", "7", "key", "secret", now, fields67);
  EXPECT_NE(url.find("&fields=sell_point%2Cprop_img.url%2C"), std::string::npos) << url;
  const std::string base = std::string("secret") + "app_keykey" + "fields" + fields67 +
                           "formatxml" + "methodtaobao.item.get" + "num_iid7" + "sign_methodmd5" +
                           "timestamp2020-01-01 08:00:00" + "v2.0" + "secret";
  EXPECT_TRUE(url.ends_with("&sign=" + upperMd5(base))) << url;
}

// Without a key or a secret no signature can be made, and the test expects an empty string instead
// of a URL.
TEST(ItemRequest, CannotBeBuiltWithoutKeyOrSecret) {
  EXPECT_EQ(itemRequestUrl("gw", "1", "", "secret"), "");
  EXPECT_EQ(itemRequestUrl("gw", "1", "key", ""), "");
}

// Given the three empty arguments, no session parameter appears and format and sign_method come
// out as xml and md5; the entries with an empty value or an empty name are left out, so app_key is
// followed directly by format.
TEST(ItemRequest, DefaultsFormatAndSignMethodAndDropsEmptyEntries) {
  const auto now = utc(2020y / 1 / 1, 0, 0, 0);
  const std::string url = signedGatewayUrl("gw", "k", "s", "", "", "", "taobao.time.get",
                                           {{"empty", ""}, {"", "nameless"}}, now);
  EXPECT_TRUE(url.starts_with(
      "http://gw/router/rest?app_key=k&format=xml&method=taobao.time.get&sign_method=md5"
      "&timestamp=2020-01-01%2008%3A00%3A00&v=2.0&sign="))
      << url;
  EXPECT_EQ(url.find("session"), std::string::npos);
  EXPECT_EQ(url.find("empty"), std::string::npos);
}

// Names are ordered by raw bytes, so "Zupper" (Z is 0x5A) comes before "app_key" (a is 0x61), as
// in the signature base.
TEST(ItemRequest, SortsParametersByNameBytes) {
  std::vector<RequestParameter> parameters{
      {"v", ""},      {"timestamp", ""}, {"sign_method", ""}, {"session", ""}, {"num_iid", ""},
      {"method", ""}, {"format", ""},    {"fields", ""},      {"app_key", ""}, {"Zupper", ""}};
  sortParameters(parameters);
  std::vector<std::string> names;
  for (const auto& parameter : parameters) names.push_back(parameter.name);
  EXPECT_EQ(names,
            (std::vector<std::string>{"Zupper", "app_key", "fields", "format", "method", "num_iid",
                                      "session", "sign_method", "timestamp", "v"}));
}

TEST(GatewayTimestamp, IsBeijingTimeWithPaddedFieldsWhateverTheLocalZone) {
  // A US zone makes any use of local time show up, because its offset differs from UTC+8 by at
  // least twelve hours.
  const ScopedEnvironment zone("TZ", "EST5EDT");
  struct Case {
    system_clock::time_point time;
    std::string_view text;
  } const cases[] = {
      {utc(2024y / 1 / 3, 0, 5, 9), "2024-01-03 08:05:09"},
      {utc(2023y / 12 / 31, 16, 0, 0), "2024-01-01 00:00:00"},
      {utc(2013y / 10 / 30, 15, 59, 59), "2013-10-30 23:59:59"},
  };
  // Each case adds eight hours to UTC: 16:00 on 2023-12-31 rolls over into the new year, and
  // 15:59:59 stays on the same day.
  for (const Case& c : cases) EXPECT_EQ(gatewayTimestamp(c.time), c.text);
}

}  // namespace
}  // namespace shopmover
