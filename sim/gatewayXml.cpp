#include "sim/gatewayXml.h"

#include "platform/codePage.h"
#include "sim/httpText.h"
#include "text/gbkText.h"

namespace shopmover::sim {
namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>";
constexpr std::string_view kTraceComment = "<!--top173158.cm3-->";

std::string element(std::string_view name, std::string_view gbkText) {
  std::string text = "<";
  text += name;
  text += ">";
  text += escapeMarkup(gbkText);
  text += "</";
  text += name;
  text += ">";
  return text;
}

std::string document(std::string_view gbkBody) {
  std::string text(kDeclaration);
  text += gbkToUtf8(gbkBody);
  text += kTraceComment;
  return text;
}

std::string skusElement(const SimItem& item) {
  std::string text = "<skus list=\"true\">";
  for (size_t k = 0; k < item.skus.size(); ++k) {
    const SimSku& sku = item.skus[k];
    text += "<sku>" + element("outer_id", sku.outerId) + element("price", sku.price) +
            element("properties", sku.properties) + element("quantity", sku.quantity) +
            element("sku_id", item.id.substr(item.id.size() - 6) + formatInteger(k + 1)) + "</sku>";
  }
  return text + "</skus>";
}

std::string itemImagesElement(const SimItem& item) {
  std::string text = "<item_imgs list=\"true\">";
  for (size_t k = 0; k < item.itemImages.size(); ++k) {
    text += "<item_img>" + element("id", formatInteger(k + 1)) +
            element("position", formatInteger(k)) + element("url", item.itemImages[k]) +
            "</item_img>";
  }
  return text + "</item_imgs>";
}

std::string propImagesElement(const SimItem& item) {
  std::string text = "<prop_imgs list=\"true\">";
  for (const SimPropImage& image : item.propImages) {
    text += "<prop_img>" + element("properties", image.properties) + element("url", image.url) +
            "</prop_img>";
  }
  return text + "</prop_imgs>";
}

}  // namespace

std::set<std::string, std::less<>> requestedFields(std::string_view fieldsParameter) {
  std::set<std::string, std::less<>> fields;
  for (const std::string& piece : splitText(fieldsParameter, ",")) {
    const std::string name(trimBlanks(piece));
    const size_t dot = findText(name, ".");
    fields.insert(dot == npos ? name : name.substr(0, dot));
  }
  return fields;
}

std::string itemGetResponse(const SimItem& item, const std::set<std::string, std::less<>>& fields) {
  std::string body = "<item_get_response><item>";
  auto add = [&](std::string_view name, std::string_view value) {
    if (fields.contains(name)) body += element(name, value);
  };
  add("approve_status", item.approveStatus);
  add("cid", item.cid);
  add("delist_time", item.delistTime);
  add("desc", item.desc);
  add("ems_fee", item.emsFee);
  add("express_fee", item.expressFee);
  add("features", item.features);
  add("freight_payer", item.freightPayer);
  add("has_discount", item.hasDiscount);
  add("has_invoice", item.hasInvoice);
  add("has_showcase", item.hasShowcase);
  add("has_warranty", item.hasWarranty);
  add("input_pids", item.inputPids);
  add("input_str", item.inputStr);
  if (fields.contains("item_img") && !item.itemImages.empty()) body += itemImagesElement(item);
  add("item_size", item.itemSize);
  add("item_weight", item.itemWeight);
  add("list_time", item.listTime);
  if (fields.contains("location")) {
    body +=
        "<location>" + element("city", item.city) + element("state", item.state) + "</location>";
  }
  add("modified", item.modified);
  add("num", item.num);
  add("num_iid", item.id);
  add("outer_id", item.outerId);
  add("post_fee", item.postFee);
  add("postage_id", item.postageId);
  add("price", item.price);
  if (fields.contains("prop_img") && !item.propImages.empty()) body += propImagesElement(item);
  add("property_alias", item.propertyAlias);
  add("props", item.props);
  add("sell_point", item.sellPoint);
  add("seller_cids", item.sellerCids);
  if (fields.contains("sku") && !item.skus.empty()) body += skusElement(item);
  add("title", item.title);
  add("valid_thru", item.validThru);
  body += "</item></item_get_response>";
  return document(body);
}

std::string errorResponse(const GatewayError& error) {
  return document("<error_response>" + element("code", error.code) + element("msg", error.msg) +
                  element("sub_code", error.subCode) + element("sub_msg", error.subMsg) +
                  "</error_response>");
}

}  // namespace shopmover::sim
