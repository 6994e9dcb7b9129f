#include "collect/package/packageWriter.h"

#include "net/ServiceConfig.h"
#include "platform/atomicFile.h"
#include "text/gbkText.h"

namespace shopmover {

namespace {

// Builds one CSV row column by column. Quoted values have their double quotes
// doubled; a bare value that a CSV reader would split or end early is quoted
// the same way, so every row keeps its column count.
class RowBuilder {
 public:
  RowBuilder& bare(std::string_view value) {
    if (containsText(value, ",") || containsText(value, "\"") || containsText(value, "\r") ||
        containsText(value, "\n")) {
      return quoted(value);
    }
    separate();
    row_ += value;
    return *this;
  }

  RowBuilder& quoted(std::string_view value) {
    separate();
    row_ += '"';
    row_ += replaceAll(value, "\"", "\"\"");
    row_ += '"';
    return *this;
  }

  // The description's quotes arrive doubled already (cleanDescription).
  RowBuilder& description(std::string_view value) {
    separate();
    row_ += '"';
    row_ += value;
    row_ += '"';
    return *this;
  }

  std::string finish() {
    row_ += "\r\n";
    return std::move(row_);
  }

 private:
  void separate() {
    if (!first_) row_ += ',';
    first_ = false;
  }

  bool first_ = true;
  std::string row_;
};

std::string rowOfLayout4(const ItemRecord& item, std::string_view mallHost) {
  std::string link = serviceAddress(mallHost, "/item.htm?id=" + item.num_iid);
  link += '&';
  RowBuilder row;
  row.quoted(item.title).bare(item.cid).quoted(item.seller_cids).bare("0");
  row.quoted(item.state).quoted(item.city).quoted("1").bare(item.price).bare("0");
  row.bare(item.num).bare(item.valid_thru).bare(item.freight_payer);
  row.bare(item.post_fee).bare(item.ems_fee).bare(item.express_fee);
  row.bare("").bare("").bare("0").bare(item.has_warranty).bare("1").bare("0").bare("1");
  row.quoted(item.list_time).bare("").description(item.desc).bare("").quoted(item.props);
  row.bare("").bare("").bare("0").bare("0").quoted(item.modified).bare(item.approve_status);
  row.bare("").bare("0").quoted(item.pictures).quoted("").quoted(item.skus);
  row.quoted(item.input_pids).quoted(item.input_str).quoted(item.outer_id);
  row.quoted(item.property_alias + ";").bare("0");
  row.quoted(item.num_iid).bare(item.num_iid).quoted(link);
  return row.finish();
}

std::string rowOfLayout5(const ItemRecord& item) {
  RowBuilder row;
  row.quoted(item.title).bare(item.cid).quoted(item.seller_cids).bare("1");
  row.quoted(item.state).quoted(item.city).bare("1").bare(item.price).bare("0");
  row.bare(item.num).bare(item.valid_thru).bare(item.freight_payer);
  row.bare(item.post_fee).bare(item.ems_fee).bare(item.express_fee);
  row.bare("0").bare(item.has_warranty).bare("1").bare("0");
  row.quoted(item.list_time).description(item.desc).quoted(item.props).bare("0").bare("0");
  row.quoted(item.modified).bare(item.approve_status).bare("").bare("0");
  row.quoted(item.pictures).quoted("").quoted(item.skus);
  row.quoted(item.input_pids).quoted(item.input_str).quoted(item.outer_id);
  row.quoted(item.property_alias).bare("0").bare(item.num_iid).bare("0").bare("2");
  row.bare("").bare("1").bare("0").bare("0").bare("");
  row.quoted(item.features).bare(item.item_size).bare(item.item_weight);
  return row.finish();
}

}  // namespace

std::string packageHeader(PackageFormat format) {
  if (format == PackageFormat::assistant4) {
    static const std::string kLayout4 = gbk(
        "宝贝名称,宝贝类目,店铺类目,新旧程度,省,城市,出售方式,宝贝价格,加价幅度,宝贝数量,有效期,"
        "运费承担,平邮,EMS,快递,付款方式,支付宝,发票,保修,自动重发,放入仓库,橱窗推荐,开始时间,"
        "心情故事,宝贝描述,宝贝图片,宝贝属性,团购价,最小团购件数,邮费模版ID,会员打折,修改时间,"
        "上传状态,图片状态,返点比例,新图片,视频,销售属性组合,用户输入ID串,用户输入名-值对,"
        "商家编码,销售属性别名,代充类型,宝贝编号,数字ID,宝贝链接 \r\n");
    return kLayout4;
  }
  static const std::string kLayout5 =
      "version 1.00" + std::string(46, ',') + "\r\n" +
      "title,cid,seller_cids,stuff_status,location_state,location_city,item_type,price,"
      "auction_increment,num,valid_thru,freight_payer,post_fee,ems_fee,express_fee,has_invoice,"
      "has_warranty,approve_status,has_showcase,list_time,description,cateProps,postage_id,"
      "has_discount,modified,upload_fail_msg,picture_status,auction_point,picture,video,skuProps,"
      "inputPids,inputValues,outer_id,propAlias,auto_fill,num_id,local_cid,navigation_type,"
      "user_name,syncStatus,is_lighting_consigment,is_xinpin,foodparame,features,item_size,"
      "item_weight\r\n" +
      gbk("宝贝名称,宝贝类目,店铺类目,新旧程度,省,城市,出售方式,宝贝价格,加价幅度,宝贝数量,"
          "有效期,运费承担,平邮,EMS,快递,发票,保修,放入仓库,橱窗推荐,开始时间,宝贝描述,宝贝属性,"
          "邮费模版ID,会员打折,修改时间,上传状态,图片状态,返点比例,新图片,视频,销售属性组合,"
          "用户输入ID串,用户输入名-值对,商家编码,销售属性别名,代充类型,数字ID,本地ID,宝贝分类,"
          "账户名称,宝贝状态,闪电发货,新品,食品专项,尺码库,物流体积,物流重量\r\n");
  return kLayout5;
}

std::string packageRow(const ItemRecord& item, PackageFormat format, std::string_view mallHost) {
  return format == PackageFormat::assistant4 ? rowOfLayout4(item, mallHost) : rowOfLayout5(item);
}

bool writePackageFile(const std::filesystem::path& file, PackageFormat format,
                      std::string_view rows, std::string* error) {
  std::string bytes = packageHeader(format);
  bytes += rows;
  return writeFileAtomically(file, bytes, error);
}

}  // namespace shopmover
