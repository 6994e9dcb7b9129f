#include <gtest/gtest.h>

#include "net/urlParts.h"

namespace shopmover {
namespace {

struct UrlCase {
  const char* url;
  const char* host;
  const char* hostWithPort;
  const char* path;
  int port;
};

class UrlPartsTest : public testing::TestWithParam<UrlCase> {};

TEST_P(UrlPartsTest, SplitsAddressIntoHostPathAndPort) {
  const UrlCase& c = GetParam();
  EXPECT_EQ(urlHost(c.url, false), c.host);
  EXPECT_EQ(urlHost(c.url, true), c.hostWithPort);
  EXPECT_EQ(urlPath(c.url), c.path);
  EXPECT_EQ(urlPort(c.url), c.port);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, UrlPartsTest,
    testing::Values(
        UrlCase{"http://Host1:8080/a/b?x=1", "host1", "host1:8080", "/a/b?x=1", 8080},
        UrlCase{"http://item.taobao.com", "item.taobao.com", "item.taobao.com", "/", 80},
        UrlCase{"shop.taobao.com/search.htm?p=2", "shop.taobao.com", "shop.taobao.com",
                "/search.htm?p=2", 80},
        UrlCase{"https://item.taobao.com/x", "item.taobao.com", "item.taobao.com", "/x", 443},
        UrlCase{"https://Gw:8443/p?a=1", "gw", "gw:8443", "/p?a=1", 8443},
        // Schemes are matched in exact case: the rest of the address reads as host "http".
        UrlCase{"HTTP://a.com/x", "http", "http:", "//a.com/x", 0},
        UrlCase{"HTTPS://a.com/x", "https", "https:", "//a.com/x", 0},
        // A host that also occurs inside the scheme still gets its own path.
        UrlCase{"http://tp/index", "tp", "tp", "/index", 80},
        UrlCase{"http://h:99999/x", "h", "h:99999", "/x", 99999},
        UrlCase{"http://h:abc/x", "h", "h:abc", "/x", 0},
        UrlCase{"http:///nohost", "", "", "/nohost", 80}));

}  // namespace
}  // namespace shopmover
