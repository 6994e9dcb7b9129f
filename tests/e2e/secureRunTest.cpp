// Collection runs against the simulated marketplace over TLS: the same
// package as over plain HTTP, and one clear line for a host whose
// certificate is refused.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>

#include "collect/CollectionRun.h"
#include "net/curlGlobal.h"
#include "platform/codePage.h"
#include "platform/runDirectory.h"
#include "simRun.h"
#include "tests/support/onWindows.h"
#include "tests/support/testFolder.h"
#include "text/gbkText.h"

namespace shopmover::e2e {
namespace {

namespace fs = std::filesystem;

// The same seed and item count give the plain and the TLS server the same catalogue, so their
// packages can be compared row by row.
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

FinishedRun collectFrom(const sim::SimServer& server, const ServiceConfig& services,
                        const AppKeyList& keys, const fs::path& package) {
  // The run writes into the package's parent folder, which is created first because each run uses
  // its own subfolder.
  fs::create_directories(package.parent_path());
  RecordingHost host(storeItems(server, kItems), withDescriptionPictures());
  CollectionRun run(host, keys, services, kTestGatewaySecond);
  const RunStart start = run.startRun(run.planRun(gbkFromPath(package)));
  EXPECT_TRUE(start.started) << gbkToUtf8(start.refusal);
  // If the run never ended, a default RunCompletion comes back together with whatever lines were
  // logged.
  return {host.waitForEnd().value_or(RunCompletion{}), host.lines()};
}

// The package's rows by item id (workers finish in any order), with what
// differs between two runs of one store masked: the run's folder, the
// server's scheme and port, and picture file names (hashes of addresses that
// name the port).
std::map<std::string, std::vector<std::string>> maskedRows(const fs::path& package,
                                                           const sim::SimServer& server) {
  // Runs of sixteen or more hex digits are the picture names; both runs' names collapse to NAME.
  const std::regex pictureName("[0-9A-Fa-f]{16,}");
  std::map<std::string, std::vector<std::string>> rows;
  for (std::vector<std::string> row : packageRows(package)) {
    for (std::string& field : row) {
      // The folder is replaced before the hex pattern runs, so the folder text is matched whole
      // rather than after parts of it were masked.
      field = replaceAll(field, gbkFromPath(package.parent_path()), "FOLDER");
      field = replaceAll(field, ":" + std::to_string(server.port()), ":PORT");
      field = replaceAll(replaceAll(field, "https://", "SCHEME://"), "http://", "SCHEME://");
      field = std::regex_replace(field, pictureName, "NAME");
    }
    const std::string id = row[kItemIdColumn];
    // emplace keeps the first row if an id appears twice.
    rows.emplace(id, std::move(row));
  }
  return rows;
}

class SecureRunTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { initNetworking(); }

  // The services of `server` with its test CA as the ca_file.
  ServiceConfig trusting(const sim::SimServer& server) {
    const fs::path caFile = folder_.path() / "ca.pem";
    // The stream is a temporary, so the PEM is flushed and the file closed before the path is
    // used.
    std::ofstream(caFile) << server.caPem();
    ServiceConfig services = servicesOf(server);
    services.caFile = caFile;
    return services;
  }

  TestFolder folder_;
};

TEST_F(SecureRunTest, RunOverTlsWritesThePackageOfThePlainRun) {
  // The configuration server and the gateway are the sim's 127.0.0.1.
  if (kOnWindows) GTEST_SKIP() << kSchannelMatchesNamesOnly;
  sim::SimServer plain(sim::SimOptions{.seed = kSeed, .itemCount = kItems});
  const FinishedRun plainRun =
      collectFrom(plain, servicesOf(plain), loadPresetKeys(plain.baseUrl()),
                  folder_.path() / "plain" / "shop.csv");

  sim::SimServer secure(sim::SimOptions{.seed = kSeed, .itemCount = kItems, .tls = true});
  const ServiceConfig services = trusting(secure);
  // The keys are fetched from the TLS configuration server with the same CA file, so a non-empty
  // list shows that fetch succeeded over TLS.
  const AppKeyList keys = loadPresetKeys(secure.baseUrl(), services.caFile);
  ASSERT_FALSE(keys.empty());
  const fs::path package = folder_.path() / "secure" / "shop.csv";
  const FinishedRun secureRun = collectFrom(secure, services, keys, package);

  EXPECT_EQ(secureRun.completion.succeeded, kItems);
  EXPECT_EQ(plainRun.completion.succeeded, kItems);
  ASSERT_TRUE(secureRun.completion.packageWritten);
  ASSERT_TRUE(plainRun.completion.packageWritten);
  const auto secureRows = maskedRows(package, secure);
  const auto plainRows = maskedRows(folder_.path() / "plain" / "shop.csv", plain);
  EXPECT_EQ(secureRows.size(), size_t{kItems});
  for (const auto& [id, row] : plainRows) {
    const auto found = secureRows.find(id);
    ASSERT_NE(found, secureRows.end()) << id;
    for (size_t field = 0; field < row.size(); ++field) {
      // EXPECT_TRUE on the comparison lets the message print both fields converted to UTF-8.
      EXPECT_TRUE(found->second[field] == row[field])
          << "item " << id << " field " << field << ": " << gbkToUtf8(found->second[field]) << " | "
          << gbkToUtf8(row[field]);
    }
  }
  // Description pictures came over TLS and the package refers to them on disk.
  size_t referenced = 0;
  for (const auto& row : packageRows(package)) {
    for (const std::string& file : referencedFiles(row[kDescriptionColumn])) {
      EXPECT_TRUE(fs::exists(pathFromGbk(file))) << file;
      ++referenced;
    }
  }
  // At least one description picture must be referenced, or the existence check above checked
  // nothing.
  EXPECT_GT(referenced, 0u);
  for (const sim::ReceivedRequest& request : secure.receivedRequests()) {
    // No request target the TLS server received contains a plain http address.
    EXPECT_FALSE(containsText(request.target, "http://")) << request.target;
  }
}

TEST_F(SecureRunTest, RefusedCertificateIsNamedOnceAndNothingIsRead) {
  sim::SimServer server(sim::SimOptions{.seed = kSeed,
                                        .itemCount = kItems,
                                        .tls = true,
                                        .badCertificate = sim::BadCertificate::expired});
  const ServiceConfig services = trusting(server);
  // The keys are taken straight from the catalogue, so the run gets keys without reading anything
  // from the refused server.
  AppKeyList keys;
  for (const sim::SimAppKey& key : server.catalogue().keys)
    keys.push_back({key.appKey, key.appSecret});
  const FinishedRun run = collectFrom(server, services, keys, folder_.path() / "shop.csv");

  EXPECT_EQ(run.completion.succeeded, 0);
  // The refusal is reported in a single line, not once per item or per request.
  EXPECT_EQ(countLines(run.lines, "建立安全连接"), 1);
  EXPECT_EQ(countLines(run.lines, "无法与 " + server.gatewayHost() + " 建立安全连接"), 1);
  EXPECT_EQ(countLines(run.lines, "服务器证书未通过验证"), 1);
  // No request reached the server, so nothing was read past the refused certificate.
  EXPECT_TRUE(server.receivedRequests().empty());
}

}  // namespace
}  // namespace shopmover::e2e
