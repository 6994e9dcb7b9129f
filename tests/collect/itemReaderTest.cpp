/*
 * Checks readItemBasics and readItemDescription, which turn a loaded item reply into the fields of
 * an ItemRecord and into description text that can sit in a CSV cell. replyOf wraps item elements
 * in the response framing, and kThreeSkus gives the SKU tests a fixed list. Settings reach the
 * readers through runOptionsOf, and the tests trace price percent, decimals, uniform stock and
 * replacement pairs through to skus, price, num, title and description. The last test reads a
 * recorded reply file and checks the fields against it.
 */
#include <gtest/gtest.h>

#include <memory>

#include "collect/item/gatewayAnswer.h"
#include "collect/item/itemReader.h"
#include "platform/atomicFile.h"
#include "platform/codePage.h"
#include "text/XmlDocument.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

// A document is not moved (its values view its own text): handed out on the heap.
std::unique_ptr<XmlDocument> replyOf(std::string_view itemElements) {
  auto reply = std::make_unique<XmlDocument>();
  // The document is built whole before loading: declaration, response root, item, then the given
  // elements.
  const std::string xml = std::string("<?xml version=\"1.0\" encoding=\"utf-8\" ?>") +
                          "<item_get_response><item>" + std::string(itemElements) +
                          "</item></item_get_response>";
  // EXPECT rather than ASSERT, since gtest's ASSERT macros cannot be used in a function that
  // returns a value; a failed load is reported and the document is returned as it stands.
  EXPECT_TRUE(reply->load(xml));
  return reply;
}

// Prices 10, 20 and 30 with quantities 1, 2 and 3; the second SKU's outer_id is empty, so the
// tests see an empty field kept in its place.
constexpr std::string_view kThreeSkus =
    "<skus>"
    "<sku><price>10.00</price><quantity>1</quantity><outer_id>A</outer_id>"
    "<properties>1:1</properties></sku>"
    "<sku><price>20.00</price><quantity>2</quantity><outer_id></outer_id>"
    "<properties>1:2</properties></sku>"
    "<sku><price>30.00</price><quantity>3</quantity><outer_id>C</outer_id>"
    "<properties>1:3</properties></sku>"
    "</skus>";

TEST(ReadItemBasics, ListsSkusInDocumentOrderWithAClosingSemicolon) {
  const ItemRecord item =
      readItemBasics(*replyOf(kThreeSkus), RunOptions{}, PackageFormat::assistant5);
  // Each SKU becomes price:quantity:outer_id:properties; and one more semicolon closes the list,
  // so a reply with no SKUs gives a lone ";".
  EXPECT_EQ(item.skus, "10.00:1:A:1:1;20.00:2::1:2;30.00:3:C:1:3;;");
}

TEST(ReadItemBasics, ReadsTheSellingPointAndCountsTheSkus) {
  const ItemRecord item = readItemBasics(
      *replyOf(std::string(kThreeSkus) + "<sell_point>两件包邮\t&quot;现货&quot;</sell_point>"),
      RunOptions{}, PackageFormat::assistant67);
  // Plain text: the reply's references are decoded.
  EXPECT_EQ(item.sell_point, gbk("两件包邮\t\"现货\""));
  // skuCount counts the sku elements: 3 here.
  EXPECT_EQ(item.skuCount, 3);
  const ItemRecord plain =
      readItemBasics(*replyOf("<title>t</title>"), RunOptions{}, PackageFormat::assistant67);
  // An item without sell_point or skus gives an empty string and a count of 0.
  EXPECT_EQ(plain.sell_point, "");
  EXPECT_EQ(plain.skuCount, 0);
}

