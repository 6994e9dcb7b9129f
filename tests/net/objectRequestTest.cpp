#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "net/objectRequest.h"
#include "tests/net/CannedServer.h"
#include "tests/support/testFolder.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;
using test::CannedReply;
using test::CannedServer;
using test::httpReply;

// Header lines every request carries in this order, after the Referrer line and before any Cookie
// or Content-Length line.
const std::string kBrowserHeaders =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, "
    "application/x-shockwave-flash, application/vnd.ms-excel, application/vnd.ms-powerpoint, "
    "application/msword, */*\r\n"
    "Accept-Language: zh-cn\r\n"
    "Content-Type: application/x-www-form-urlencoded\r\n";
// Host and User-Agent lines that follow the request line; PORT is the placeholder that
// withPortMasked puts where the server's port appears.
const std::string kStart =
    "Host: 127.0.0.1:PORT\r\n"
    "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)\r\n";

TEST(ObjectRequestTest, AddressAloneSendsGetWithReferrerAndBrowserHeaders) {
  CannedServer server(CannedServer::always(httpReply("200 OK", "", "<keys/>")));
  EXPECT_EQ(objectRequest(server.address("/app3.xml")), "<keys/>");
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.withPortMasked(server.requests()[0]),
            "GET /app3.xml HTTP/1.1\r\n" + kStart + "Referrer: http://127.0.0.1:PORT/app3.xml\r\n" +
                kBrowserHeaders + "\r\n");
}

// An empty method still sends GET, and the data "a=1" goes with it as a 3-byte body. "k=2" becomes
// the Cookie line and the given referrer replaces the default. The POST with no data sends
// Content-Length 0 and falls back to the address as Referrer.
TEST(ObjectRequestTest, DataGoesWithEveryMethodAndCookiesAndReferrerAsGiven) {
  CannedServer server(CannedServer::always(httpReply("200 OK", "", "ok")));
  EXPECT_EQ(
      objectRequest(server.address("/q"), "", "a=1", "k=2", nullptr, {}, 0, {}, {}, "http://from/"),
      "ok");
  EXPECT_EQ(objectRequest(server.address("/q"), "POST"), "ok");
  const std::vector<std::string> requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(server.withPortMasked(requests[0]), "GET /q HTTP/1.1\r\n" + kStart +
                                                    "Referrer: http://from/\r\n" + kBrowserHeaders +
                                                    "Cookie: k=2\r\nContent-Length: 3\r\n\r\na=1");
  EXPECT_EQ(server.withPortMasked(requests[1]), "POST /q HTTP/1.1\r\n" + kStart +
                                                    "Referrer: http://127.0.0.1:PORT/q\r\n" +
                                                    kBrowserHeaders + "Content-Length: 0\r\n\r\n");
}

// Cookies from Set-Cookie are joined with "; " after the caller's text, so "k=1" becomes "k=1;
// a=2". With empty text no separator is added, and "b=" with an empty value is not kept.
TEST(ObjectRequestTest, ServerCookiesAreAppendedAfterTheCallersText) {
  CannedServer server(CannedServer::always(
      httpReply("200 OK", "Set-Cookie: a=2; path=/\r\nSet-Cookie: b=; path=/\r\n", "ok")));
  std::string cookies = "k=1";
  EXPECT_EQ(objectRequest(server.address("/"), {}, {}, {}, &cookies), "ok");
  EXPECT_EQ(cookies, "k=1; a=2");
  std::string fresh;
  objectRequest(server.address("/"), {}, {}, {}, &fresh);
  EXPECT_EQ(fresh, "a=2");
}

// The seventh argument is the one-second limit; the server stalls six seconds, so the call must
// come back empty well before the reply is due.
TEST(ObjectRequestTest, StalledPhaseEndsAtItsLimitWithEmptyBytes) {
  CannedServer server([](const std::string&) {
    return CannedReply{.bytes = httpReply("200 OK", "", "late"), .stall = milliseconds(6000)};
  });
  const auto start = steady_clock::now();
  EXPECT_EQ(objectRequest(server.address("/"), {}, {}, {}, nullptr, {}, 1), "");
  EXPECT_LT(steady_clock::now() - start, milliseconds(3500));
}

// Dropping the last five bytes leaves the reply short of its body; nothing comes back and the
// caller's cookie text stays untouched.
TEST(ObjectRequestTest, TruncatedReplyGivesEmptyBytes) {
  const std::string whole = httpReply("200 OK", "", "<keys><key/></keys>");
  CannedServer server(CannedServer::always(whole.substr(0, whole.size() - 5)));
  std::string cookies = "k=1";
  EXPECT_EQ(objectRequest(server.address("/"), {}, {}, {}, &cookies), "");
  EXPECT_EQ(cookies, "k=1");
}

// The bytes hold a NUL, GBK text and a CRLF, so a file read that stopped at NUL or converted text
// or line ends would differ. Once the file is removed the same address gives an empty string.
TEST(ObjectRequestTest, FileAddressGivesTheFileBytesUnchanged) {
  const TestFolder folder;
  const std::filesystem::path file = folder.path() / "objectRequest.xml";
  const std::string bytes = std::string("<a>\0", 4) + gbk("店铺") + "</a>\r\n";
  std::ofstream(file, std::ios::binary) << bytes;
  EXPECT_EQ(objectRequest("file://" + file.string()), bytes);
  std::filesystem::remove(file);
  EXPECT_EQ(objectRequest("file://" + file.string()), "");
}

}  // namespace
}  // namespace shopmover
