// A store collected against the simulated marketplace into a package of
// layout 67, the listing tool's own current form, and read back strictly.

#include <gtest/gtest.h>

#include <algorithm>

#include "collect/CollectionRun.h"
#include "net/curlGlobal.h"
#include "platform/codePage.h"
#include "platform/runDirectory.h"
#include "simRun.h"
#include "tests/support/strictCsv.h"
#include "tests/support/testFolder.h"
#include "text/gbkText.h"

namespace shopmover::e2e {
namespace {

namespace fs = std::filesystem;

// The simulated store's size; the package read back must hold three header records plus one row
// per item, so 12 items give 15 records.
constexpr size_t kItems = 12;

// The value id the item's properties give `pid`.
std::string valueIdOf(const sim::SimItem& item, const std::string& pid) {
  // Properties are "pid:value" pairs split on ';'; the first pair starting with pid and a colon
  // gives what follows it. With props "1:10;20:200" and pid "20" the result is "200"; with no such
  // pair it is empty.
  for (const std::string& pair : splitText(item.props, ";")) {
    if (pair.starts_with(pid + ":")) return pair.substr(pid.size() + 1);
  }
  return {};
}

class ListingToolPackageTest : public ::testing::Test {
 protected:
  // Networking is set up once for the suite, before any server or run starts.
  static void SetUpTestSuite() { initNetworking(); }
  void SetUp() override {
    // A fresh server per test, so its request log holds only this test's gateway requests.
    sim_ = std::make_unique<sim::SimServer>(sim::SimOptions{.itemCount = kItems});
    keys_ = loadPresetKeys(sim_->baseUrl());
  }