TEST(ReadItemBasics, AdjustsEverySkuAndTheItemPriceOnce) {
  Settings settings;
  settings.adjustPrice = true;
  settings.pricePercent = "200";
  settings.uniformStock = true;
  settings.stockCount = "050";
  const ItemRecord item =
      readItemBasics(*replyOf(std::string(kThreeSkus) + "<price>5.50</price><num>8</num>"),
                     runOptionsOf(settings), settings.packageFormat);
  // A 200 percent price turns 10.00, 20.00 and 30.00 into 20, 40 and 60, with trailing zeros
  // dropped. The stock figure 050 is read as 50 and replaces each SKU's quantity.
  EXPECT_EQ(item.skus, "20:50:A:1:1;40:50::1:2;60:50:C:1:3;;");
  // The item price 5.50 doubles to 11.00, written as 11, and is adjusted once, not once per SKU.
  EXPECT_EQ(item.price, "11");
  // The item's quantity is the sum of its SKUs' quantities.
  EXPECT_EQ(item.num, "150");
}

TEST(ReadItemBasics, UniformStockSetsTheQuantityOfAnItemWithoutSkus) {
  Settings settings;
  settings.uniformStock = true;
  settings.stockCount = "50";
  // With no SKUs, the uniform figure replaces the reply's num of 76 directly.
  EXPECT_EQ(
      readItemBasics(*replyOf("<num>76</num>"), runOptionsOf(settings), settings.packageFormat).num,
      "50");
  // A box that names no figure (a run refuses it at its start) leaves the stock alone.
  settings.stockCount = "50件";
  EXPECT_EQ(
      readItemBasics(*replyOf("<num>76</num>"), runOptionsOf(settings), settings.packageFormat).num,
      "76");
}

TEST(ReadItemBasics, RoundsEverySkuPriceAndTheItemPriceToTheDecimalsKept) {
  Settings settings;
  settings.adjustPrice = true;
  settings.pricePercent = "33.3";
  settings.priceDecimals = "1";
  // At 33.3 percent with one decimal kept, the values round as 3.33 to 3.3, 6.66 to 6.7, 9.99 to
  // 10.0 written as 10, and 1.8315 to 1.8.
  const ItemRecord item = readItemBasics(*replyOf(std::string(kThreeSkus) + "<price>5.50</price>"),
                                         runOptionsOf(settings), settings.packageFormat);
  // 3.33, 6.66, 9.99 and 1.8315 before rounding.
  EXPECT_EQ(item.skus, "3.3:1:A:1:1;6.7:2::1:2;10:3:C:1:3;;");
  EXPECT_EQ(item.price, "1.8");
}

TEST(ReadItemBasics, ReadsEveryFieldThroughItsRule) {
  Settings settings;
  settings.packageFormat = PackageFormat::assistant4;
  // The checks below show each rule: in the title, the reference is decoded and both '&' and '*'
  // become spaces; location splits into state and city in GBK; seller becomes freight_payer 2;
  // onsale becomes approve_status 200; true becomes has_warranty 1; props and property_alias gain
  // a closing semicolon; desc stays empty in the record.
  const ItemRecord item = readItemBasics(
      *replyOf("<title>A&amp;B*C</title><cid>50010850</cid><seller_cids>,1,</seller_cids>"
               "<location><state>浙江</state><city>杭州</city></location>"
               "<price>35.50</price><num>9</num><features>f</features><item_size>s</item_size>"
               "<item_weight>w</item_weight><valid_thru>7</valid_thru>"
               "<freight_payer>seller</freight_payer><ems_fee>20</ems_fee>"
               "<express_fee>10</express_fee><post_fee>5</post_fee><list_time>lt</list_time>"
               "<props>1:2;3:4</props><modified>m</modified><approve_status>onsale</approve_status>"
               "<has_warranty>true</has_warranty><input_pids>ip</input_pids>"
               "<input_str>is</input_str><outer_id>o</outer_id>"
               "<property_alias>1:2:red</property_alias><desc>&quot;x&quot;,y</desc>"),
      runOptionsOf(settings), settings.packageFormat);
  EXPECT_EQ(item.title, "A B C");
  EXPECT_EQ(item.cid, "50010850");
  EXPECT_EQ(item.seller_cids, ",1,");
  EXPECT_EQ(item.state, gbk("浙江"));
  EXPECT_EQ(item.city, gbk("杭州"));
  EXPECT_EQ(item.price, "35.50");
  EXPECT_EQ(item.num, "9");
  EXPECT_EQ(item.features, "f");
  EXPECT_EQ(item.item_size, "s");
  EXPECT_EQ(item.item_weight, "w");
  EXPECT_EQ(item.valid_thru, "7");
  EXPECT_EQ(item.freight_payer, "2");
  EXPECT_EQ(item.ems_fee, "20");
  EXPECT_EQ(item.express_fee, "10");
  EXPECT_EQ(item.post_fee, "5");
  EXPECT_EQ(item.list_time, "lt");
  EXPECT_EQ(item.props, "1:2;3:4;");
  EXPECT_EQ(item.modified, "m");
  EXPECT_EQ(item.approve_status, "200");
  EXPECT_EQ(item.has_warranty, "1");
  EXPECT_EQ(item.skus, ";");
  EXPECT_EQ(item.input_pids, "ip");
  EXPECT_EQ(item.input_str, "is");
  EXPECT_EQ(item.outer_id, "o");
  EXPECT_EQ(item.property_alias, "1:2:red;");
  EXPECT_EQ(item.desc, "");
  // The description comes only through readItemDescription, where each quote is doubled and the
  // comma is made full-width.
  EXPECT_EQ(readItemDescription(*replyOf("<desc>&quot;x&quot;,y</desc>"), RunOptions{}),
            gbk("\"\"x\"\"，y"));
}

