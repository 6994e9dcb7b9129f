/*
 * Builds signed gateway addresses. signedGatewayUrl adds the system parameters to the caller's,
 * sorts them by name, drops empty entries, and signs secret + name/value pairs + secret with
 * upper-case MD5, appended as "sign". itemRequestUrl supplies the item method with its fields and
 * num_iid. gatewayTimestamp shifts the clock to UTC+8 before formatting it.
 */
#include "collect/item/itemRequest.h"

#include <algorithm>
#include <cstdio>

#include "collect/item/md5.h"
#include "net/ServiceConfig.h"
#include "text/gbkText.h"
#include "text/hexText.h"

namespace shopmover {

const std::string_view kItemFields =
    "prop_img.url,prop_img.properties,item_img.url,desc,title,cid,price,num,post_fee,input_str,"
    "input_pids,seller_cids,props,input_pids,input_str,property_alias,sku,outer_id,approve_status,"
    "has_discount,has_invoice,has_warranty,has_showcase,valid_thru,list_time,modified,delist_time,"
    "postage_id,location,freight_payer,post_fee,express_fee,ems_fee,has_warranty,item_weight,"
    "item_size,features ";

namespace {

constexpr std::chrono::hours kBeijingOffset{8};

}  // namespace

void sortParameters(std::vector<RequestParameter>& parameters) {
  // Being stable, a name given twice keeps its values in the order they were pushed. string_view
  // compares chars as unsigned bytes, so GBK names would sort after ASCII ones.
  std::stable_sort(parameters.begin(), parameters.end(),
                   [](const RequestParameter& a, const RequestParameter& b) {
                     return std::string_view(a.name) < std::string_view(b.name);
                   });
}

std::string gatewayTimestamp(std::chrono::system_clock::time_point now) {
  using namespace std::chrono;
  // Adding the 8 hours before splitting into day and time of day makes 23:30 UTC read as 07:30 on
  // the following day.
  const auto beijing = floor<seconds>(now + kBeijingOffset);
  const auto day = floor<days>(beijing);
  const year_month_day date{day};
  // beijing - day is the time since that midnight, 0 to 86399 seconds, so hh_mm_ss never sees a
  // negative or whole-day span.
  const hh_mm_ss time{beijing - day};
  char text[64];
  std::snprintf(text, sizeof text, "%d-%02u-%02u %02d:%02d:%02d", int(date.year()),
                unsigned(date.month()), unsigned(date.day()), int(time.hours().count()),
                int(time.minutes().count()), int(time.seconds().count()));
  return text;
}

std::string gatewaySignature(std::string_view signatureBase) {
  return toUpperAscii(md5Hex(signatureBase));
}

std::string signedGatewayUrl(std::string_view gatewayHost, std::string_view appKey,
                             std::string_view appSecret, std::string_view session,
                             std::string_view format, std::string_view signMethod,
                             std::string_view apiMethod, std::vector<RequestParameter> parameters,
                             std::chrono::system_clock::time_point now) {
  // itemReply's ask() turns this empty result into an other error without sending anything.
  if (appKey.empty() || appSecret.empty()) return {};
  parameters.push_back({"app_key", std::string(appKey)});
  parameters.push_back({"format", format.empty() ? "xml" : std::string(format)});
  parameters.push_back({"sign_method", signMethod.empty() ? "md5" : std::string(signMethod)});
  parameters.push_back({"v", "2.0"});
  parameters.push_back({"method", std::string(apiMethod)});
  parameters.push_back({"session", std::string(session)});
  parameters.push_back({"timestamp", gatewayTimestamp(now)});
  sortParameters(parameters);
  // The filter runs after the sort and keeps the sorted order. It drops the empty session that
  // itemRequestUrl passes, so that parameter is in neither the query nor the signature.
  std::erase_if(parameters, [](const RequestParameter& parameter) {
    return parameter.name.empty() || parameter.value.empty();
  });

  // Pairs are joined with no separators: secret S with parameters a=1 and b=2 gives the base
  // "Sa1b2S".
  std::string signatureBase(appSecret);
  std::string query;
  for (const RequestParameter& parameter : parameters) {
    signatureBase += parameter.name;
    signatureBase += parameter.value;
    if (!query.empty()) query += '&';
    query += parameter.name;
    query += '=';
    // Percent-encoded, so the blanks of the timestamp and the fields list
    // travel safely and a value holding "&" or "=" cannot add a parameter.
    query += percentEncode(parameter.value);
  }
  signatureBase += appSecret;

  std::string url = serviceAddress(gatewayHost, "/router/rest?");
  url += query;
  url += "&sign=";
  url += gatewaySignature(signatureBase);
  return url;
}

std::string itemFieldsFor(PackageFormat format) {
  std::string fields(kItemFields);
  // Only layout 67 gets the extra leading field; every other format asks for kItemFields
  // unchanged.
  if (format == PackageFormat::assistant67) fields.insert(0, "sell_point,");
  return fields;
}

std::string itemRequestUrl(std::string_view gatewayHost, std::string_view itemId,
                           std::string_view appKey, std::string_view appSecret,
                           std::chrono::system_clock::time_point now, std::string_view fields) {
  std::vector<RequestParameter> parameters{{"fields", std::string(fields)},
                                           {"num_iid", std::string(itemId)}};
  return signedGatewayUrl(gatewayHost, appKey, appSecret, "", "xml", "md5", "taobao.item.get",
                          std::move(parameters), now);
}

}  // namespace shopmover