  TestFolder folder_;
  std::unique_ptr<sim::SimServer> sim_;
  AppKeyList keys_;
};

TEST_F(ListingToolPackageTest, StoreCollectedInLayout67ReadsBackWithEveryItemInPlace) {
  Settings settings;
  settings.packageFormat = PackageFormat::assistant67;
  settings.downloadDescPictures = true;
  settings.pictureFailurePolicy = PictureFailurePolicy::remove;
  RecordingHost host(storeItems(*sim_, kItems), settings);
  CollectionRun run(host, keys_, servicesOf(*sim_), kTestGatewaySecond);
  const fs::path package = folder_.path() / "shop.csv";
  // planRun takes the package path in GBK; if startRun does not start, nothing below could run.
  ASSERT_TRUE(run.startRun(run.planRun(gbkFromPath(package))).started);
  const std::optional<RunCompletion> completion = host.waitForEnd();
  ASSERT_TRUE(completion.has_value());
  EXPECT_TRUE(completion->packageWritten);
  // Every item must succeed, so each row below can be matched to its catalogue item.
  EXPECT_EQ(completion->succeeded, static_cast<int>(kItems));

  // The gateway was asked for the selling point, which only this layout carries.
  for (const sim::ReceivedRequest& request : gatewayRequests(*sim_)) {
    // The fields value is URL-encoded ("%2C" is a comma), so sell_point must be the first field
    // asked for.
    EXPECT_TRUE(queryValue(request.target, "fields").starts_with("sell_point%2C"))
        << request.target;
  }

  // Layout 67 is UTF-16 text with tab-separated fields; an empty optional means the file could not
  // be read that way.
  const auto records = readUtf16TabStrictly(package);
  ASSERT_TRUE(records.has_value());
  // Record 0 is the version line, record 1 the column names, record 2 a second header of the same
  // width, then one row per item.
  ASSERT_EQ(records->size(), 3 + kItems);
  EXPECT_EQ((*records)[0], std::vector<std::string>{"version 1.00"});
  const std::vector<std::string>& names = (*records)[1];
  ASSERT_EQ(names.size(), 67u);
  EXPECT_EQ((*records)[2].size(), 67u);
  // Finds a column by its name in record 1, so the test does not depend on column order; a missing
  // name fails the test and yields an empty string instead of reading past the row.
  const auto field = [&](const std::vector<std::string>& row, std::string_view name) {
    const auto at = std::find(names.begin(), names.end(), name);
    EXPECT_NE(at, names.end()) << name;
    return at == names.end() ? std::string() : row[static_cast<size_t>(at - names.begin())];
  };

  int storedDescriptionPictures = 0;
  for (size_t r = 3; r < records->size(); ++r) {
    const std::vector<std::string>& row = (*records)[r];
    ASSERT_EQ(row.size(), 67u);
    // Rows are matched by num_id, since their order in the package is not checked.
    const sim::SimItem* item = sim_->catalogue().findItem(field(row, "num_id"));
    ASSERT_NE(item, nullptr);
    SCOPED_TRACE(item->id);

    EXPECT_EQ(field(row, "subtitle"), gbkToUtf8(item->sellPoint));
    // One ';' per SKU and nothing else: 3 SKUs give ";;;".
    EXPECT_EQ(field(row, "sku_barcode"), std::string(item->skus.size(), ';'));
    const std::string skuProps = field(row, "skuProps");
    // Two semicolons per SKU, for example 4 for 2 SKUs, and no empty entry at the end.
    EXPECT_EQ(occurrences(skuProps, ";"), static_cast<int>(item->skus.size() * 2));
    EXPECT_FALSE(skuProps.ends_with(";;"));
    // The input pids are taken as one pid, written as "pid:valueId:text;"; with pid "5", props
    // "5:50" and text "abc" the field is "5:50:abc;". An item without input pids leaves it empty.
    EXPECT_EQ(field(row, "input_custom_cpv"),
              item->inputPids.empty() ? std::string()
                                      : item->inputPids + ":" + valueIdOf(*item, item->inputPids) +
                                            ":" + gbkToUtf8(item->inputStr) + ";");

    // Every picture entry carries the web address it was read from.
    std::vector<std::string> addresses = item->itemImages;
    // An entry may name a main picture or a property picture.
    for (const sim::SimPropImage& picture : item->propImages) addresses.push_back(picture.url);
    // Empty entries come from separators at the ends and are skipped.
    for (const std::string& entry : splitText(field(row, "picture"), ";")) {
      if (entry.empty()) continue;
      const std::string address = fieldBetween(entry, "|", "");
      EXPECT_NE(std::find(addresses.begin(), addresses.end(), address), addresses.end()) << entry;
    }

    // The description points at local files; the mobile description at the
    // web addresses they came from, in the same order, and never at a picture
    // the policy removed.
    const std::string description = field(row, "description");
    const std::string wapDesc = field(row, "wireless_desc");
    EXPECT_TRUE(wapDesc.starts_with("<wapDesc><txt>")) << wapDesc;
    EXPECT_TRUE(wapDesc.ends_with("</wapDesc>")) << wapDesc;
    // Unlike the description, the mobile description must name no local file.
    EXPECT_EQ(wapDesc.find("file:"), std::string::npos) << wapDesc;
    EXPECT_NE(wapDesc.find("<txt>“七天无理由退换”… 数量有限， \"先到先得\"</txt>"),
              std::string::npos)
        << wapDesc;
    const int pictures = occurrences(wapDesc, "<img>");
    // Each <img> in the mobile description matches one img tag in the description, in either case,
    // so a removed picture is gone from both.
    EXPECT_EQ(pictures, occurrences(description, "<img ") + occurrences(description, "<IMG "));
    // Every mobile picture must be a web address on the simulator's /img/ path.
    EXPECT_EQ(pictures, occurrences(wapDesc, "<img>" + sim_->baseUrl() + "/img/"));
    for (const auto& [path, picture] : sim_->catalogue().pictures) {
      // Under the remove policy an empty picture must not appear in the mobile description at all.
      if (picture.kind == sim::PictureKind::empty) {
        EXPECT_EQ(wapDesc.find(sim_->baseUrl() + gbkToUtf8(path)), std::string::npos) << path;
      }
    }
    storedDescriptionPictures += occurrences(description, "file://");
  }
  // At least one description picture stored as a local file across all rows shows the download
  // took place.
  EXPECT_GT(storedDescriptionPictures, 0);
}

}  // namespace
}  // namespace shopmover::e2e
