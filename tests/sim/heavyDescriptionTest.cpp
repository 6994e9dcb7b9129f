#include <gtest/gtest.h>

#include <vector>

#include "sim/SimServer.h"
#include "sim/heavyDescription.h"
#include "simClient.h"
#include "text/gbkText.h"

namespace shopmover::sim {
namespace {

using testing::clientFor;

// The picture addresses of a description, in order.
std::vector<std::string> pictureAddresses(const std::string& description) {
  std::vector<std::string> addresses;
  for (size_t at = findText(description, "<img src=\""); at != npos;
       at = findText(description, "<img src=\"", at + 1)) {
    addresses.push_back(
        fieldBetween(std::string_view(description).substr(at), "<img src=\"", "\""));
  }
  return addresses;
}

TEST(HeavyDescription, HoldsAboutTheKilobytesAskedForInParagraphsTablesAndPictures) {
  const Catalogue store = generateCatalogue({.itemCount = 60});
  for (const int kilobytes : {20, 50, 200}) {
    for (const SimItem& item : store.items) {
      const std::string description = heavyDescription(item, kilobytes, "http://127.0.0.1:1");
      EXPECT_GE(description.size(), kilobytes * 1024u) << kilobytes;
      EXPECT_LE(description.size(), kilobytes * 1024u + 2048) << kilobytes;
      EXPECT_TRUE(containsText(description, "<table ")) << kilobytes;
      EXPECT_TRUE(containsText(description, "<p style=")) << kilobytes;
      const size_t pictures = pictureAddresses(description).size();
      EXPECT_GE(pictures, 10u) << kilobytes;
      EXPECT_LE(pictures, 30u) << kilobytes;
      EXPECT_EQ(description, heavyDescription(item, kilobytes, "http://127.0.0.1:1"));
    }
  }
}

TEST(HeavyDescription, PicturesDifferBetweenItemsAndAreServedFromTheirAddresses) {
  SimOptions options;
  options.itemCount = 100;
  options.descriptionKb = 20;
  SimServer server(options);
  const std::string base = server.baseUrl();
  const std::vector<std::string> first =
      pictureAddresses(heavyDescription(server.catalogue().items.front(), 20, base));
  const std::vector<std::string> last =
      pictureAddresses(heavyDescription(server.catalogue().items.back(), 20, base));
  ASSERT_FALSE(first.empty());
  EXPECT_NE(first.front(), last.front());
  auto client = clientFor(server);
  for (const std::string& address : last) {
    ASSERT_TRUE(startsWithText(address, base)) << address;
    const auto reply = client.Get(address.substr(base.size()));
    ASSERT_TRUE(reply) << address;
    EXPECT_EQ(reply->status, 200) << address;
    EXPECT_TRUE(startsWithText(reply->body, "\xFF\xD8") || startsWithText(reply->body, "\x89PNG") ||
                startsWithText(reply->body, "GIF89a"))
        << address;
  }
}

TEST(HeavyDescription, OnlyItsOwnPicturePathsAreTakenForItsPictures) {
  struct Case {
    const char* path;
    bool served;
  };
  const Case cases[] = {
      {"/img/imgextra/i2/taobao/500000012_h7.jpg", true},
      {"/img/imgextra/i4/taobao/500000012_h0.gif", true},
      {"/img/imgextra/i2/taobao/500000012_d7.jpg", false},
      {"/img/imgextra/i2/taobao/500000012_h7.bmp", false},
      {"/img/imgextra/i2/taobao/50000x012_h7.jpg", false},
      {"/img/imgextra/i2/taobao/500000012_h.jpg", false},
      {"/img/upload/other/500000012_h7.jpg", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(heavyDescriptionPicture(c.path).has_value(), c.served) << c.path;
  }
}

}  // namespace
}  // namespace shopmover::sim
