#include "collect/item/itemReader.h"

#include "collect/item/contentRules.h"
#include "text/XmlDocument.h"
#include "text/characterReferences.h"
#include "text/gbkText.h"

namespace shopmover {

namespace {

constexpr std::string_view kItemPath = "item_get_response/item/";

std::string itemValue(const XmlDocument& reply, std::string_view field) {
  std::string path(kItemPath);
  path += field;
  return reply.valueAt(path);
}

// The SKUs in document order, each "price:quantity:outer id:properties;",
// followed by one more ";". They are visited from the last to the first and
// each put in front, the blanks at both ends trimmed after every step.
std::string readSkus(const XmlDocument& reply, const RunOptions& options) {
  const int count = reply.childCount(std::string(kItemPath) + "skus");
  std::string skus;
  for (int k = count; k >= 1; --k) {
    const std::string sku = std::string(kItemPath) + "skus/@" + formatInteger(k) + "/";
    std::string entry = adjustedPrice(reply.valueAt(sku + "price"), options);
    entry += ':';
    entry += stockFor(reply.valueAt(sku + "quantity"), options);
    entry += ':';
    entry += reply.valueAt(sku + "outer_id");
    entry += ':';
    entry += reply.valueAt(sku + "properties");
    entry += ';';
    entry += skus;
    skus = trimBlanks(entry);
  }
  skus += ';';
  return skus;
}

}  // namespace

ItemRecord readItemBasics(const XmlDocument& reply, const RunOptions& options,
                          PackageFormat format) {
  ItemRecord item;
  item.title = cleanTitle(applyReplacements(itemValue(reply, "title"), options));
  item.cid = itemValue(reply, "cid");
  item.seller_cids = itemValue(reply, "seller_cids");
  item.state = itemValue(reply, "location/state");
  item.city = itemValue(reply, "location/city");
  item.price = adjustedPrice(itemValue(reply, "price"), options);
  item.num = itemQuantityFor(itemValue(reply, "num"),
                             reply.childCount(std::string(kItemPath) + "skus"), options);
  item.features = itemValue(reply, "features");
  item.item_size = itemValue(reply, "item_size");
  item.item_weight = itemValue(reply, "item_weight");
  item.valid_thru = itemValue(reply, "valid_thru");
  item.freight_payer = freightPayerCode(itemValue(reply, "freight_payer"), format);
  item.ems_fee = itemValue(reply, "ems_fee");
  item.express_fee = itemValue(reply, "express_fee");
  item.post_fee = itemValue(reply, "post_fee");
  item.list_time = itemValue(reply, "list_time");
  item.props = closeProps(itemValue(reply, "props"));
  item.modified = itemValue(reply, "modified");
  item.approve_status = approveStatusCode(itemValue(reply, "approve_status"));
  item.has_warranty = warrantyCode(itemValue(reply, "has_warranty"));
  item.skus = readSkus(reply, options);
  item.input_pids = itemValue(reply, "input_pids");
  item.input_str = itemValue(reply, "input_str");
  item.outer_id = itemValue(reply, "outer_id");
  item.property_alias = closeAlias(itemValue(reply, "property_alias"));
  // Plain text, unlike the fields above that the package carries as the
  // reply wrote them: its references are decoded.
  item.sell_point = decodeCharacterReferences(itemValue(reply, "sell_point"));
  item.skuCount = reply.childCount(std::string(kItemPath) + "skus");
  return item;
}

std::string readItemDescription(const XmlDocument& reply, const RunOptions& options) {
  return cleanDescription(applyReplacementsOutsideTags(itemValue(reply, "desc"), options));
}

}  // namespace shopmover
