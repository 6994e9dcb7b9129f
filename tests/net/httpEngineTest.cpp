// The HTTP engine as its callers reach it, through requestWithTimeLimit, against
// a canned server that keeps the exact bytes of each request.

#include <gtest/gtest.h>

#include <cstdlib>

#include "net/requestWithTimeLimit.h"
#include "net/runExchange.h"
#include "tests/net/CannedServer.h"
#include "tests/support/scopedEnvironment.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

using test::CannedReply;
using test::CannedServer;
using test::httpReply;

constexpr int kLimit = 10;
const std::string kAccept =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, "
    "application/x-shockwave-flash, application/vnd.ms-excel, application/vnd.ms-powerpoint, "
    "application/msword, */*\r\n";
const std::string kAgent = "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)\r\n";

struct RequestCase {
  const char* name;
  RequestOptions options;
  std::string expected;  // with the server's port written as PORT
};

class ComposedRequestTest : public testing::TestWithParam<RequestCase> {};

TEST_P(ComposedRequestTest, SendsExactlyTheComposedRequest) {
  CannedServer server(CannedServer::always(httpReply("200 OK", "", "ok")));
  RequestOptions options = GetParam().options;
  options.timeLimitSeconds = kLimit;
  EXPECT_EQ(requestWithTimeLimit(server.address("/a/b?x=1"), options), "ok");
  const std::vector<std::string> requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(server.withPortMasked(requests[0]), GetParam().expected);
}

const std::string kHost = "Host: 127.0.0.1:PORT\r\n";
const std::string kReferer = "Referer: http://127.0.0.1:PORT/a/b?x=1\r\n";
const std::string kLanguage = "Accept-Language: zh-cn\r\n";
const std::string kForm = "Content-Type: application/x-www-form-urlencoded\r\n";

INSTANTIATE_TEST_SUITE_P(
    Requests, ComposedRequestTest,
    testing::Values(
        RequestCase{
            "AddressAlone",
            {},
            "GET /a/b?x=1 HTTP/1.1\r\n" + kHost + kAgent + kAccept + kReferer + kLanguage + "\r\n"},
        RequestCase{"CallerAcceptInLowerCaseReplacesTheDefault",
                    {.headers = "accept: text/html\r\nX-Trace: 7\r\n"},
                    "GET /a/b?x=1 HTTP/1.1\r\n" + kHost + kAgent +
                        "accept: text/html\r\nX-Trace: 7\r\n" + kReferer + kLanguage + "\r\n"},
        RequestCase{"CallerRefererAndLanguageKept",
                    {.headers = "Referer: http://shop/\r\nAccept-Language: en\r\n"},
                    "GET /a/b?x=1 HTTP/1.1\r\n" + kHost + kAgent +
                        "Referer: http://shop/\r\nAccept-Language: en\r\n" + kAccept + "\r\n"},
        RequestCase{"PostWithDataAddsTypeAndLength",
                    {.method = "post", .postData = "q=1&r=2"},
                    "POST /a/b?x=1 HTTP/1.1\r\n" + kHost + kAgent + kAccept + kReferer + kLanguage +
                        kForm + "Content-Length: 7\r\n\r\nq=1&r=2"},
        RequestCase{"PostWithoutDataSendsNeitherTypeNorLength",
                    {.method = "POST"},
                    "POST /a/b?x=1 HTTP/1.1\r\n" + kHost + kAgent + kAccept + kReferer + kLanguage +
                        "\r\n"},
        RequestCase{"PostKeepsCallerTypeAndStatesTheTrueLength",
                    {.method = "POST",
                     .postData = "<a/>",
                     .headers = "Content-Type: text/xml\r\nContent-Length: 99\r\n"},
                    "POST /a/b?x=1 HTTP/1.1\r\n" + kHost + kAgent + "Content-Type: text/xml\r\n" +
                        kAccept + kReferer + kLanguage + "Content-Length: 4\r\n\r\n<a/>"},
        RequestCase{
            "GetIgnoresPostData",
            {.method = "get", .postData = "ignored"},
            "GET /a/b?x=1 HTTP/1.1\r\n" + kHost + kAgent + kAccept + kReferer + kLanguage + "\r\n"},
        RequestCase{"CallerCookiesSentAsGiven",
                    {.cookies = " k=1; j=2"},
                    "GET /a/b?x=1 HTTP/1.1\r\n" + kHost + kAgent + "Cookie:  k=1; j=2\r\n" +
                        kAccept + kReferer + kLanguage + "\r\n"},
        RequestCase{
            "BlankCookiesProxyAndCredentialsIgnored",
            {.cookies = "   ", .proxy = "  ", .userName = " ", .password = "  "},
            "GET /a/b?x=1 HTTP/1.1\r\n" + kHost + kAgent + kAccept + kReferer + kLanguage + "\r\n"},
        RequestCase{"CredentialsSentToTheServer",
                    {.userName = "seller", .password = "secret"},
                    "GET /a/b?x=1 HTTP/1.1\r\n" + kHost +
                        "Authorization: Basic c2VsbGVyOnNlY3JldA==\r\n" + kAgent + kAccept +
                        kReferer + kLanguage + "\r\n"}),
    [](const testing::TestParamInfo<RequestCase>& info) { return std::string(info.param.name); });

