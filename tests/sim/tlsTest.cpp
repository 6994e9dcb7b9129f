// The simulator's TLS mode, checked with libcurl alone: its certificate is
// trusted through the CA it made, each bad certificate fails verification,
// and its knobs and addresses hold over TLS.

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "sim/SimServer.h"
#include "tests/support/onWindows.h"
#include "text/gbkText.h"

namespace shopmover::sim {
namespace {

struct Fetched {
  CURLcode result = CURLE_FAILED_INIT;
  std::string body;
};

size_t keep(char* data, size_t size, size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

// A GET of `address` that trusts `caPem` alone (nothing when empty: the
// system's store then).
Fetched fetch(const std::string& address, const std::string& caPem) {
  Fetched fetched;
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, keep);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &fetched.body);
  if (!caPem.empty()) {
    curl_blob blob{const_cast<char*>(caPem.data()), caPem.size(), CURL_BLOB_COPY};
    curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
  }
  fetched.result = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  return fetched;
}

TEST(SimTlsTest, AnswersWithACertificateThatItsCaVerifiesForBothHostNames) {
  if (kOnWindows) GTEST_SKIP() << kSchannelMatchesNamesOnly;
  const SimServer server({.itemCount = 3, .tls = true});
  ASSERT_TRUE(server.caPem().starts_with("-----BEGIN CERTIFICATE-----")) << server.caPem();
  EXPECT_TRUE(server.baseUrl().starts_with("https://127.0.0.1:"));

  const Fetched keys = fetch(server.baseUrl() + "/app3.xml", server.caPem());
  EXPECT_EQ(keys.result, CURLE_OK) << curl_easy_strerror(keys.result);
  EXPECT_TRUE(containsText(keys.body, "<apps>"));

  const std::string& itemId = server.catalogue().items.front().id;
  EXPECT_EQ(server.itemPageAddress(itemId),
            "https://" + server.itemHost() + "/item.htm?id=" + itemId);
  const Fetched item =
      fetch("https://" + server.itemHost() + "/item.htm?spm=a1z10.1&id=" + itemId, server.caPem());
  EXPECT_EQ(item.result, CURLE_OK) << curl_easy_strerror(item.result);
  EXPECT_TRUE(containsText(item.body, "itemId:\"" + itemId + "\""));
}

TEST(SimTlsTest, EveryAddressItHandsOutIsHttps) {
  if (kOnWindows) GTEST_SKIP() << kSchannelMatchesNamesOnly;
  const SimServer server({.itemCount = 3, .tls = true});
  const std::string services = server.servicesIni(5);
  for (const std::string& line :
       {"item_host=https://" + server.itemHost(), "mall_host=https://" + server.mallHost(),
        "gateway_host=https://" + server.gatewayHost(), "config_server=" + server.baseUrl()}) {
    EXPECT_TRUE(containsText(services, line + "\r\n")) << services;
  }
  const Fetched listing = fetch(server.storeAddress(), server.caPem());
  ASSERT_EQ(listing.result, CURLE_OK);
  EXPECT_TRUE(containsText(listing.body, "href=\"https://" + server.itemHost() + "/item.htm?id="))
      << listing.body;
  // A picture whose address is plain ASCII, so that it goes on the wire as it stands.
  const auto isAscii = [](const std::string& path) {
    return std::all_of(path.begin(), path.end(), [](unsigned char c) { return c < 0x80; });
  };
  const auto picture =
      std::find_if(server.catalogue().pictures.begin(), server.catalogue().pictures.end(),
                   [&](const auto& entry) {
                     return entry.second.kind == PictureKind::jpeg && isAscii(entry.first);
                   });
  ASSERT_NE(picture, server.catalogue().pictures.end());
  const Fetched bytes = fetch(server.baseUrl() + picture->first, server.caPem());
  EXPECT_EQ(bytes.result, CURLE_OK) << picture->first;
  EXPECT_EQ(bytes.body, picture->second.bytes) << picture->first;
}

TEST(SimTlsTest, TheSystemStoreDoesNotTrustTheTestCa) {
  if (runningUnderWine()) GTEST_SKIP() << kWineTakesAnyCertificate;
  const SimServer server({.itemCount = 1, .tls = true});
  EXPECT_EQ(fetch(server.baseUrl() + "/app3.xml", "").result, CURLE_PEER_FAILED_VERIFICATION);
}

TEST(SimTlsTest, EachBadCertificateFailsVerificationAgainstTheCa) {
  if (kOnWindows) GTEST_SKIP() << kSchannelMatchesNamesOnly;
  for (BadCertificate kind :
       {BadCertificate::expired, BadCertificate::wrongHost, BadCertificate::selfSigned}) {
    const SimServer server({.itemCount = 1, .tls = true, .badCertificate = kind});
    const Fetched fetched = fetch(server.baseUrl() + "/app3.xml", server.caPem());
    EXPECT_EQ(fetched.result, CURLE_PEER_FAILED_VERIFICATION)
        << static_cast<int>(kind) << ": " << curl_easy_strerror(fetched.result);
    EXPECT_EQ(fetched.body, "");
  }
}

TEST(SimTlsTest, FaultsHoldOverTls) {
  if (kOnWindows) GTEST_SKIP() << kSchannelMatchesNamesOnly;
  const SimServer server({.itemCount = 2, .dropShare = 1, .tls = true});
  const Fetched dropped =
      fetch(server.itemPageAddress(server.catalogue().items.front().id), server.caPem());
  EXPECT_NE(dropped.result, CURLE_OK);
  EXPECT_EQ(dropped.body, "");
  // The preset keys are never faulted.
  EXPECT_EQ(fetch(server.baseUrl() + "/app3.xml", server.caPem()).result, CURLE_OK);
}

}  // namespace
}  // namespace shopmover::sim
