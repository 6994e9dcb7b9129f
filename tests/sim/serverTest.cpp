#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "sim/SimServer.h"
#include "simClient.h"
#include "text/gbkText.h"

namespace shopmover::sim {
namespace {

using testing::clientFor;
using testing::percentEncoded;

TEST(SimPictures, EveryPictureIsServedUnderItsPercentEncodedAddress) {
  SimOptions options;
  options.itemCount = 8;
  SimServer server(options);
  auto client = clientFor(server);
  int chinese = 0;
  for (const auto& [path, picture] : server.catalogue().pictures) {
    // Chinese characters of an address go on the wire as their GBK bytes, percent-encoded.
    if (containsText(path, gbk("详情图"))) ++chinese;
    const auto reply = client.Get(percentEncoded(path, true));
    ASSERT_TRUE(reply) << path;
    EXPECT_EQ(reply->body, picture.bytes) << path;
    switch (picture.kind) {
      case PictureKind::jpeg:
        EXPECT_TRUE(startsWithText(reply->body, "\xFF\xD8")) << path;
        break;
      case PictureKind::jpegAsHtml:
        EXPECT_EQ(reply->get_header_value("Content-Type"), "text/html") << path;
        EXPECT_TRUE(startsWithText(reply->body, "\xFF\xD8")) << path;
        break;
      case PictureKind::webp:
        EXPECT_TRUE(startsWithText(reply->body, "RIFF")) << path;
        break;
      case PictureKind::png:
        EXPECT_TRUE(startsWithText(reply->body, "\x89PNG")) << path;
        break;
      case PictureKind::gif:
        EXPECT_TRUE(startsWithText(reply->body, "GIF89a")) << path;
        break;
      case PictureKind::empty:
        EXPECT_EQ(reply->status, 200);
        EXPECT_TRUE(reply->body.empty()) << path;
        break;
      case PictureKind::htmlError:
        EXPECT_EQ(reply->status, 404);
        EXPECT_TRUE(startsWithText(reply->body, "<html>")) << path;
        break;
    }
  }
  EXPECT_GT(chinese, 0);
  const auto missing = client.Get("/img/nothing.jpg");
  ASSERT_TRUE(missing);
  EXPECT_TRUE(startsWithText(missing->body, "<html>"));
}

TEST(SimServer, ServesPresetKeysAndRecordsEveryRequest) {
  SimOptions options;
  options.refusedKeyCount = 1;
  SimServer server(options);
  auto client = clientFor(server);
  const auto keys = client.Get("/app3.xml", {{"X-Probe", "1"}});
  ASSERT_TRUE(keys);
  for (const SimAppKey& key : server.catalogue().keys) {
    EXPECT_TRUE(containsText(keys->body,
                             "appkey=\"" + key.appKey + "\" appsecret=\"" + key.appSecret + "\""));
  }
  ASSERT_TRUE(client.Post("/router/rest?a=1", "num_iid=5", "application/x-www-form-urlencoded"));

  const std::vector<ReceivedRequest> received = server.receivedRequests();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].method, "GET");
  EXPECT_EQ(received[0].target, "/app3.xml");
  bool probeSeen = false;
  for (const auto& [name, value] : received[0].headers) {
    probeSeen = probeSeen || (name == "X-Probe" && value == "1");
    EXPECT_NE(name, "REMOTE_ADDR");
  }
  EXPECT_TRUE(probeSeen);
  EXPECT_EQ(received[1].method, "POST");
  EXPECT_EQ(received[1].target, "/router/rest?a=1");
  EXPECT_EQ(received[1].body, "num_iid=5");

  const std::string port = formatInteger(server.port());
  EXPECT_EQ(server.servicesIni(3),
            "[services]\r\nitem_host=http://localhost:" + port + "\r\nmall_host=http://localhost:" +
                port + "\r\ngateway_host=http://127.0.0.1:" + port +
                "\r\nconfig_server=http://127.0.0.1:" + port +
                "\r\nhelp_page=http://127.0.0.1:" + port + "/help.htm\r\ntime_limit=3\r\n");
}

// A server destroyed before its listening thread has reached the accept loop
// still stops: the destructor returns and the port no longer answers.
TEST(SimServer, StopsWhenDestroyedRightAfterItStarts) {
  for (int start = 0; start < 20; ++start) {
    uint16_t port = 0;
    {
      SimServer server(SimOptions{.itemCount = 1});
      port = server.port();
    }
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(2, 0);
    EXPECT_FALSE(client.Get("/app3.xml")) << "start " << start;
  }
}

TEST(SimFaults, DroppedAndTruncatedRepliesNeverArriveWholeButPresetKeysAlwaysDo) {
  for (bool drop : {true, false}) {
    SimOptions options;
    (drop ? options.dropShare : options.truncateShare) = 1;
    SimServer server(options);
    auto client = clientFor(server);
    const SimItem& item = server.catalogue().items[0];
    EXPECT_FALSE(client.Get("/item.htm?id=" + item.id)) << (drop ? "drop" : "truncate");
    EXPECT_FALSE(client.Get("/search.htm?search=y"));
    EXPECT_TRUE(client.Get("/app3.xml"));
  }
}

TEST(SimFaults, NonXmlShareSpoilsGatewayRepliesOnly) {
  SimOptions options;
  options.nonXmlShare = 1;
  SimServer server(options);
  auto client = clientFor(server);
  const auto reply = client.Get("/router/rest?method=taobao.item.get");
  ASSERT_TRUE(reply);
  EXPECT_FALSE(containsText(reply->body, "<"));
  const auto page = client.Get("/search.htm?search=y");
  ASSERT_TRUE(page);
  EXPECT_TRUE(containsText(page->body, "page-info"));
}

TEST(SimFaults, StoppingTheServerEndsARunningStallAtOnce) {
  SimOptions options;
  options.stallShare = 1;
  options.stallMs = 120000;
  auto server = std::make_unique<SimServer>(options);
  std::thread caller([port = server->port()] {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(180, 0);
    client.Get("/search.htm?search=y");
  });
  while (server->receivedRequests().empty()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const auto start = std::chrono::steady_clock::now();
  server.reset();
  caller.join();
  // Far below the stall: the destructor did not sit the stall out.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

}  // namespace
}  // namespace shopmover::sim
