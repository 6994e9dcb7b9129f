#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "collect/CollectionRun.h"
#include "itemlist/listFile.h"
#include "net/curlGlobal.h"
#include "platform/runDirectory.h"
#include "simRun.h"
#include "tests/support/testFolder.h"
#include "text/gbkText.h"

namespace shopmover::e2e {
namespace {

namespace fs = std::filesystem;

// A long run against a marketplace that drops and stalls requests: it ends,
// accounts for every item and leaves a package whose every picture is there.
TEST(Reliability, RunThroughDroppedAndStalledRequestsLeavesAWholePackage) {
  initNetworking();
  sim::SimServer server({.itemCount = 200, .dropShare = 0.10, .stallShare = 0.05, .stallMs = 3000});
  const AppKeyList keys = loadPresetKeys(server.baseUrl());
  ASSERT_FALSE(keys.empty());
  TestFolder folder;
  Settings settings;
  settings.downloadDescPictures = true;
  settings.pictureFailurePolicy = PictureFailurePolicy::retryThenRemove;
  RecordingHost host(storeItems(server, 200), settings);
  CollectionRun run(host, keys, servicesOf(server, 2), kTestGatewaySecond);
  ASSERT_TRUE(run.startRun(run.planRun(gbkFromPath(folder.path() / "shop.csv"))).started);

  const std::optional<RunCompletion> completion = host.waitForEnd(std::chrono::seconds(600));
  ASSERT_TRUE(completion.has_value()) << "the run did not end";
  EXPECT_EQ(completion->total, 200);
  EXPECT_EQ(completion->succeeded + completion->failed, 200);
  EXPECT_GT(completion->succeeded, 100);
  ASSERT_TRUE(completion->packageWritten);

  // A dropped or stalled gateway reply is asked for again: an item fails
  // only when its fourth request fails too.
  std::map<std::string, int> requestsPerItem;
  for (const sim::ReceivedRequest& request : gatewayRequests(server)) {
    ++requestsPerItem[queryValue(request.target, "num_iid")];
  }
  int askedAgain = 0;
  for (const auto& [item, requests] : requestsPerItem) askedAgain += requests > 1 ? 1 : 0;
  EXPECT_GT(askedAgain, 0);
  if (completion->failed > 0) {
    const auto failedRows = readListFile(folder.path() / "shop.failed.txt");
    ASSERT_TRUE(failedRows.has_value());
    // An item whose main pictures were all dropped fails without a fourth request.
    const std::vector<std::string> lines = host.lines();
    for (const ItemListRow& row : *failedRows) {
      const bool noMainPicture = std::any_of(lines.begin(), lines.end(), [&row](const auto& line) {
        return containsText(line, gbk("ID：") + row.id) &&
               containsText(line, gbk("没有可用的主图"));
      });
      if (!noMainPicture) {
        EXPECT_EQ(requestsPerItem[row.id], 4) << row.id;
      }
    }
  }

  const auto rows = packageRows(folder.path() / "shop.csv");
  EXPECT_EQ(rows.size(), static_cast<size_t>(completion->succeeded));
  for (const auto& row : rows) {
    for (const std::string& entry : splitText(row[kPicturesColumn], "|;")) {
      if (entry.empty()) continue;
      EXPECT_TRUE(fs::exists(folder.path() / "shop" / (entry.substr(0, 32) + ".tbi"))) << entry;
    }
    for (const std::string& file : referencedFiles(row[kDescriptionColumn])) {
      EXPECT_TRUE(fs::exists(pathFromGbk(file))) << file;
    }
  }
}

}  // namespace
}  // namespace shopmover::e2e
