/*
 * Defines the three package layouts as constant column tables and finds a column's value for one
 * item. Each column pairs its header names with a FieldWriter. The writer's source is a fixed
 * text, a member of ItemRecord, or a function over the item and a RowContext. The writer code
 * walks a layout's columns in order, once for the header and once per row. Layout 67 is built at
 * compile time from the first 45 columns of layout 5 plus its own additions, with two of those 45
 * altered. packageLayout picks a layout by format, and fieldValue yields a column's raw GBK value,
 * leaving quoting to the form.
 */
#include "collect/package/packageLayouts.h"

#include <array>
#include <utility>

#include "collect/package/inputCustomCpv.h"
#include "collect/package/wirelessDescription.h"
#include "net/ServiceConfig.h"

namespace shopmover {
namespace {

// Each helper fixes the form and lets the argument's type pick the variant alternative: a string
// literal becomes the fixed-text string_view, a member pointer names an item field, and a function
// pointer a computation. Only quoted takes a computation, and only member fields can be prequoted.
constexpr FieldWriter bare(std::string_view fixed) { return {FieldForm::bare, fixed}; }
constexpr FieldWriter bare(std::string ItemRecord::*field) { return {FieldForm::bare, field}; }
constexpr FieldWriter quoted(std::string_view fixed) { return {FieldForm::quoted, fixed}; }
constexpr FieldWriter quoted(std::string ItemRecord::*field) { return {FieldForm::quoted, field}; }
constexpr FieldWriter quoted(ComputedField compute) { return {FieldForm::quoted, compute}; }
constexpr FieldWriter prequoted(std::string ItemRecord::*field) {
  return {FieldForm::prequoted, field};
}

// Layout 4 closes the alias text with one more ";".
std::string closedPropertyAlias(const ItemRecord& item, const RowContext&) {
  // Appended unconditionally, so "x" gives "x;" and an alias that already ends in ";" gets a
  // second one.
  return item.property_alias + ";";
}

// The item's page on the mall, as layout 4 links it.
std::string mallItemLink(const ItemRecord& item, const RowContext& context) {
  // The host comes from the row context, so one item links to whichever mall host the caller
  // passes; the link ends in "&" after the item's id.
  std::string link = serviceAddress(context.mallHost, "/item.htm?id=" + item.num_iid);
  link += '&';
  return link;
}

// Layout 67 lists the SKUs without the closing ";" that 4.X and 5.X want.
std::string skusWithoutClosing(const ItemRecord& item, const RowContext&) {
  // Only one trailing ";" is dropped: "a;b;" gives "a;b", "a;b;;" gives "a;b;", and an empty list
  // stays empty.
  std::string_view skus = item.skus;
  if (skus.ends_with(';')) skus.remove_suffix(1);
  return std::string(skus);
}

// One empty barcode per SKU.
std::string skuBarcodes(const ItemRecord& item, const RowContext&) {
  // skuCount semicolons with nothing between them: 3 SKUs give ";;;", and zero gives an empty
  // field.
  return std::string(static_cast<size_t>(item.skuCount), ';');
}

// Used only by layout 67's input_custom_cpv column.
std::string typedPropertyValues(const ItemRecord& item, const RowContext&) {
  return inputCustomCpv(item.input_pids, item.input_str, item.props);
}

// Feeds layout 67's wireless_desc column from the description and its picture list.
std::string mobileDescription(const ItemRecord& item, const RowContext&) {
  return wirelessDescription(item.desc, item.descriptionPictures);
}

// Its header is one line of Chinese names, the last with a blank after it.
constexpr PackageColumn kLayout4Columns[] = {
    {"宝贝名称", {}, quoted(&ItemRecord::title)},
    {"宝贝类目", {}, bare(&ItemRecord::cid)},
    {"店铺类目", {}, quoted(&ItemRecord::seller_cids)},
    {"新旧程度", {}, bare("0")},
    {"省", {}, quoted(&ItemRecord::state)},
    {"城市", {}, quoted(&ItemRecord::city)},
    {"出售方式", {}, quoted("1")},
    {"宝贝价格", {}, bare(&ItemRecord::price)},
    {"加价幅度", {}, bare("0")},
    {"宝贝数量", {}, bare(&ItemRecord::num)},
    {"有效期", {}, bare(&ItemRecord::valid_thru)},
    {"运费承担", {}, bare(&ItemRecord::freight_payer)},
    {"平邮", {}, bare(&ItemRecord::post_fee)},
    {"EMS", {}, bare(&ItemRecord::ems_fee)},
    {"快递", {}, bare(&ItemRecord::express_fee)},
    {"付款方式", {}, bare("")},
    {"支付宝", {}, bare("")},
    {"发票", {}, bare("0")},
    {"保修", {}, bare(&ItemRecord::has_warranty)},
    {"自动重发", {}, bare("1")},
    {"放入仓库", {}, bare("0")},
    {"橱窗推荐", {}, bare("1")},
    {"开始时间", {}, quoted(&ItemRecord::list_time)},
    {"心情故事", {}, bare("")},
    {"宝贝描述", {}, prequoted(&ItemRecord::desc)},
    {"宝贝图片", {}, bare("")},
    {"宝贝属性", {}, quoted(&ItemRecord::props)},
    {"团购价", {}, bare("")},
    {"最小团购件数", {}, bare("")},
    {"邮费模版ID", {}, bare("0")},
    {"会员打折", {}, bare("0")},
    {"修改时间", {}, quoted(&ItemRecord::modified)},
    {"上传状态", {}, bare(&ItemRecord::approve_status)},
    {"图片状态", {}, bare("")},
    {"返点比例", {}, bare("0")},
    {"新图片", {}, quoted(&ItemRecord::pictures)},
    {"视频", {}, quoted("")},
    {"销售属性组合", {}, quoted(&ItemRecord::skus)},
    {"用户输入ID串", {}, quoted(&ItemRecord::input_pids)},
    {"用户输入名-值对", {}, quoted(&ItemRecord::input_str)},
    {"商家编码", {}, quoted(&ItemRecord::outer_id)},
    {"销售属性别名", {}, quoted(closedPropertyAlias)},
    {"代充类型", {}, bare("0")},
    {"宝贝编号", {}, quoted(&ItemRecord::num_iid)},
    {"数字ID", {}, bare(&ItemRecord::num_iid)},
    {"宝贝链接 ", {}, quoted(mallItemLink)},
};

// Every column carries both names because layout 5's header has a line of each. Layout 67 takes
// indexes 0 to 44 (title through features) from this table. Inserting or moving a column before
// features therefore also changes layout 67. item_size and item_weight lie past that range, so the
// additions repeat them.
constexpr PackageColumn kLayout5Columns[] = {
    {"title", "宝贝名称", quoted(&ItemRecord::title)},
    {"cid", "宝贝类目", bare(&ItemRecord::cid)},
    {"seller_cids", "店铺类目", quoted(&ItemRecord::seller_cids)},
    {"stuff_status", "新旧程度", bare("1")},
    {"location_state", "省", quoted(&ItemRecord::state)},
    {"location_city", "城市", quoted(&ItemRecord::city)},
    {"item_type", "出售方式", bare("1")},
    {"price", "宝贝价格", bare(&ItemRecord::price)},
    {"auction_increment", "加价幅度", bare("0")},
    {"num", "宝贝数量", bare(&ItemRecord::num)},
    {"valid_thru", "有效期", bare(&ItemRecord::valid_thru)},
    {"freight_payer", "运费承担", bare(&ItemRecord::freight_payer)},
    {"post_fee", "平邮", bare(&ItemRecord::post_fee)},
    {"ems_fee", "EMS", bare(&ItemRecord::ems_fee)},
    {"express_fee", "快递", bare(&ItemRecord::express_fee)},
    {"has_invoice", "发票", bare("0")},
    {"has_warranty", "保修", bare(&ItemRecord::has_warranty)},
    {"approve_status", "放入仓库", bare("1")},
    {"has_showcase", "橱窗推荐", bare("0")},
    {"list_time", "开始时间", quoted(&ItemRecord::list_time)},
    {"description", "宝贝描述", prequoted(&ItemRecord::desc)},
    {"cateProps", "宝贝属性", quoted(&ItemRecord::props)},
    {"postage_id", "邮费模版ID", bare("0")},
    {"has_discount", "会员打折", bare("0")},
    {"modified", "修改时间", quoted(&ItemRecord::modified)},
    {"upload_fail_msg", "上传状态", bare(&ItemRecord::approve_status)},
    {"picture_status", "图片状态", bare("")},
    {"auction_point", "返点比例", bare("0")},
    {"picture", "新图片", quoted(&ItemRecord::pictures)},
    {"video", "视频", quoted("")},
    {"skuProps", "销售属性组合", quoted(&ItemRecord::skus)},
    {"inputPids", "用户输入ID串", quoted(&ItemRecord::input_pids)},
    {"inputValues", "用户输入名-值对", quoted(&ItemRecord::input_str)},
    {"outer_id", "商家编码", quoted(&ItemRecord::outer_id)},
    {"propAlias", "销售属性别名", quoted(&ItemRecord::property_alias)},
    {"auto_fill", "代充类型", bare("0")},
    {"num_id", "数字ID", bare(&ItemRecord::num_iid)},
    {"local_cid", "本地ID", bare("0")},
    {"navigation_type", "宝贝分类", bare("2")},
    {"user_name", "账户名称", bare("")},
    {"syncStatus", "宝贝状态", bare("1")},
    {"is_lighting_consigment", "闪电发货", bare("0")},
    {"is_xinpin", "新品", bare("0")},
    {"foodparame", "食品专项", bare("")},
    {"features", "尺码库", quoted(&ItemRecord::features)},
    {"item_size", "物流体积", bare(&ItemRecord::item_size)},
    {"item_weight", "物流重量", bare(&ItemRecord::item_weight)},
};

// The listing tool's own export of today begins with 5.X's first 45 columns,
// of which it lists the SKUs without the closing ";" and calls user_name
// 用户名称; these 22 columns follow them. The item fills the mobile
// description, the selling point and the typed property values.
constexpr PackageColumn kLayout67Additions[] = {
    {"buyareatype", "采购地", bare("0")},
    {"global_stock_type", "库存类型", bare("-1")},
    {"global_stock_country", "国家地区", bare("")},
    {"sub_stock_type", "库存计数", bare("1")},
    {"item_size", "物流体积", bare(&ItemRecord::item_size)},
    {"item_weight", "物流重量", bare(&ItemRecord::item_weight)},
    {"sell_promise", "退换货承诺", bare("1")},
    {"custom_design_flag", "定制工具", bare("")},
    {"wireless_desc", "无线详情", quoted(mobileDescription)},
    {"barcode", "商品条形码", bare("")},
    {"sku_barcode", "sku 条形码", quoted(skuBarcodes)},
    {"newprepay", "7天退货", bare("1")},
    {"subtitle", "宝贝卖点", quoted(&ItemRecord::sell_point)},
    {"cpv_memo", "属性值备注", bare("")},
    {"input_custom_cpv", "自定义属性值", quoted(typedPropertyValues)},
    {"qualification", "商品资质", quoted("%7B%7D")},
    {"add_qualification", "增加商品资质", bare("1")},
    {"o2o_bind_service", "关联线下服务", bare("")},
    {"tmall_extend", "tmall扩展字段", bare("")},
    {"product_combine", "产品组合", bare("")},
    {"tmall_item_prop_combine", "tmall属性组合", bare("")},
    {"taoschema_extend", "taoschema扩展字段", bare("")},
};
// The split point of layout 67: an index i below it reads kLayout5Columns[i], and an index at or
// above it reads kLayout67Additions[i - 45].
constexpr size_t kColumnsFrom5 = 45;

// Runs at compile time, comparing names as string_views. Index 30 (skuProps) keeps its names but
// gets the SKU writer without the closing ";". Index 39 (user_name) keeps its writer but gets the
// Chinese name 用户名称. Index 50 gives kLayout67Additions[5], item_weight.
constexpr PackageColumn layout67Column(size_t i) {
  if (i >= kColumnsFrom5) return kLayout67Additions[i - kColumnsFrom5];
  const PackageColumn& column = kLayout5Columns[i];
  if (column.name == "skuProps") {
    return {column.name, column.chineseName, quoted(skusWithoutClosing)};
  }
  if (column.name == "user_name") return {column.name, "用户名称", column.writer};
  return column;
}

// Expands to one layout67Column call per index, so the whole table is a constexpr std::array whose
// storage a span can point at.
template <size_t... I>
constexpr std::array<PackageColumn, sizeof...(I)> layout67Columns(std::index_sequence<I...>) {
  return {layout67Column(I)...};
}

// 45 + 22 = 67 columns; the size follows the additions table, so a new entry there lengthens the
// layout with no other edit.
constexpr auto kLayout67Columns =
    layout67Columns(std::make_index_sequence<kColumnsFrom5 + std::size(kLayout67Additions)>());

// Layout 4's header is its names alone. Layout 5 has a version line padded with empty fields
// before both name lines. Layout 67 has a version line with no separators before both name lines.
constexpr HeaderLine kNamesAlone[] = {HeaderLine::names};
constexpr HeaderLine kVersionThenBothNames[] = {HeaderLine::version, HeaderLine::names,
                                                HeaderLine::chineseNames};
constexpr HeaderLine kVersionAloneThenBothNames[] = {HeaderLine::versionAlone, HeaderLine::names,
                                                     HeaderLine::chineseNames};

// Comma-separated, CR LF line ends, GBK bytes written unchanged.
constexpr FileForm kGbkCsv{',', "\r\n", FileEncoding::gbk};
// As the listing tool writes its own exports: TAB between fields, LF at the
// end of every line, UTF-16 text.
constexpr FileForm kUtf16Tabbed{'\t', "\n", FileEncoding::utf16LittleEndian};

// Each layout's spans refer to these namespace-scope constants, so the reference packageLayout
// returns stays valid for the whole program.
constexpr PackageLayout kLayout4{kNamesAlone, kLayout4Columns, kGbkCsv};
constexpr PackageLayout kLayout5{kVersionThenBothNames, kLayout5Columns, kGbkCsv};
constexpr PackageLayout kLayout67{kVersionAloneThenBothNames, kLayout67Columns, kUtf16Tabbed};

}  // namespace

// assistant5 and any value outside the enum both leave the switch and fall through to layout 5.
const PackageLayout& packageLayout(PackageFormat format) {
  switch (format) {
    case PackageFormat::assistant4:
      return kLayout4;
    case PackageFormat::assistant67:
      return kLayout67;
    case PackageFormat::assistant5:
      break;
  }
  return kLayout5;
}

// Checked in variant order: when the source is neither a fixed text nor a member pointer, it must
// be a computation, which receives the row context. A member's string is returned as a copy, and
// no quoting happens here.
std::string fieldValue(const PackageColumn& column, const ItemRecord& item,
                       const RowContext& context) {
  const auto& source = column.writer.source;
  if (const auto* fixed = std::get_if<std::string_view>(&source)) return std::string(*fixed);
  if (const auto* field = std::get_if<std::string ItemRecord::*>(&source)) return item.**field;
  return std::get<ComputedField>(source)(item, context);
}

}  // namespace shopmover