TEST(HttpEngineTest, MethodOtherThanGetOrPostIsNeverSent) {
  CannedServer server(CannedServer::always(httpReply("200 OK", "", "ok")));
  std::string cookies = "before";
  EXPECT_EQ(requestWithTimeLimit(server.address("/x"), "PUT", "data", "", &cookies), "");
  EXPECT_EQ(cookies, "before");
  EXPECT_EQ(requestWithTimeLimit(server.address("/after")), "ok");
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_TRUE(startsWithText(server.requests()[0], "GET /after "));
}

TEST(HttpEngineTest, UnusableAddressesGiveEmptyBytesAndLeaveReceiversAlone) {
  CannedServer server(CannedServer::always(httpReply("200 OK", "", "ok")));
  const std::vector<std::string> unusable = {"http:///x", "https:///x", "http://127.0.0.1:0/x",
                                             "http://127.0.0.1:70000/x", "http://127.0.0.1:-5/x"};
  for (const std::string& url : unusable) {
    std::string cookies = "c0", headers = "h0";
    EXPECT_EQ(requestWithTimeLimit(url, {}, {}, {}, &cookies, {}, kLimit, {}, {}, {}, {}, &headers),
              "")
        << url;
    EXPECT_EQ(cookies, "c0");
    EXPECT_EQ(headers, "h0");
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST(HttpEngineTest, StatusIsNotExaminedAndBodyKeepsEveryByte) {
  const std::string body("not\0found\x81\x40", 11);
  CannedServer server(CannedServer::always(httpReply("404 Not Found", "", body)));
  EXPECT_EQ(requestWithTimeLimit(server.address("/missing")), body);
}

TEST(HttpEngineTest, HeadersOutHoldsTheBlockOfTheFinalResponseOfARedirectChain) {
  CannedServer server([](const std::string& request) {
    if (startsWithText(request, "GET /first ")) {
      return CannedReply{httpReply("302 Found", "Location: /second\r\n", "")};
    }
    return CannedReply{httpReply("200 OK", "X-Final: yes\r\n", "arrived")};
  });
  std::string headers;
  EXPECT_EQ(requestWithTimeLimit(server.address("/first"), {}, {}, {}, nullptr, {}, kLimit, {}, {},
                                 {}, {}, &headers),
            "arrived");
  EXPECT_EQ(headers,
            "HTTP/1.1 200 OK\r\nX-Final: yes\r\nContent-Length: 7\r\nConnection: close\r\n\r\n");
  ASSERT_EQ(server.requests().size(), 2u);
  EXPECT_TRUE(startsWithText(server.requests()[1], "GET /second HTTP/1.1\r\n"));
}

TEST(HttpEngineTest, RedirectLoopGivesEmptyBytes) {
  CannedServer server(CannedServer::always(httpReply("302 Found", "Location: /loop\r\n", "")));
  std::string headers = "h0";
  EXPECT_EQ(requestWithTimeLimit(server.address("/loop"), {}, {}, {}, nullptr, {}, kLimit, {}, {},
                                 {}, {}, &headers),
            "");
  EXPECT_EQ(headers, "h0");
  EXPECT_GT(server.requests().size(), 10u);
}

TEST(HttpEngineTest, CookiesOutHoldsCookiesWithValueAndAttributes) {
  CannedServer server(CannedServer::always(
      httpReply("200 OK",
                "Set-Cookie: out1=1; path=/out\r\nSet-Cookie: out2=; expires=x\r\n"
                "Set-Cookie: out3=3\r\nSet-Cookie: out4=4;\r\n",
                "ok")));
  std::string cookies = "replaced";
  EXPECT_EQ(requestWithTimeLimit(server.address("/out/set"), {}, {}, {}, &cookies), "ok");
  EXPECT_EQ(cookies, "out1=1; out4=4");
}

TEST(HttpEngineTest, HeaderBlockOverTheLimitGivesNoHeadersNoCookiesButTheBody) {
  const std::string padding = "X-Padding: " + std::string(2100, 'p') + "\r\n";
  CannedServer server(CannedServer::always(
      httpReply("200 OK", padding + "Set-Cookie: big=1; path=/big\r\n", "body")));
  std::string cookies = "c0", headers = "h0";
  EXPECT_EQ(requestWithTimeLimit(server.address("/big/x"), {}, {}, {}, &cookies, {}, kLimit, {}, {},
                                 {}, {}, &headers),
            "body");
  EXPECT_EQ(cookies, "");
  EXPECT_EQ(headers, "");
}

// The cookie store is shared by the whole process and cookies ignore the port,
// so each test here keeps its cookies under a path of its own.
std::string cookieLineOf(const std::string& request) {
  return fieldBetween(request, "\r\nCookie: ", "\r\n");
}

TEST(HttpEngineTest, ServerCookiesAreStoredAndSentOnLaterRequests) {
  CannedServer server([](const std::string& request) {
    if (startsWithText(request, "GET /jar1/set ")) {
      return CannedReply{httpReply("200 OK", "Set-Cookie: kept1=abc; path=/jar1\r\n", "")};
    }
    return CannedReply{httpReply("200 OK", "", "")};
  });
  requestWithTimeLimit(server.address("/jar1/set"));
  requestWithTimeLimit(server.address("/jar1/check"));
  requestWithTimeLimit(server.address("/jar1/check"), {}, {}, "mine=2", nullptr, {}, 0, {}, {}, {},
                       {}, nullptr, true);
  const std::vector<std::string> requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(cookieLineOf(requests[1]), "kept1=abc");
  EXPECT_EQ(cookieLineOf(requests[2]), "kept1=abc; mine=2");
}

TEST(HttpEngineTest, CallerCookiesWithoutStoringSendOnlyThemAndKeepNothing) {
  CannedServer server([](const std::string& request) {
    if (startsWithText(request, "GET /jar2/seed ")) {
      return CannedReply{httpReply("200 OK", "Set-Cookie: seeded2=1; path=/jar2\r\n", "")};
    }
    return CannedReply{httpReply("200 OK", "Set-Cookie: dropped2=1; path=/jar2\r\n", "")};
  });
  requestWithTimeLimit(server.address("/jar2/seed"));
  std::string cookies;
  requestWithTimeLimit(server.address("/jar2/own"), {}, {}, "mine=1", &cookies);
  requestWithTimeLimit(server.address("/jar2/check"), {}, {}, "mine=1", nullptr, {}, 0, {}, {}, {},
                       {}, nullptr, true);
  const std::vector<std::string> requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(cookieLineOf(requests[1]), "mine=1");
  EXPECT_EQ(cookies, "dropped2=1");  // returned to the caller, yet not kept
  EXPECT_EQ(cookieLineOf(requests[2]), "seeded2=1; mine=1");
}

TEST(HttpEngineTest, StoringWithCallerCookiesKeepsTheServersCookies) {
  CannedServer server([](const std::string& request) {
    if (startsWithText(request, "GET /jar3/set ")) {
      return CannedReply{httpReply("200 OK", "Set-Cookie: kept3=1; path=/jar3\r\n", "")};
    }
    return CannedReply{httpReply("200 OK", "", "")};
  });
  requestWithTimeLimit(server.address("/jar3/set"), {}, {}, "mine=1", nullptr, {}, 0, {}, {}, {},
                       {}, nullptr, true);
  requestWithTimeLimit(server.address("/jar3/check"));
  ASSERT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(cookieLineOf(server.requests()[1]), "kept3=1");
}

TEST(HttpEngineTest, ProxyIsUsedOnlyWhenGivenNeverFromTheEnvironment) {
  CannedServer proxy(CannedServer::always(httpReply("200 OK", "", "via proxy")));
  EXPECT_EQ(requestWithTimeLimit("http://shop.invalid/page?id=1", {}, {}, {}, nullptr,
                                 proxy.hostAndPort(), kLimit),
            "via proxy");
  ASSERT_EQ(proxy.requests().size(), 1u);
  EXPECT_TRUE(
      startsWithText(proxy.requests()[0], "GET http://shop.invalid/page?id=1 HTTP/1.1\r\n"));

  CannedServer direct(CannedServer::always(httpReply("200 OK", "", "direct")));
  std::string body;
  {
    const ScopedEnvironment proxySetting("http_proxy", "http://" + proxy.hostAndPort());
    const ScopedEnvironment noProxySetting("no_proxy", "");
    body = requestWithTimeLimit(direct.address("/"));
  }
  EXPECT_EQ(body, "direct");
  EXPECT_EQ(proxy.requests().size(), 1u);
}

struct FaultCase {
  const char* name;
  CannedReply reply;
  std::string expectedBody;
};

class FaultTest : public testing::TestWithParam<FaultCase> {};

TEST_P(FaultTest, TransferBrokenOffMidwayGivesEmptyBytes) {
  CannedServer faulty([reply = GetParam().reply](const std::string&) { return reply; });
  std::string cookies = "c0", headers = "h0";
  const std::string body = requestWithTimeLimit(faulty.address("/f"), {}, {}, {}, &cookies, {},
                                                kLimit, {}, {}, {}, {}, &headers);
  EXPECT_EQ(body, GetParam().expectedBody);
  if (body.empty()) {
    EXPECT_EQ(cookies, "c0");
    EXPECT_EQ(headers, "h0");
  }
}

const std::string kWhole = httpReply("200 OK", "Set-Cookie: f=1; path=/f\r\n", "0123456789");
const std::string kCut = kWhole.substr(0, kWhole.size() - 4);

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultTest,
    testing::Values(
        FaultCase{"BodyShorterThanAnnounced", {.bytes = kCut}, ""},
        FaultCase{"ResetMidBody", {.bytes = kCut, .reset = true}, ""},
        FaultCase{"ResetBeforeAnyReply", {.reset = true}, ""},
        FaultCase{"ClosedWithoutReply", {}, ""},
        FaultCase{"ChunkedBodyCutShort",
                  {.bytes = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nabcde\r\n"},
                  ""},
        FaultCase{"DrippedSlowlyButWhole",
                  {.bytes = kWhole, .dripPieceSize = 7, .dripPause = std::chrono::milliseconds(20)},
                  "0123456789"}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

struct CookieTextCase {
  const char* block;
  const char* expected;
};

class CookieTextTest : public testing::TestWithParam<CookieTextCase> {};

TEST_P(CookieTextTest, TakesNameValueOfCookiesWithValueAndSemicolon) {
  EXPECT_EQ(cookieText(GetParam().block), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, CookieTextTest,
    testing::Values(
        CookieTextCase{"HTTP/1.1 200 OK\r\nSet-Cookie: a=1; path=/\r\nSet-Cookie: b=; expires=x\r\n"
                       "Set-Cookie: c=3\r\n\r\n",
                       "a=1"},
        CookieTextCase{"Set-Cookie: a=1;\r\nSet-Cookie:   t=x y ; path=/\r\n", "a=1; t=x y"},
        CookieTextCase{"set-cookie: a=1; path=/\r\n", ""},
        CookieTextCase{"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n", ""}));

}  // namespace
}  // namespace shopmover