TEST(ReadItemBasics, ReplacementPairsApplyToTitleAndDescriptionBeforeCleaning) {
  Settings settings;
  // Pairs apply in order. The pair with an empty from is skipped, since its x never appears, and a
  // to a changes nothing.
  settings.replaceFrom = {gbk("QQ123"), "", "a"};
  settings.replaceTo = {gbk("微信, \"店\""), "x", "a"};
  const auto reply = replyOf("<title>QQ123 a*b</title><desc>QQ123,QQ123</desc>");
  // The title is cleaned after replacement, so its '*' becomes a space while the comma and quotes
  // that the pair wrote stay.
  EXPECT_EQ(readItemBasics(*reply, runOptionsOf(settings), settings.packageFormat).title,
            gbk("微信, \"店\" a b"));
  // What a pair puts into the description is cleaned like the rest: its
  // quotes doubled and its commas made full-width, so the CSV stays whole.
  EXPECT_EQ(readItemDescription(*reply, runOptionsOf(settings)),
            gbk("微信， \"\"店\"\"，微信， \"\"店\"\""));
}

TEST(ReadItemBasics, ReplacementPairsLeaveTheDescriptionsTagsAlone) {
  Settings settings;
  // The third pair is empty on both sides and changes nothing.
  settings.replaceFrom = {"13800138000", gbk("旗舰店"), ""};
  settings.replaceTo = {gbk("请咨询客服"), "shop", ""};
  // The reply escapes the description's markup once more.
  const auto reply = replyOf(
      "<title>旗舰店 13800138000</title>"
      "<desc>&lt;p&gt;电话13800138000&lt;/p&gt;&lt;IMG alt=&quot;旗舰店&quot; "
      "src=&quot;http://img.test/13800138000/a.jpg&quot;&gt;旗舰店</desc>");
  EXPECT_EQ(readItemBasics(*reply, runOptionsOf(settings), settings.packageFormat).title,
            gbk("shop 请咨询客服"));
  // The description's markup is unescaped once. Text between tags is replaced, but the number
  // inside src and the name inside alt stay as they were; attribute quotes are doubled like any
  // other quote.
  EXPECT_EQ(readItemDescription(*reply, runOptionsOf(settings)),
            gbk("<p>电话请咨询客服</p><IMG alt=\"\"旗舰店\"\" "
                "src=\"\"http://img.test/13800138000/a.jpg\"\">shop"));
}

