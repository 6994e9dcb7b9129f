/*
 * Tests the text and files of shop packages in three layouts. Layout 4 has one header line and 46
 * comma-separated columns. Layout 5 has three header lines and 47 columns. Layout 67 is
 * tab-separated with 67 columns and is written as UTF-16LE. Literal headers and rows pin every
 * column in place. The read-back tests write rows through writePackageFile, parse them with strict
 * readers, and compare each field with fieldValue from the column tables, so the tables and the
 * literals check each other. fullItem fills every field; sparseItem fills almost none, so fixed
 * values stand out.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

#include "collect/item/contentRules.h"
#include "collect/package/packageLayouts.h"
#include "collect/package/packageWriter.h"
#include "platform/atomicFile.h"
#include "platform/codePage.h"
#include "tests/support/strictCsv.h"
#include "tests/support/testFolder.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

namespace fs = std::filesystem;

// Every field holds a distinct value, so a column written in the wrong place shows up in the
// literal rows. skus ends in ";;", and property_alias in one ";", because the layouts treat these
// endings differently.
ItemRecord fullItem() {
  ItemRecord item;
  item.num_iid = "520000000001";
  item.title = gbk("连衣裙 夏季");
  item.cid = "50010850";
  item.seller_cids = ",123,456,";
  item.state = gbk("浙江");
  item.city = gbk("杭州");
  item.price = "42.6";
  item.num = "9";
  item.features = "mysize_tp:-1";
  item.item_size = "bulk:0.5";
  item.item_weight = "1.2";
  item.valid_thru = "7";
  item.freight_payer = "2";
  item.ems_fee = "20.00";
  item.express_fee = "10.00";
  item.post_fee = "5.00";
  item.list_time = "2013-10-30 12:00:00";
  item.props = "20000:3275069;";
  item.modified = "2013-10-31 08:00:00";
  item.approve_status = "200";
  item.has_warranty = "1";
  item.skus = "42.6:5::1627207:28341;;";
  item.input_pids = "20000";
  item.input_str = "abc";
  item.outer_id = "X1";
  item.property_alias = "1627207:28341:red;";
  item.desc = gbk("<p>好</p>");
  item.pictures = "0123456789abcdef0123456789abcdef:1:0:|;";
  return item;
}

// An item with next to nothing: every column that writes a field of the item
// stands empty (or nearly), every fixed value shows.
ItemRecord sparseItem() {
  ItemRecord item;
  item.num_iid = "2";
  item.title = "t";
  item.props = ";";
  item.skus = ";";
  item.property_alias = ";";
  return item;
}

// Layout 4's single header line ends in a blank before CR LF. Splitting on commas gives exactly 46
// names, the last one carrying that blank.
TEST(PackageHeader, Layout4IsOneLineOf46NamesEndingInABlank) {
  const std::string header = packageHeader(PackageFormat::assistant4);
  EXPECT_EQ(
      header,
      gbk("宝贝名称,宝贝类目,店铺类目,新旧程度,省,城市,出售方式,宝贝价格,加价幅度,宝贝数量,"
          "有效期,运费承担,平邮,EMS,快递,付款方式,支付宝,发票,保修,自动重发,放入仓库,橱窗推荐,"
          "开始时间,心情故事,宝贝描述,宝贝图片,宝贝属性,团购价,最小团购件数,邮费模版ID,会员打折,"
          "修改时间,上传状态,图片状态,返点比例,新图片,视频,销售属性组合,用户输入ID串,"
          "用户输入名-值对,商家编码,销售属性别名,代充类型,宝贝编号,数字ID,宝贝链接 \r\n"));
  EXPECT_EQ(splitText(header, ",").size(), 46u);
}

TEST(PackageHeader, Layout5IsThreeLinesOf47Columns) {
  const std::vector<std::string> lines =
      splitText(packageHeader(PackageFormat::assistant5), "\r\n");
  // Splitting on CR LF yields one part more than there are lines, because the text ends with CR
  // LF.
  ASSERT_EQ(lines.size(), 4u);  // three lines and the empty rest after the last CR LF
  // The version line is padded with 46 commas, so it also splits into 47 columns.
  EXPECT_EQ(lines[0], "version 1.00" + std::string(46, ','));
  EXPECT_EQ(lines[1],
            "title,cid,seller_cids,stuff_status,location_state,location_city,item_type,price,"
            "auction_increment,num,valid_thru,freight_payer,post_fee,ems_fee,express_fee,"
            "has_invoice,has_warranty,approve_status,has_showcase,list_time,description,cateProps,"
            "postage_id,has_discount,modified,upload_fail_msg,picture_status,auction_point,picture,"
            "video,skuProps,inputPids,inputValues,outer_id,propAlias,auto_fill,num_id,local_cid,"
            "navigation_type,user_name,syncStatus,is_lighting_consigment,is_xinpin,foodparame,"
            "features,item_size,item_weight");
  EXPECT_EQ(
      lines[2],
      gbk("宝贝名称,宝贝类目,店铺类目,新旧程度,省,城市,出售方式,宝贝价格,加价幅度,宝贝数量,"
          "有效期,运费承担,平邮,EMS,快递,发票,保修,放入仓库,橱窗推荐,开始时间,宝贝描述,"
          "宝贝属性,邮费模版ID,会员打折,修改时间,上传状态,图片状态,返点比例,新图片,视频,"
          "销售属性组合,用户输入ID串,用户输入名-值对,商家编码,销售属性别名,代充类型,数字ID,"
          "本地ID,宝贝分类,账户名称,宝贝状态,闪电发货,新品,食品专项,尺码库,物流体积,物流重量"));
  EXPECT_EQ(lines[3], "");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(splitText(lines[i], ",").size(), 47u) << i;
}

// Layout 4 quotes text fields and leaves numbers bare. It appends one more ";" to property_alias
// ("red;" is written "red;;"), and builds its last column, the item link, from the host passed in
// and num_iid.
TEST(PackageRow, Layout4HoldsEveryColumnInPlace) {
  EXPECT_EQ(packageRow(fullItem(), PackageFormat::assistant4, "detail.example"),
            gbk("\"连衣裙 夏季\",50010850,\",123,456,\",0,\"浙江\",\"杭州\",\"1\",42.6,0,9,7,2,"
                "5.00,20.00,10.00,,,0,1,1,0,1,\"2013-10-30 12:00:00\",,\"<p>好</p>\",,"
                "\"20000:3275069;\",,,0,0,\"2013-10-31 08:00:00\",200,,0,"
                "\"0123456789abcdef0123456789abcdef:1:0:|;\",\"\",\"42.6:5::1627207:28341;;\","
                "\"20000\",\"abc\",\"X1\",\"1627207:28341:red;;\",0,\"520000000001\",520000000001,"
                "\"http://detail.example/item.htm?id=520000000001&\"\r\n"));
}

// Layout 5 writes property_alias as it is and has no link column, so the host passed in does not
// appear. item_size and item_weight are the final two columns.
TEST(PackageRow, Layout5HoldsEveryColumnInPlace) {
  EXPECT_EQ(packageRow(fullItem(), PackageFormat::assistant5, "detail.example"),
            gbk("\"连衣裙 夏季\",50010850,\",123,456,\",1,\"浙江\",\"杭州\",1,42.6,0,9,7,2,"
                "5.00,20.00,10.00,0,1,1,0,\"2013-10-30 12:00:00\",\"<p>好</p>\","
                "\"20000:3275069;\",0,0,\"2013-10-31 08:00:00\",200,,0,"
                "\"0123456789abcdef0123456789abcdef:1:0:|;\",\"\",\"42.6:5::1627207:28341;;\","
                "\"20000\",\"abc\",\"X1\",\"1627207:28341:red;\",0,520000000001,0,2,,1,0,0,,"
                "\"mysize_tp:-1\",bulk:0.5,1.2\r\n"));
}

// Each empty field leaves an empty or "" column, so every non-empty entry here other than t, 2 and
// the semicolons is a value the layout fixes.
TEST(PackageRow, ItemWithNextToNothingShowsEveryFixedValueInPlace) {
  struct Case {
    PackageFormat format;
    std::string row;
  };
  const Case cases[] = {
      {PackageFormat::assistant4,
       "\"t\",,\"\",0,\"\",\"\",\"1\",,0,,,,,,,,,0,,1,0,1,\"\",,\"\",,\";\",,,0,0,\"\",,,0,"
       "\"\",\"\",\";\",\"\",\"\",\"\",\";;\",0,\"2\",2,"
       "\"http://mall.example/item.htm?id=2&\"\r\n"},
      {PackageFormat::assistant5,
       "\"t\",,\"\",1,\"\",\"\",1,,0,,,,,,,0,,1,0,\"\",\"\",\";\",0,0,\"\",,,0,"
       "\"\",\"\",\";\",\"\",\"\",\"\",\";\",0,2,0,2,,1,0,0,,\"\",,\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(packageRow(sparseItem(), c.format, "mall.example"), c.row)
        << static_cast<int>(c.format);
  }
}

// What a CSV reader must give back for each column of the row of `item`:
// the value the layout's column writes, the description's doubled quotes read
// back as one. Taken from the column tables, whose every entry the literal
// headers and rows above hold to account.
std::vector<std::string> expectedFields(const ItemRecord& item, PackageFormat format) {
  // Built from the same column tables packageRow uses. The host must match the one the read-back
  // tests pass to packageRow, "mall.example".
  std::vector<std::string> fields;
  for (const PackageColumn& column : packageLayout(format).columns) {
    std::string value = fieldValue(column, item, {.mallHost = "mall.example"});
    // A prequoted field already holds doubled quotes, so a CSV reader returns each pair as one
    // quote; replaceAll makes the same change here.
    if (column.writer.form == FieldForm::prequoted) value = replaceAll(value, "\"\"", "\"");
    fields.push_back(std::move(value));
  }
  return fields;
}

// The awkward item puts quotes, commas, CR LF and "|*|" into fields. The strict reader must still
// find exactly one record per line of the header or per item, each with the layout's column count.
TEST(PackageFile, ReadsBackWholeWithQuotesCommasAndPlaceholdersInTheData) {
  TestFolder folder;
  ItemRecord awkward = fullItem();
  awkward.title = gbk("“新款” \"Pro\", 2件");
  awkward.cid = "1,2";
  awkward.price = "9\"9";
  awkward.outer_id = "A\"B,C";
  awkward.item_weight = "1\r\n2";
  awkward.features = "|*|";
  awkward.desc = cleanDescription(
      "<img src=\"http://img.example/a.jpg\"> &quot;q&quot;, |*| \"|*|\" line\r\nnext");
  const ItemRecord sparse = sparseItem();

  for (PackageFormat format : {PackageFormat::assistant4, PackageFormat::assistant5}) {
    const std::vector<ItemRecord> items{fullItem(), awkward, sparse};
    std::string rows;
    for (const ItemRecord& item : items) rows += packageRow(item, format, "mall.example");
    const fs::path file = folder.path() / "package.csv";
    std::string error;
    // On failure writePackageFile fills error, which is printed with the assertion.
    ASSERT_TRUE(writePackageFile(file, format, rows, &error)) << error;

    const auto records = readCsvStrictly(file);
    ASSERT_TRUE(records.has_value());
    const size_t columns = format == PackageFormat::assistant4 ? 46 : 47;
    const size_t headerLines = format == PackageFormat::assistant4 ? 1 : 3;
    ASSERT_EQ(records->size(), headerLines + items.size());
    for (size_t i = 0; i < records->size(); ++i) {
      EXPECT_EQ((*records)[i].size(), columns) << "record " << i;
    }
    for (size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ((*records)[headerLines + i], expectedFields(items[i], format)) << "item " << i;
    }
  }
}

// The column names of layout 67 as the listing tool's own export shows them,
// blank-separated, except "sku 条形码", which is one name with its blank.
constexpr std::string_view kLayout67Names =
    "title cid seller_cids stuff_status location_state location_city item_type price "
    "auction_increment num valid_thru freight_payer post_fee ems_fee express_fee has_invoice "
    "has_warranty approve_status has_showcase list_time description cateProps postage_id "
    "has_discount modified upload_fail_msg picture_status auction_point picture video skuProps "
    "inputPids inputValues outer_id propAlias auto_fill num_id local_cid navigation_type "
    "user_name syncStatus is_lighting_consigment is_xinpin foodparame features buyareatype "
    "global_stock_type global_stock_country sub_stock_type item_size item_weight sell_promise "
    "custom_design_flag wireless_desc barcode sku_barcode newprepay subtitle cpv_memo "
    "input_custom_cpv qualification add_qualification o2o_bind_service tmall_extend "
    "product_combine tmall_item_prop_combine taoschema_extend";
// One name here, "sku 条形码", holds a blank. Splitting on blanks gives 68 words, and
// layout67ChineseNames rejoins that name to reach 67.
constexpr std::string_view kLayout67ChineseNames =
    "宝贝名称 宝贝类目 店铺类目 新旧程度 省 城市 出售方式 宝贝价格 加价幅度 宝贝数量 有效期 "
    "运费承担 平邮 EMS 快递 发票 保修 放入仓库 橱窗推荐 开始时间 宝贝描述 宝贝属性 邮费模版ID "
    "会员打折 修改时间 上传状态 图片状态 返点比例 新图片 视频 销售属性组合 用户输入ID串 "
    "用户输入名-值对 商家编码 销售属性别名 代充类型 数字ID 本地ID 宝贝分类 用户名称 宝贝状态 "
    "闪电发货 新品 食品专项 尺码库 采购地 库存类型 国家地区 库存计数 物流体积 物流重量 "
    "退换货承诺 定制工具 无线详情 商品条形码 sku 条形码 7天退货 宝贝卖点 属性值备注 "
    "自定义属性值 商品资质 增加商品资质 关联线下服务 tmall扩展字段 产品组合 tmall属性组合 "
    "taoschema扩展字段";

// The blank-separated words of a UTF-8 text (which the GBK toolkit cannot split).
std::vector<std::string> wordsOf(std::string_view utf8) {
  std::vector<std::string> words;
  // Because the loop runs while begin <= size, a text ending in a blank yields a final empty word,
  // and an empty text yields one empty word.
  for (size_t begin = 0; begin <= utf8.size();) {
    const size_t end = std::min(utf8.find(' ', begin), utf8.size());
    words.emplace_back(utf8.substr(begin, end - begin));
    begin = end + 1;
  }
  return words;
}

std::vector<std::string> layout67Names() { return wordsOf(kLayout67Names); }

std::vector<std::string> layout67ChineseNames() {
  std::vector<std::string> names = wordsOf(kLayout67ChineseNames);
  // Assumes "sku" is present and not last. It is joined with the word after it, which is then
  // erased.
  const auto sku = std::find(names.begin(), names.end(), "sku");
  *sku += " " + *(sku + 1);
  names.erase(sku + 1);
  return names;
}

std::string joinedUtf8(const std::vector<std::string>& names, std::string_view separator) {
  std::string line;
  // The separator goes only between names, never before the first or after the last.
  for (const std::string& name : names) line += (line.empty() ? "" : std::string(separator)) + name;
  return line;
}

// Layout 67 puts the version alone on its first line, with no padding, and ends lines with "\n".
// The English names stay as they are and the Chinese names are GBK, before the file writer
// converts the text.
TEST(PackageHeader, Layout67IsTheVersionAloneThenTheNamesAndTheChineseNamesTabbed) {
  ASSERT_EQ(layout67Names().size(), 67u);
  ASSERT_EQ(layout67ChineseNames().size(), 67u);
  EXPECT_EQ(packageHeader(PackageFormat::assistant67),
            "version 1.00\n" + joinedUtf8(layout67Names(), "\t") + "\n" +
                gbk(joinedUtf8(layout67ChineseNames(), "\t")) + "\n");
}

// Unlike layout 5, skuProps loses one trailing ";" ("...;;" becomes "...;"), and sku_barcode holds
// one ";" per SKU (skuCount is 1 here). wireless_desc wraps the description's text in
// <wapDesc><txt>. input_custom_cpv comes out as 20000:3275069 followed by :abc from input_str.
TEST(PackageRow, Layout67HoldsEveryColumnInPlace) {
  ItemRecord item = fullItem();
  item.skuCount = 1;
  EXPECT_EQ(
      packageRow(item, PackageFormat::assistant67, "detail.example"),
      gbk("\"连衣裙 夏季\"\t50010850\t\",123,456,\"\t1\t\"浙江\"\t\"杭州\"\t1\t42.6\t0\t9\t7\t"
          "2\t5.00\t20.00\t10.00\t0\t1\t1\t0\t\"2013-10-30 12:00:00\"\t\"<p>好</p>\"\t"
          "\"20000:3275069;\"\t0\t0\t\"2013-10-31 08:00:00\"\t200\t\t0\t"
          "\"0123456789abcdef0123456789abcdef:1:0:|;\"\t\"\"\t\"42.6:5::1627207:28341;\"\t"
          "\"20000\"\t\"abc\"\t\"X1\"\t\"1627207:28341:red;\"\t0\t520000000001\t0\t2\t\t1\t"
          "0\t0\t\t\"mysize_tp:-1\"\t0\t-1\t\t1\tbulk:0.5\t1.2\t1\t\t"
          "\"<wapDesc><txt>好</txt></wapDesc>\"\t\t\";\"\t1\t\"\"\t\t"
          "\"20000:3275069:abc;\"\t\"%7B%7D\"\t1\t\t\t\t\t\n"));
}

// Items whose fields show each form layout 67 gives them, and the fields that
// show it (UTF-8, by column name, as a reader gives them back).
struct Layout67Case {
  // fields lists only the columns a case checks, keyed by English column name, in UTF-8 as the
  // reader returns them.
  const char* name;
  ItemRecord item;
  std::map<std::string, std::string> fields;
};

std::vector<Layout67Case> layout67Cases() {
  std::vector<Layout67Case> cases;

  ItemRecord full = fullItem();
  // Two SKUs with skuCount 2: skuProps drops the last ";", and sku_barcode becomes ";;".
  full.skus = "42.6:5::1627207:28341;40:3:X2:1627207:28320;;";
  full.skuCount = 2;
  full.pictures =
      "0123456789abcdef0123456789abcdef:1:0:|https://img.example/m0.jpg;"
      "fedcba9876543210fedcba9876543210:2:0:1627207:28341|https://img.example/p0.jpg;";
  // The expected output turns "&amp;nbsp;" into two blanks. The description keeps both img tags as
  // written. wireless_desc takes the local picture's address from descriptionPictures and gives
  // the "//" address an https: prefix.
  full.desc =
      cleanDescription(gbk("<p>好 &amp;nbsp;看</p>"
                           "<img src=\"file:///pkg/shop/a.jpg\">"
                           "<IMG src=\"//img.example/b.jpg\">"));
  full.descriptionPictures = {{"file:///pkg/shop/a.jpg", "https://img.example/d0.jpg"}};
  full.input_str = gbk("自由品牌");
  // sell_point reads back as subtitle, its TAB and quotes intact.
  full.sell_point = gbk("两件包邮\t\"现货\"");
  cases.push_back({"with SKUs, property pictures, description pictures and input values",
                   full,
                   {{"skuProps", "42.6:5::1627207:28341;40:3:X2:1627207:28320;"},
                    {"picture",
                     "0123456789abcdef0123456789abcdef:1:0:|https://img.example/m0.jpg;"
                     "fedcba9876543210fedcba9876543210:2:0:1627207:28341|https://img.example/"
                     "p0.jpg;"},
                    {"description",
                     "<p>好  看</p><img src=\"file:///pkg/shop/a.jpg\">"
                     "<IMG src=\"//img.example/b.jpg\">"},
                    {"wireless_desc",
                     "<wapDesc><txt>好  看</txt><img>https://img.example/d0.jpg</img>"
                     "<img>https://img.example/b.jpg</img></wapDesc>"},
                    {"sku_barcode", ";;"},
                    {"subtitle", "两件包邮\t\"现货\""},
                    {"inputPids", "20000"},
                    {"inputValues", "自由品牌"},
                    {"input_custom_cpv", "20000:3275069:自由品牌;"},
                    {"item_size", "bulk:0.5"},
                    {"item_weight", "1.2"}}});

  // With nothing filled, each derived column reads back empty.
  cases.push_back({"without SKUs, pictures or description",
                   sparseItem(),
                   {{"skuProps", ""},
                    {"picture", ""},
                    {"wireless_desc", ""},
                    {"sku_barcode", ""},
                    {"subtitle", ""},
                    {"input_custom_cpv", ""},
                    {"item_size", ""},
                    {"item_weight", ""}}});

  ItemRecord awkward = sparseItem();
  awkward.desc = cleanDescription("<p>a\tb &quot;q&quot;, c</p>\r\n<p>line\nnext\r</p>");
  awkward.outer_id = "A\tB";
  awkward.item_weight = "1\t2";
  awkward.sell_point = gbk("包邮\r\n\"特价\"");
  // The emoji has no GBK form, so it reads back as "?".
  awkward.title = utf8ToGbk("新款\t\"Pro\"\r\n2件 😀");  // outside GBK, as the reply reader takes it
  // In the description, the CR LF between paragraphs is dropped and the comma after the quotes
  // reads back full-width. wireless_desc also drops the lone CR inside a paragraph.
  cases.push_back(
      {"TABs, quotes, line ends and a character outside GBK",
       awkward,
       {{"title", "新款\t\"Pro\"\r\n2件 ?"},
        {"description", "<p>a\tb \"q\"， c</p><p>line\nnext\r</p>"},
        {"wireless_desc", "<wapDesc><txt>a\tb \"q\"， c</txt><txt>line\nnext</txt></wapDesc>"},
        {"outer_id", "A\tB"},
        {"item_weight", "1\t2"},
        {"subtitle", "包邮\r\n\"特价\""}}});

  ItemRecord manySkus = sparseItem();
  std::string skus;
  // 100 SKUs give a skuProps of 100 entries and a sku_barcode of 100 semicolons.
  for (int k = 1; k <= 100; ++k)
    skus += "9.5:1:S" + std::to_string(k) + ":1627207:" + std::to_string(k) + ";";
  manySkus.skus = skus + ";";
  manySkus.skuCount = 100;
  cases.push_back(
      {"100 SKUs", manySkus, {{"skuProps", skus}, {"sku_barcode", std::string(100, ';')}}});

  // About 200 KB of description: paragraphs and pictures taking turns.
  ItemRecord longDescription = sparseItem();
  std::string html;
  std::string gbkHtml;
  std::string wapDesc = "<wapDesc>";
  // The loop stops once the GBK text reaches 200 KiB. html keeps the UTF-8 form to compare with
  // what the reader returns, and wapDesc gets one txt and one img element per block.
  for (int k = 0; gbkHtml.size() < 200 * 1024; ++k) {
    const std::string text = "第" + std::to_string(k) + "段 说明文字说明文字说明文字";
    const std::string picture = "https://img.example/i/" + std::to_string(k) + ".jpg";
    const std::string block = "<p>" + text + "</p><img src=\"" + picture + "\">";
    html += block;
    gbkHtml += gbk(block);
    wapDesc += "<txt>" + text + "</txt><img>" + picture + "</img>";
  }
  longDescription.desc = cleanDescription(gbkHtml);
  cases.push_back({"a description of 200 KB",
                   longDescription,
                   {{"description", html}, {"wireless_desc", wapDesc + "</wapDesc>"}}});
  return cases;
}

// Columns 46 to 67 that no item above fills differently.
const std::map<std::string, std::string> kLayout67Defaults = {
    {"buyareatype", "0"},
    {"global_stock_type", "-1"},
    {"global_stock_country", ""},
    {"sub_stock_type", "1"},
    {"sell_promise", "1"},
    {"custom_design_flag", ""},
    {"barcode", ""},
    {"newprepay", "1"},
    {"cpv_memo", ""},
    {"qualification", "%7B%7D"},
    {"add_qualification", "1"},
    {"o2o_bind_service", ""},
    {"tmall_extend", ""},
    {"product_combine", ""},
    {"tmall_item_prop_combine", ""},
    {"taoschema_extend", ""},
};

// All cases go into one file. The checks below show it starts with the UTF-16LE bytes of the
// header and ends in "\n" as its two UTF-16LE bytes.
TEST(PackageFile, Layout67ReadsBackWithItsHeaderAndEveryFieldInItsForm) {
  TestFolder folder;
  const std::vector<Layout67Case> cases = layout67Cases();
  std::string rows;
  for (const Layout67Case& c : cases) {
    rows += packageRow(c.item, PackageFormat::assistant67, "mall.example");
  }
  const fs::path file = folder.path() / "package.csv";
  std::string error;
  ASSERT_TRUE(writePackageFile(file, PackageFormat::assistant67, rows, &error)) << error;

  std::string bytes;
  ASSERT_TRUE(readWholeFile(file, bytes));
  const std::string header = "version 1.00\n" + joinedUtf8(layout67Names(), "\t") + "\n" +
                             joinedUtf8(layout67ChineseNames(), "\t") + "\n";
  EXPECT_TRUE(bytes.starts_with(utf16LeFileBytes(header)));
  EXPECT_TRUE(bytes.ends_with(std::string("\n\0", 2)));

  const auto records = readUtf16TabStrictly(file, 1 << 20);
  ASSERT_TRUE(records.has_value());
  ASSERT_EQ(records->size(), 3 + cases.size());
  EXPECT_EQ((*records)[0], std::vector<std::string>{"version 1.00"});
  EXPECT_EQ((*records)[1], layout67Names());
  EXPECT_EQ((*records)[2], layout67ChineseNames());
  const std::vector<std::string> names = layout67Names();
  // Every name looked up must be in layout67Names; a missing name would give names.size() as the
  // index.
  const auto column = [&](const std::string& name) {
    return static_cast<size_t>(std::find(names.begin(), names.end(), name) - names.begin());
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::vector<std::string>& row = (*records)[3 + i];
    ASSERT_EQ(row.size(), 67u) << cases[i].name;
    for (const auto& [name, value] : cases[i].fields) {
      EXPECT_EQ(row[column(name)], value) << cases[i].name << ": " << name;
    }
    for (const auto& [name, value] : kLayout67Defaults) {
      EXPECT_EQ(row[column(name)], value) << cases[i].name << ": " << name;
    }
  }
}

// The first 45 columns of layouts 5 and 67 must agree once layout 5's GBK is read as UTF-8. Record
// 0, the version line, is skipped because layout 5 pads it with commas.
TEST(PackageFile, Layout67CarriesWhat5XCarriesInItsFirst45Columns) {
  TestFolder folder;
  const std::vector<Layout67Case> cases = layout67Cases();
  std::string rows5;
  std::string rows67;
  for (const Layout67Case& c : cases) {
    rows5 += packageRow(c.item, PackageFormat::assistant5, "mall.example");
    rows67 += packageRow(c.item, PackageFormat::assistant67, "mall.example");
  }
  ASSERT_TRUE(writePackageFile(folder.path() / "5.csv", PackageFormat::assistant5, rows5));
  ASSERT_TRUE(writePackageFile(folder.path() / "67.csv", PackageFormat::assistant67, rows67));
  const auto records5 = readCsvStrictly(folder.path() / "5.csv", 1 << 20);
  const auto records67 = readUtf16TabStrictly(folder.path() / "67.csv", 1 << 20);
  ASSERT_TRUE(records5.has_value() && records67.has_value());
  ASSERT_EQ(records5->size(), records67->size());
  // Zero-based index of the skuProps column.
  constexpr size_t kSkuColumn = 30;
  for (size_t r = 1; r < records5->size(); ++r) {
    for (size_t i = 0; i < 45; ++i) {
      const std::string in67 = (*records67)[r][i];
      const std::string in5 = gbkToUtf8((*records5)[r][i]);
      // Record 2 holds the Chinese names, and column 39 is the only name that differs between the
      // layouts.
      if (r == 2 && i == 39) {
        // The one Chinese name the listing tool changed.
        EXPECT_EQ(in5, "账户名称");
        EXPECT_EQ(in67, "用户名称");
      } else if (r >= 3 && i == kSkuColumn) {
        // 5.X closes the SKU list with one more ";".
        EXPECT_EQ(in5, in67 + ";") << cases[r - 3].name;
      } else {
        EXPECT_EQ(in67, in5) << "record " << r << ", column " << i + 1;
      }
    }
  }
}

// The old 10000-byte file is replaced whole, so nothing of it remains after the header.
TEST(PackageFile, WithoutRowsHoldsTheHeaderAloneAndReplacesTheOldFile) {
  TestFolder folder;
  const fs::path file = folder.path() / "package.csv";
  ASSERT_TRUE(writeFileAtomically(file, std::string(10000, 'x')));
  ASSERT_TRUE(writePackageFile(file, PackageFormat::assistant5, ""));
  std::string bytes;
  ASSERT_TRUE(readWholeFile(file, bytes));
  EXPECT_EQ(bytes, packageHeader(PackageFormat::assistant5));
}

// A missing parent folder is not created; the write fails and leaves a message in error.
TEST(PackageFile, ReportsAFolderThatDoesNotExist) {
  TestFolder folder;
  std::string error;
  EXPECT_FALSE(writePackageFile(folder.path() / "missing" / "package.csv",
                                PackageFormat::assistant4, "", &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace shopmover
