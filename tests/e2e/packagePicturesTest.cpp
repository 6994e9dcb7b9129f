/*
 * Checks how a collection run against the simulated marketplace stores description and main
 * pictures, and how fetchPicture treats what a picture address answers. The fixture starts a fresh
 * 12-item server for each test, and collect() runs the whole store with the given Settings and
 * returns the host's log lines together with the package rows. The tests then sort the catalogue's
 * pictures by kind: empty answers and HTML error pages count as lost, every other kind is expected
 * as a local file. The last two tests make their own servers, one where some items' main pictures
 * all fail and one where every request stalls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "collect/CollectionRun.h"
#include "collect/pictures/pictureFetch.h"
#include "collect/pictures/pictureNames.h"
#include "itemlist/listFile.h"
#include "net/curlGlobal.h"
#include "platform/runDirectory.h"
#include "sim/pictureFiles.h"
#include "simRun.h"
#include "tests/support/testFolder.h"
#include "text/gbkText.h"

namespace shopmover::e2e {
namespace {

namespace fs = std::filesystem;

// Description pictures of a whole store, collected against the simulated
// marketplace, whose descriptions hold pictures that are fine, empty, HTML
// error pages, off the picture space and under Chinese addresses.
class PackagePicturesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { initNetworking(); }
  void SetUp() override {
    sim_ = std::make_unique<sim::SimServer>(sim::SimOptions{.itemCount = 12});
    keys_ = loadPresetKeys(sim_->baseUrl());
  }

  // Lines are the run's log lines as the host recorded them; rows are the package's rows read back
  // from shop.csv.
  struct Collected {
    std::vector<std::string> lines;
    std::vector<std::vector<std::string>> rows;
  };
  // EXPECT rather than ASSERT, because gtest's ASSERT macros only compile in functions returning
  // void; a failed start still returns whatever rows exist.
  Collected collect(const Settings& settings) {
    RecordingHost host(storeItems(*sim_, 12), settings);
    CollectionRun run(host, keys_, servicesOf(*sim_));
    // Every call writes the same shop.csv, so a test running several cases clears the picture
    // folder between them.
    EXPECT_TRUE(run.startRun(run.planRun(gbkFromPath(folder_.path() / "shop.csv"))).started);
    EXPECT_TRUE(host.waitForEnd().has_value());
    return {host.lines(), packageRows(folder_.path() / "shop.csv")};
  }

  // The addresses in an item's description of pictures of the given kind.
  std::vector<std::string> descriptionPictures(const sim::SimItem& item,
                                               sim::PictureKind kind) const {
    std::vector<std::string> addresses;
    // A picture belongs to the item when its full web address appears anywhere in the item's raw
    // description text.
    for (const auto& [path, picture] : sim_->catalogue().pictures) {
      const std::string address = sim_->baseUrl() + path;
      if (picture.kind == kind && containsText(item.desc, address)) addresses.push_back(address);
    }
    return addresses;
  }

  // The description pictures that cannot be stored: empty ones and error
  // pages, which are no pictures.
  std::vector<std::string> lostDescriptionPictures(const sim::SimItem& item) const {
    // Only empty and htmlError kinds are lost; jpegAsHtml is not, since its bytes are a picture.
    std::vector<std::string> lost = descriptionPictures(item, sim::PictureKind::empty);
    for (std::string& address : descriptionPictures(item, sim::PictureKind::htmlError)) {
      lost.push_back(std::move(address));
    }
    return lost;
  }

  TestFolder folder_;
  std::unique_ptr<sim::SimServer> sim_;
  AppKeyList keys_;
};

TEST_F(PackagePicturesTest, DescriptionPicturesBecomeLocalFilesUnderEveryPolicy) {
  struct Case {
    PictureFailurePolicy policy;
    bool lostStayRemote;
    std::string lostLine;  // one line per lost picture
  };
  // keep leaves lost addresses in the description and expects no log line; the other two policies
  // drop them and log one given line per lost picture.
  const Case cases[] = {
      {PictureFailurePolicy::keep, true, ""},
      {PictureFailurePolicy::remove, false, "字节集为0 已经删除"},
      {PictureFailurePolicy::retryThenRemove, false, "字节集为0 正在重新下载"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.policy));
    Settings settings;
    settings.downloadDescPictures = true;
    settings.pictureFailurePolicy = c.policy;
    const Collected collected = collect(settings);
    ASSERT_EQ(collected.rows.size(), 12u);

    // Summed over all rows; both totals must end above zero, so each policy case meets at least
    // one lost and one stored picture.
    int lostPictures = 0;
    int storedPictures = 0;
    for (const auto& row : collected.rows) {
      const sim::SimItem* item = sim_->catalogue().findItem(row[kItemIdColumn]);
      ASSERT_NE(item, nullptr);
      const std::string& desc = row[kDescriptionColumn];
      const std::vector<std::string> lost = lostDescriptionPictures(*item);
      lostPictures += static_cast<int>(lost.size());
      for (const std::string& address : lost) {
        // Under keep the lost address must still be in the row; under remove and retryThenRemove
        // it must be gone.
        EXPECT_EQ(containsText(desc, address), c.lostStayRemote) << address;
      }
      // A removed picture takes its whole tag along: no empty address is left.
      EXPECT_FALSE(containsText(desc, "src=\"\"\"\"", true)) << desc;
      // Every other picture now lies in the item's description folder.
      EXPECT_EQ(occurrences(desc, sim_->baseUrl()),
                c.lostStayRemote ? static_cast<int>(lost.size()) : 0);
      // The expected folder is the "shop" folder beside the package plus the per-item folder name
      // built from the row's first field; every referenced file must lie under it, exist and hold
      // at least one byte.
      const std::string folder = gbkFromPath(folder_.path() / "shop") +
                                 char(fs::path::preferred_separator) +
                                 descriptionFolderName(row[0]);
      for (const std::string& file : referencedFiles(desc)) {
        ++storedPictures;
        EXPECT_TRUE(startsWithText(file, folder)) << file;
        EXPECT_TRUE(fs::exists(pathFromGbk(file))) << file;
        EXPECT_GT(fs::file_size(pathFromGbk(file)), 0u) << file;
      }
    }
    EXPECT_GT(lostPictures, 0);
    EXPECT_GT(storedPictures, 0);
    EXPECT_EQ(countLines(collected.lines, "重新下载失败"), 0);  // the lost ones are image tags
    if (!c.lostLine.empty()) {
      // One line per lost picture: for example, 5 lost pictures across the 12 rows must give
      // exactly 5 matching lines.
      EXPECT_EQ(countLines(collected.lines, c.lostLine), lostPictures);
    }
    // Clears the stored pictures so the next policy's files cannot be mistaken for ones left by
    // this case.
    fs::remove_all(folder_.path() / "shop");
  }
}

// With taobaoSpaceOnly, a picture whose path lacks "taobao" is never fetched and stays a web
// address with a skip line; lost pictures inside the space still follow the remove policy.
TEST_F(PackagePicturesTest, PictureSpaceOnlyKeepsOtherPicturesRemoteAndRemovesLostOnes) {
  Settings settings;
  settings.downloadDescPictures = true;
  settings.taobaoSpaceOnly = true;
  settings.pictureFailurePolicy = PictureFailurePolicy::remove;
  const Collected collected = collect(settings);
  ASSERT_EQ(collected.rows.size(), 12u);

  int skipped = 0;
  int emptyFiles = 0;
  int lost = 0;
  for (const auto& row : collected.rows) {
    const sim::SimItem* item = sim_->catalogue().findItem(row[kItemIdColumn]);
    ASSERT_NE(item, nullptr);
    const std::string& desc = row[kDescriptionColumn];
    int offSpace = 0;
    for (const auto& [path, picture] : sim_->catalogue().pictures) {
      const std::string address = sim_->baseUrl() + path;
      // Off-space is decided purely by the path text not containing "taobao"; every such address
      // must survive unchanged in the row.
      if (containsText(item->desc, address) && !containsText(path, "taobao")) {
        ++offSpace;
        EXPECT_TRUE(containsText(desc, address)) << address;
      }
    }
    skipped += offSpace;
    for (const std::string& address : lostDescriptionPictures(*item)) {
      // Only lost pictures inside the picture space are counted, since off-space ones are skipped
      // before any fetch and so log no removal line.
      if (containsText(address, "taobao")) ++lost;
    }
    // The off-space pictures are then the only web addresses left in the description.
    EXPECT_EQ(occurrences(desc, sim_->baseUrl()), offSpace);
    for (const std::string& file : referencedFiles(desc)) {
      ASSERT_TRUE(fs::exists(pathFromGbk(file))) << file;
      if (fs::file_size(pathFromGbk(file)) == 0) ++emptyFiles;
    }
  }
  EXPECT_GT(skipped, 0);
  EXPECT_EQ(countLines(collected.lines, "非淘宝空间图片 已跳过"), skipped);
  // Empty pictures of the picture space follow the failure policy: no empty file.
  EXPECT_EQ(emptyFiles, 0);
  EXPECT_GT(lost, 0);
  EXPECT_EQ(countLines(collected.lines, "字节集为0 已经删除"), lost);
}

TEST_F(PackagePicturesTest, PicturesAreReadFromTheWebOnlyWithTheItemPageAsReferer) {
  // Takes the first jpeg-kind picture of the catalogue; the dereference needs the catalogue to
  // hold at least one.
  const auto& [path, picture] =
      *std::find_if(sim_->catalogue().pictures.begin(), sim_->catalogue().pictures.end(),
                    [](const auto& entry) { return entry.second.kind == sim::PictureKind::jpeg; });
  const std::string itemPage = sim_->itemPageAddress(sim_->catalogue().items.front().id);
  const ServiceConfig services = servicesOf(*sim_);
  // A good picture comes back byte for byte as the server holds it.
  EXPECT_EQ(fetchPicture(sim_->baseUrl() + path, itemPage, services, {}), picture.bytes);
  const std::vector<sim::ReceivedRequest> received = sim_->receivedRequests();
  ASSERT_FALSE(received.empty());
  // The newest request the server received is this fetch, since nothing else ran after the call.
  const auto& headers = received.back().headers;
  const auto referer = std::find_if(headers.begin(), headers.end(), [](const auto& header) {
    // Header names are compared without regard to case, so "referer" would match as well.
    return equalsIgnoreCase(header.first, "Referer");
  });
  ASSERT_NE(referer, headers.end());
  EXPECT_EQ(referer->second, itemPage);

  // An address out of a reply never reads a local file.
  const fs::path local = folder_.path() / "secret.txt";
  std::ofstream(local) << "local";
  EXPECT_EQ(fetchPicture("file://" + local.string(), itemPage, services, {}), "");
  EXPECT_EQ(fetchPicture(local.string(), itemPage, services, {}), "");
}

// Bytes decide what a picture is, not the Content-Type; an error page or an
// empty answer is none.
TEST_F(PackagePicturesTest, OnlyKnownPictureBytesAnsweredWith200AreAPicture) {
  // Per kind, whether fetchPicture must return the picture's bytes or an empty string; jpegAsHtml
  // counts as a picture because its bytes are one.
  const std::map<sim::PictureKind, bool> isPicture = {
      {sim::PictureKind::jpeg, true},       {sim::PictureKind::png, true},
      {sim::PictureKind::gif, true},        {sim::PictureKind::webp, true},
      {sim::PictureKind::jpegAsHtml, true}, {sim::PictureKind::empty, false},
      {sim::PictureKind::htmlError, false},
  };
  const std::string itemPage = sim_->itemPageAddress(sim_->catalogue().items.front().id);
  const ServiceConfig services = servicesOf(*sim_);
  std::set<sim::PictureKind> seen;
  for (const auto& [path, picture] : sim_->catalogue().pictures) {
    SCOPED_TRACE(path);
    seen.insert(picture.kind);
    const std::string bytes = fetchPicture(sim_->baseUrl() + path, itemPage, services, {});
    EXPECT_EQ(bytes, isPicture.at(picture.kind) ? picture.bytes : "");
  }
  // Every kind in the map must have been met in the catalogue, or some rows of the map would go
  // untested.
  EXPECT_EQ(seen.size(), isPicture.size());
  // pictureType recognises webp from the bytes the simulator builds for that kind.
  EXPECT_EQ(pictureType(sim::pictureBytes(sim::PictureKind::webp, "")), "webp");
}

// An item whose every main picture answers an error page is not collected:
// it fails for want of a main picture and is listed for the next try.
TEST(PackageMainPictures, AnItemWhoseMainPicturesAllFailIsListedAsFailed) {
  initNetworking();
  constexpr int kItems = 8;
  // A quarter of the pictures answer error pages; the assertion below pins that this catalogue
  // then has exactly two items whose main pictures all fail.
  sim::SimServer server({.itemCount = kItems, .pictureErrorShare = 0.25});
  std::set<std::string> expectedFailures;
  for (const sim::SimItem& item : server.catalogue().items) {
    const bool allErrorPages =
        !item.itemImages.empty() &&
        std::ranges::all_of(item.itemImages, [&server](const std::string& address) {
          const sim::SimPicture* picture =
              server.catalogue().findPicture(address.substr(server.baseUrl().size()));
          return picture != nullptr && picture->kind == sim::PictureKind::htmlError;
        });
    if (allErrorPages) expectedFailures.insert(item.id);
  }
  ASSERT_EQ(expectedFailures.size(), 2u);

  const TestFolder folder;
  RecordingHost host(storeItems(server, kItems), Settings{});
  CollectionRun run(host, loadPresetKeys(server.baseUrl()), servicesOf(server), kTestGatewaySecond);
  ASSERT_TRUE(run.startRun(run.planRun(gbkFromPath(folder.path() / "shop.csv"))).started);
  const std::optional<RunCompletion> completion = host.waitForEnd();
  ASSERT_TRUE(completion.has_value());
  EXPECT_EQ(completion->failed, 2);
  EXPECT_EQ(completion->succeeded, kItems - 2);

  // Failed items are written to shop.failed.txt beside the package, so they can be collected again
  // later.
  const auto failedRows = readListFile(folder.path() / "shop.failed.txt");
  ASSERT_TRUE(failedRows.has_value());
  std::set<std::string> listedAsFailed;
  for (const ItemListRow& row : *failedRows) listedAsFailed.insert(row.id);
  EXPECT_EQ(listedAsFailed, expectedFailures);
  const std::vector<std::string> lines = host.lines();
  for (const std::string& id : expectedFailures) {
    EXPECT_TRUE(std::ranges::any_of(lines, [&id](const std::string& line) {
      // gbk() converts the literal so it can be compared with the host's log lines, which are GBK.
      return containsText(line, gbk("ID：") + id) && containsText(line, gbk("没有可用的主图"));
    })) << id;
  }
  // Each of its main pictures has its line; the item counts as failed, its
  // pictures not again among the pictures left out of the package's rows.
  int failedItemsPictures = 0;
  for (const sim::SimItem& item : server.catalogue().items) {
    if (!expectedFailures.contains(item.id)) continue;
    failedItemsPictures += static_cast<int>(item.itemImages.size());
    EXPECT_EQ(countLines(lines, "（ID：" + item.id + "）"),
              static_cast<int>(item.itemImages.size()))
        << item.id;
  }
  // Main-picture failures counted by the run are picturesFailed minus descriptionPicturesFailed;
  // the failed items' pictures are logged but not counted there. For example, 6 failed of which 2
  // were description pictures, plus failed items with 3 pictures in all, gives 4 + 3 = 7 lines.
  EXPECT_EQ(
      countLines(lines, "已从数据包中略去"),
      completion->picturesFailed - completion->descriptionPicturesFailed + failedItemsPictures);
  // No failed item may have a row in the package.
  for (const auto& row : packageRows(folder.path() / "shop.csv")) {
    EXPECT_FALSE(expectedFailures.contains(row[kItemIdColumn])) << row[kItemIdColumn];
  }
}

TEST(PictureFetch, StoppedRunAbandonsAPictureInFlight) {
  initNetworking();
  // Every request stalls for 30 s, and servicesOf is given 60 for this server, so the fetch can
  // only end early by being stopped.
  sim::SimServer stalling({.itemCount = 8, .stallShare = 1.0, .stallMs = 30000});
  const ServiceConfig services = servicesOf(stalling, 60);
  const std::string address = stalling.baseUrl() + stalling.catalogue().pictures.begin()->first;
  std::stop_source stop;
  // Requests the stop after 200 ms from a second thread while fetchPicture blocks on this one.
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stop.request_stop();
  });
  const auto started = std::chrono::steady_clock::now();
  // A stopped fetch returns an empty string, as a failed one does; the referer given here is
  // arbitrary.
  EXPECT_EQ(fetchPicture(address, "http://item/item.htm?id=1", services, stop.get_token()), "");
  // Far below the 60 s limit: the fetch ended because it was abandoned.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
  // Joined before the stop_source it captures by reference leaves scope.
  stopper.join();
}

}  // namespace
}  // namespace shopmover::e2e