TEST(ReadItemBasics, AnErrorReplyGivesEmptyFieldsAndTheCodesOfEmptyValues) {
  XmlDocument reply;
  ASSERT_TRUE(
      reply.load("<error_response><code>7</code><msg>App Call Limited</msg></error_response>"));
  // With no item element, every plain field reads as empty. The coded fields take the codes of an
  // empty value: freight_payer 0, approve_status 100 and has_warranty 0. The lists become a lone
  // ";".
  const ItemRecord item = readItemBasics(reply, RunOptions{}, PackageFormat::assistant5);
  EXPECT_EQ(item.title, "");
  EXPECT_EQ(item.price, "");
  EXPECT_EQ(item.skus, ";");
  EXPECT_EQ(item.props, ";");
  EXPECT_EQ(item.property_alias, ";");
  EXPECT_EQ(item.freight_payer, "0");
  EXPECT_EQ(item.approve_status, "100");
  EXPECT_EQ(item.has_warranty, "0");
  EXPECT_EQ(readItemDescription(reply, RunOptions{}), "");
}

// A reply of 2012 as the gateway sent it: "&le;" inside props_name, which is
// no XML entity, and the server's trace comment after the root element.
TEST(ReadItemBasics, ReadsAReplyOf2012AsItStands) {
  std::string body;
  ASSERT_TRUE(readWholeFile(std::string(SHOPMOVER_TEST_DATA) + "/itemGetReply2012.xml", body));
  XmlDocument reply;
  // The reply must be accepted even though it holds a reference that is no XML entity.
  ASSERT_EQ(readGatewayAnswer(body, reply).kind, AnswerKind::accepted);
  // props_name keeps that reference as raw text instead of failing the load.
  EXPECT_TRUE(reply.valueAt("item_get_response/item/props_name")
                  .find(gbk("含棉量:&le;30%;1627207:28341:颜色分类:黑色")) != std::string::npos);

  const ItemRecord item = readItemBasics(reply, RunOptions{}, PackageFormat::assistant5);
  EXPECT_EQ(item.title, gbk("杰克琼斯 2012夏装新款 纯棉圆领短袖T恤 男"));
  EXPECT_EQ(item.cid, "50000671");
  EXPECT_EQ(item.seller_cids, ",401587316,");
  EXPECT_EQ(item.state, gbk("浙江"));
  EXPECT_EQ(item.city, gbk("杭州"));
  EXPECT_EQ(item.price, "69.00");
  EXPECT_EQ(item.num, "185");
  // Each pid:vid pair is closed by a semicolon, including pairs that repeat a pid with other
  // values.
  EXPECT_EQ(item.props,
            "20000:3271369;20021:105255;20603:29957;1627207:28341;1627207:28320;20509:28314;"
            "20509:28315;");
  EXPECT_EQ(item.property_alias, gbk("1627207:28341:经典黑;"));
  // Each SKU's properties hold two pairs, so semicolons appear inside an entry, and the list still
  // ends with the extra closing semicolon.
  EXPECT_EQ(item.skus,
            "69.00:60:JJ2012T07-BS:1627207:28341;20509:28314;"
            "72.00:125:JJ2012T07-WM:1627207:28320;20509:28315;;");
  EXPECT_EQ(item.outer_id, "JJ2012T07");
  EXPECT_EQ(item.input_str, gbk("杰克琼斯"));
  EXPECT_EQ(item.list_time, "2012-06-14 20:14:37");
  EXPECT_EQ(item.valid_thru, "7");
  // The description begins with its markup unescaped and its attribute quotes doubled; on failure
  // it is printed as UTF-8 so it can be read.
  const std::string desc = readItemDescription(reply, RunOptions{});
  EXPECT_TRUE(startsWithText(
      desc, "<P><IMG align=absMiddle src=\"\"http://img03.taobaocdn.com/imgextra/i3/63526829/"))
      << gbkToUtf8(desc);
  EXPECT_TRUE(containsText(desc, gbk("纯棉T恤")));
}

}  // namespace
}  // namespace shopmover
