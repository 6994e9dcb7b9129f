#pragma once
// One collected item: the gateway reply's fields under their element names,
// the item id and the picture text of its package row. All texts are GBK; a
// field whose element is missing from the reply is empty. A plain value type.

#include <string>
#include <vector>

namespace shopmover {

// A description picture the picture pass stored: the local reference it
// wrote into the description in place of the address the description gave.
struct StoredDescriptionPicture {
  std::string localReference;  // "file:///…"
  std::string address;         // as the description wrote it
};

struct ItemRecord {
  std::string num_iid;  // from the item list, not from the reply
  std::string title;
  std::string cid;
  std::string seller_cids;
  std::string state;
  std::string city;
  std::string price;
  std::string num;
  std::string features;
  std::string item_size;
  std::string item_weight;
  std::string valid_thru;
  std::string freight_payer;
  std::string ems_fee;
  std::string express_fee;
  std::string post_fee;
  std::string list_time;
  std::string props;
  std::string modified;
  std::string approve_status;
  std::string has_warranty;
  std::string skus;
  std::string input_pids;
  std::string input_str;
  std::string outer_id;
  std::string property_alias;
  std::string desc;
  std::string sell_point;
  int skuCount = 0;      // the SKUs the reply lists
  std::string pictures;  // built by the picture pass
  // The picture files the package row names (GBK paths), noted by the picture pass.
  std::vector<std::string> pictureFiles;
  // The files of pictureFiles that stood there before the item stored them:
  // description pictures that another item or an older package names too.
  std::vector<std::string> sharedPictureFiles;
  std::vector<StoredDescriptionPicture> descriptionPictures;  // noted by the picture pass
};

}  // namespace shopmover
