// Requests over TLS against the simulated marketplace's TLS mode: trusted and
// refused certificates, a plain server or a silent one behind an https://
// address, and a redirect from https:// to http://.

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "net/SecureFailureLog.h"
#include "net/ServiceConfig.h"
#include "net/requestWithTimeLimit.h"
#include "platform/codePage.h"
#include "sim/SimServer.h"
#include "sim/testCertificates.h"
#include "tests/net/CannedServer.h"
#include "tests/support/onWindows.h"
#include "tests/support/testFolder.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::steady_clock;
using test::CannedReply;
using test::CannedServer;
using test::httpReply;

// Seconds allowed for each fetch unless a test passes its own limit.
constexpr int kLimit = 10;

// The returned body along with the secure-failure text the request writes out; an empty
// secureFailure means none was reported.
struct Fetched {
  std::string body;
  std::string secureFailure;
};

// `services` (when given) name the ca_file the server is verified against.
Fetched fetch(const std::string& address, const ServiceConfig* services = nullptr,
              int limit = kLimit) {
  // Filled in place so secureFailureOut points into the very object that is returned.
  Fetched fetched;
  fetched.body =
      requestWithTimeLimit(address, RequestOptions{.timeLimitSeconds = limit,
                                                   .secureFailureOut = &fetched.secureFailure,
                                                   .services = services});
  return fetched;
}

// Services whose ca_file holds `caPem`, for the test's length.
class TrustedCa {
 public:
  // Writes caPem to ca.pem in the test folder and points caFile at it. The temporary stream closes
  // at the end of the statement, so the file is complete before any request reads it.
  explicit TrustedCa(const std::string& caPem) {
    services_.caFile = folder_.path() / "ca.pem";
    std::ofstream(services_.caFile) << caPem;
  }

  // The pointer is good only while this TrustedCa lives.
  const ServiceConfig* services() const { return &services_; }

 private:
  const TestFolder folder_;
  ServiceConfig services_;
};

// Five TLS fetches on one thread with the test CA trusted give whole pages, report no failure and
// use one accepted connection, so the secure connection is kept like a plain one.
TEST(SecureExchangeTest, TrustedCertificateGivesWholePagesOverOneKeptConnection) {
  sim::SimServer server(sim::SimOptions{.tls = true});
  const TrustedCa trusted(server.caPem());
  const std::string& id = server.catalogue().items.front().id;
  std::thread([&] {
    for (int call = 0; call < 5; ++call) {
      const Fetched page = fetch(server.itemPageAddress(id), trusted.services());
      EXPECT_TRUE(containsText(page.body, "itemId:\"" + id + "\",")) << call;
      EXPECT_EQ(page.secureFailure, "");
    }
  }).join();
  EXPECT_EQ(server.connectionsAccepted(), 1u);
}

// name becomes the test's suffix. trustTestCa says whether the simulator's CA is given as ca_file.
struct RefusalCase {
  const char* name;
  sim::BadCertificate certificate;
  bool trustTestCa;
};

class CertificateRefusalTest : public testing::TestWithParam<RefusalCase> {};

TEST_P(CertificateRefusalTest, GivesNoBytesAndSaysTheCertificateWasRefused) {
  // Without a ca_file the check depends on the platform's own trust, which under Wine takes any
  // certificate.
  if (!GetParam().trustTestCa && runningUnderWine()) GTEST_SKIP() << kWineTakesAnyCertificate;
  sim::SimServer server(sim::SimOptions{.tls = true, .badCertificate = GetParam().certificate});
  std::optional<TrustedCa> trusted;
  if (GetParam().trustTestCa) trusted.emplace(server.caPem());
  const Fetched page = fetch(server.itemPageAddress(server.catalogue().items.front().id),
                             trusted ? trusted->services() : nullptr);
  EXPECT_EQ(page.body, "");
  EXPECT_TRUE(startsWithText(page.secureFailure, gbk("服务器证书未通过验证：")))
      << page.secureFailure;
  // No request reached the server, so the refusal came before any request was sent.
  EXPECT_TRUE(server.receivedRequests().empty());
}

