#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "collect/item/contentRules.h"
#include "collect/package/packageLayouts.h"
#include "collect/package/packageWriter.h"
#include "platform/atomicFile.h"
#include "tests/support/strictCsv.h"
#include "tests/support/testFolder.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

namespace fs = std::filesystem;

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
  ASSERT_EQ(lines.size(), 4u);  // three lines and the empty rest after the last CR LF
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

TEST(PackageRow, Layout4HoldsEveryColumnInPlace) {
  EXPECT_EQ(packageRow(fullItem(), PackageFormat::assistant4, "detail.example"),
            gbk("\"连衣裙 夏季\",50010850,\",123,456,\",0,\"浙江\",\"杭州\",\"1\",42.6,0,9,7,2,"
                "5.00,20.00,10.00,,,0,1,1,0,1,\"2013-10-30 12:00:00\",,\"<p>好</p>\",,"
                "\"20000:3275069;\",,,0,0,\"2013-10-31 08:00:00\",200,,0,"
                "\"0123456789abcdef0123456789abcdef:1:0:|;\",\"\",\"42.6:5::1627207:28341;;\","
                "\"20000\",\"abc\",\"X1\",\"1627207:28341:red;;\",0,\"520000000001\",520000000001,"
                "\"http://detail.example/item.htm?id=520000000001&\"\r\n"));
}

TEST(PackageRow, Layout5HoldsEveryColumnInPlace) {
  EXPECT_EQ(packageRow(fullItem(), PackageFormat::assistant5, "detail.example"),
            gbk("\"连衣裙 夏季\",50010850,\",123,456,\",1,\"浙江\",\"杭州\",1,42.6,0,9,7,2,"
                "5.00,20.00,10.00,0,1,1,0,\"2013-10-30 12:00:00\",\"<p>好</p>\","
                "\"20000:3275069;\",0,0,\"2013-10-31 08:00:00\",200,,0,"
                "\"0123456789abcdef0123456789abcdef:1:0:|;\",\"\",\"42.6:5::1627207:28341;;\","
                "\"20000\",\"abc\",\"X1\",\"1627207:28341:red;\",0,520000000001,0,2,,1,0,0,,"
                "\"mysize_tp:-1\",bulk:0.5,1.2\r\n"));
}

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
  std::vector<std::string> fields;
  for (const PackageColumn& column : packageLayout(format).columns) {
    std::string value = fieldValue(column, item, {.mallHost = "mall.example"});
    if (column.writer.form == FieldForm::prequoted) value = replaceAll(value, "\"\"", "\"");
    fields.push_back(std::move(value));
  }
  return fields;
}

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

TEST(PackageFile, WithoutRowsHoldsTheHeaderAloneAndReplacesTheOldFile) {
  TestFolder folder;
  const fs::path file = folder.path() / "package.csv";
  ASSERT_TRUE(writeFileAtomically(file, std::string(10000, 'x')));
  ASSERT_TRUE(writePackageFile(file, PackageFormat::assistant5, ""));
  std::string bytes;
  ASSERT_TRUE(readWholeFile(file, bytes));
  EXPECT_EQ(bytes, packageHeader(PackageFormat::assistant5));
}

TEST(PackageFile, ReportsAFolderThatDoesNotExist) {
  TestFolder folder;
  std::string error;
  EXPECT_FALSE(writePackageFile(folder.path() / "missing" / "package.csv",
                                PackageFormat::assistant4, "", &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace shopmover
