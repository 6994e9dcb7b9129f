// Collection runs against the simulated marketplace over TLS: the same
// package as over plain HTTP, and one clear line for a host whose
// certificate is refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>

#include "collect/CollectionRun.h"
#include "net/curlGlobal.h"
#include "net/requestWithTimeLimit.h"
#include "platform/codePage.h"
#include "platform/runDirectory.h"
#include "simRun.h"
#include "text/gbkText.h"

namespace shopmover::e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kItems = 8;
constexpr uint32_t kSeed = 11;

Settings withDescriptionPictures() {
  Settings settings;
  settings.downloadDescPictures = true;
  settings.pictureFailurePolicy = PictureFailurePolicy::retryThenRemove;
  return settings;
}

struct FinishedRun {
  RunCompletion completion;
  std::vector<std::string> lines;
};

FinishedRun collectFrom(const sim::SimServer& server, const AppKeyList& keys,
                        const fs::path& package) {
  fs::create_directories(package.parent_path());
  RecordingHost host(storeItems(server, kItems), withDescriptionPictures());
  CollectionRun run(host, keys, servicesOf(server));
  const RunStart start = run.startRun(gbkFromPath(package));
  EXPECT_TRUE(start.started) << gbkToUtf8(start.refusal);
  return {host.waitForEnd().value_or(RunCompletion{}), host.lines()};
}

// The package text with what differs between two runs of one store masked:
// the run's folder, the server's scheme and port, and picture file names
// (hashes of addresses that name the port).
std::string maskedPackage(const fs::path& package, const sim::SimServer& server) {
  std::ifstream in(package, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  text = replaceAll(text, gbkFromPath(package.parent_path()), "FOLDER");
  text = replaceAll(text, ":" + std::to_string(server.port()), ":PORT");
  text = replaceAll(text, "https://", "SCHEME://");
  text = replaceAll(text, "http://", "SCHEME://");
  return std::regex_replace(text, std::regex("[0-9A-Fa-f]{16,}"), "NAME");
}

class SecureRunTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    initNetworking();
    setDefaultTimeLimitSeconds(5);
  }
  void TearDown() override { setExtraCaFile({}); }

  // Trusts the server's test CA for the rest of the test.
  void trust(const sim::SimServer& server) {
    const fs::path caFile = folder_.path() / "ca.pem";
    std::ofstream(caFile) << server.caPem();
    setExtraCaFile(caFile.string());
  }

  TestFolder folder_;
};

TEST_F(SecureRunTest, RunOverTlsWritesThePackageOfThePlainRun) {
  sim::SimServer plain(sim::SimOptions{.seed = kSeed, .itemCount = kItems});
  const FinishedRun plainRun =
      collectFrom(plain, loadPresetKeys(plain.baseUrl()), folder_.path() / "plain" / "shop.csv");

  sim::SimServer secure(sim::SimOptions{.seed = kSeed, .itemCount = kItems, .tls = true});
  trust(secure);
  const AppKeyList keys = loadPresetKeys(secure.baseUrl());
  ASSERT_FALSE(keys.empty());
  const fs::path package = folder_.path() / "secure" / "shop.csv";
  const FinishedRun secureRun = collectFrom(secure, keys, package);

  EXPECT_EQ(secureRun.completion.succeeded, kItems);
  EXPECT_EQ(plainRun.completion.succeeded, kItems);
  ASSERT_TRUE(secureRun.completion.packageWritten);
  ASSERT_TRUE(plainRun.completion.packageWritten);
  const std::string secureText = maskedPackage(package, secure);
  const std::string plainText = maskedPackage(folder_.path() / "plain" / "shop.csv", plain);
  const auto differ = std::ranges::mismatch(secureText, plainText);
  EXPECT_TRUE(secureText == plainText)
      << "first difference at byte " << (differ.in1 - secureText.begin()) << ": "
      << gbkToUtf8(std::string(differ.in1, secureText.end()).substr(0, 120));
  // Description pictures came over TLS and the package refers to them on disk.
  size_t referenced = 0;
  for (const auto& row : packageRows(package)) {
    for (const std::string& file : referencedFiles(row[kDescriptionColumn])) {
      EXPECT_TRUE(fs::exists(pathFromGbk(file))) << file;
      ++referenced;
    }
  }
  EXPECT_GT(referenced, 0u);
  for (const sim::ReceivedRequest& request : secure.receivedRequests()) {
    EXPECT_FALSE(containsText(request.target, "http://")) << request.target;
  }
}

TEST_F(SecureRunTest, RefusedCertificateIsNamedOnceAndNothingIsRead) {
  sim::SimServer server(sim::SimOptions{.seed = kSeed,
                                        .itemCount = kItems,
                                        .tls = true,
                                        .badCertificate = sim::BadCertificate::expired});
  trust(server);
  AppKeyList keys;
  for (const sim::SimAppKey& key : server.catalogue().keys)
    keys.push_back({key.appKey, key.appSecret});
  const FinishedRun run = collectFrom(server, keys, folder_.path() / "shop.csv");

  EXPECT_EQ(run.completion.succeeded, 0);
  EXPECT_EQ(countLines(run.lines, "建立安全连接"), 1);
  EXPECT_EQ(countLines(run.lines, "无法与 " + server.gatewayHost() + " 建立安全连接"), 1);
  EXPECT_EQ(countLines(run.lines, "服务器证书未通过验证"), 1);
  EXPECT_TRUE(server.receivedRequests().empty());
}

}  // namespace
}  // namespace shopmover::e2e