// Three faulty certificates fail even with the test CA trusted. A sound certificate fails when its
// CA is not given at all.
INSTANTIATE_TEST_SUITE_P(
    Certificates, CertificateRefusalTest,
    testing::Values(RefusalCase{"Expired", sim::BadCertificate::expired, true},
                    RefusalCase{"ForAnotherHost", sim::BadCertificate::wrongHost, true},
                    RefusalCase{"SelfSigned", sim::BadCertificate::selfSigned, true},
                    RefusalCase{"SignedByACaNobodyTrusts", sim::BadCertificate::none, false}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST(SecureExchangeTest, PlainServerBehindAnHttpsAddressGivesNoBytesAndAHandshakeFailure) {
  sim::SimServer plain;
  const Fetched page = fetch("https://" + plain.storeHost() + "/index.htm");
  EXPECT_EQ(page.body, "");
  EXPECT_FALSE(page.secureFailure.empty());
}

TEST(SecureExchangeTest, ServerSilentInTheHandshakeCostsTheLimitAndNoMore) {
  // The canned server waits for a request head that a TLS client never sends.
  CannedServer silent(CannedServer::always(httpReply("200 OK", "", "never")));
  const auto start = steady_clock::now();
  // A one-second limit, so the call must end between one and 2.5 seconds.
  EXPECT_EQ(fetch("https://" + silent.hostAndPort() + "/", nullptr, 1).body, "");
  const auto elapsed = steady_clock::now() - start;
  EXPECT_GE(elapsed, seconds(1));
  EXPECT_LT(elapsed, milliseconds(2500));
}

// An httplib TLS server with the test certificates redirects /moved to the plain canned server.
// The fetch trusts the test CA and must return the plain server's body.
TEST(SecureExchangeTest, RedirectFromHttpsToHttpIsFollowed) {
  if (kOnWindows) GTEST_SKIP() << kSchannelMatchesNamesOnly;
  CannedServer plain(CannedServer::always(httpReply("200 OK", "", "landed on http")));
  const sim::TestCertificates certificates = sim::makeTestCertificates(sim::BadCertificate::none);
  httplib::SSLServer secure([&certificates](SSL_CTX& context) {
    return sim::useServerCertificate(context, certificates);
  });
  secure.Get("/moved", [&plain](const httplib::Request&, httplib::Response& response) {
    response.set_redirect(plain.address("/here"));
  });
  secure.set_keep_alive_timeout(1);  // lets stop() end soon
  // Binding first gives a free port before the listening thread starts, so the address is known
  // before any request.
  const int port = secure.bind_to_any_port("127.0.0.1");
  std::thread listener([&secure] { secure.listen_after_bind(); });
  {
    const TrustedCa trusted(certificates.caPem);
    EXPECT_EQ(
        fetch("https://127.0.0.1:" + std::to_string(port) + "/moved", trusted.services()).body,
        "landed on http");
  }
  secure.stop();
  listener.join();
}

// lineFor gives a line the first time a host and port fail and an empty string after that,
// whatever the path, query or reason. forgetAll lets a host be named again.
TEST(SecureFailureLogTest, NamesEachHostOnceWithItsReason) {
  SecureFailureLog log;
  const std::string first = log.lineFor("https://a.example:8443/x?y=1", gbk("原因"));
  // The line is compared in UTF-8. It names only "a.example:8443", not the path or query, and ends
  // with the reason and CRLF.
  EXPECT_EQ(gbkToUtf8(first),
            " 无法与 a.example:8443 建立安全连接，来自它的数据都没有读取：原因\r\n");
  EXPECT_EQ(log.lineFor("https://a.example:8443/other", "again"), "");
  EXPECT_NE(log.lineFor("https://b.example/x", "other host"), "");
  log.forgetAll();
  EXPECT_NE(log.lineFor("https://a.example:8443/x", "named again"), "");
}

}  // namespace
}  // namespace shopmover
