// A key typed by the seller is checked with one gateway call before it is kept.

#include <gtest/gtest.h>

#include "collect/item/keyCheck.h"
#include "net/curlGlobal.h"
#include "simRun.h"
#include "text/gbkText.h"

namespace shopmover::e2e {
namespace {

TEST(KeyCheck, TheGatewayTellsAGoodKeyFromABadOne) {
  initNetworking();
  sim::SimOptions options;
  options.refusedKeyCount = 1;
  sim::SimServer sim(options);
  const std::vector<sim::SimAppKey>& keys = sim.catalogue().keys;
  const sim::SimAppKey& good = keys.front();
  const sim::SimAppKey& refused = keys.back();
  ASSERT_FALSE(refused.accepted);
  ServiceConfig unreachable = servicesOf(sim);
  unreachable.gatewayHost = "http://127.0.0.1:1";
  struct Case {
    const char* name;
    ServiceConfig services;
    AppKeyPair pair;
    KeyVerdict verdict;
    std::string saidHolds;
  } cases[] = {
      {"good key", servicesOf(sim), {good.appKey, good.appSecret}, KeyVerdict::accepted, ""},
      {"unknown key",
       servicesOf(sim),
       {refused.appKey, refused.appSecret},
       KeyVerdict::refused,
       "29"},
      {"wrong secret", servicesOf(sim), {good.appKey, "wrongsecret"}, KeyVerdict::refused, "25"},
      {"empty secret", servicesOf(sim), {good.appKey, ""}, KeyVerdict::refused, ""},
      {"no gateway", unreachable, {good.appKey, good.appSecret}, KeyVerdict::unanswered, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const KeyCheck check = checkAppKey(c.services, c.pair);
    EXPECT_EQ(check.verdict, c.verdict);
    EXPECT_TRUE(containsText(check.said, c.saidHolds));
    if (!c.pair.appSecret.empty()) {
      EXPECT_FALSE(containsText(check.said, c.pair.appSecret));
    }
  }
}

}  // namespace
}  // namespace shopmover::e2e
