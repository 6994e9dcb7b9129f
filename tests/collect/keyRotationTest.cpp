/*
 * Checks KeyRotation, which picks a key for each call position, rests keys the gateway bans, drops
 * keys it refuses, and tells the caller to wait or give up when no key can be used. The
 * constructor takes the number of keys and the length of one gateway second, and every rest is
 * counted in those units. All the tests start from the fixed `kNow`, so each rest end can be
 * compared exactly.
 */
#include <gtest/gtest.h>

#include "collect/item/KeyRotation.h"

namespace shopmover {
namespace {

using namespace std::chrono_literals;
using Clock = KeyRotation::Clock;
using What = KeyRotation::Choice::What;

// An instant one hour past the clock's epoch, so every expected end is `kNow` plus a known
// duration.
const Clock::time_point kNow = Clock::time_point(1h);

TEST(KeyRotation, ChoosesTheFirstKeyThatNeitherRestsNorIsRefused) {
  // With three keys, position 4 wraps to 4 mod 3 = 1.
  KeyRotation rotation(3, 1s);
  EXPECT_EQ(rotation.choose(1, kNow).key, 1);
  EXPECT_EQ(rotation.choose(4, kNow).key, 1);  // places wrap round the list
  // `rest` returns the rest it applied, here the 5 that was asked for.
  ASSERT_EQ(rotation.rest(1, 5, kNow), 5);
  EXPECT_TRUE(rotation.refuse(2, "Invalid app Key"));
  // Key 1 rests and key 2 is refused, so the search from position 1 wraps round to key 0.
  const KeyRotation::Choice choice = rotation.choose(1, kNow);
  EXPECT_EQ(choice.what, What::use);
  EXPECT_EQ(choice.key, 0);
  // Only the refusal lowers the count; a resting key still counts as left.
  EXPECT_EQ(rotation.keysLeft(), 2);
  // The rest is over at its end.
  EXPECT_EQ(rotation.choose(1, kNow + 5s).key, 1);
}

// With every key resting, the earliest end is reported: 600 means wait, and 601 turns the answer
// into everyKeyRestsLong, though it still carries `until`.
TEST(KeyRotation, WhenEveryKeyRestsTheFirstBackIsAwaitedUpToTenMinutes) {
  KeyRotation rotation(2, 1s);
  rotation.rest(0, 86400, kNow);
  rotation.rest(1, 600, kNow);
  KeyRotation::Choice choice = rotation.choose(0, kNow);
  EXPECT_EQ(choice.what, What::wait);
  EXPECT_EQ(choice.until, kNow + 600s);

  KeyRotation longer(2, 1s);
  longer.rest(0, 86400, kNow);
  longer.rest(1, 601, kNow);
  choice = longer.choose(0, kNow);
  EXPECT_EQ(choice.what, What::everyKeyRestsLong);
  EXPECT_EQ(choice.until, kNow + 601s);
}

// The ten-minute limit applies to the count of 601 gateway seconds, so it is still long here,
// though 601 units of 10 ms are only 6010 ms.
TEST(KeyRotation, TheLongestWaitCountsInTheGatewaysSeconds) {
  KeyRotation rotation(1, 10ms);
  rotation.rest(0, 601, kNow);
  const KeyRotation::Choice choice = rotation.choose(0, kNow);
  EXPECT_EQ(choice.what, What::everyKeyRestsLong);
  EXPECT_EQ(choice.until, kNow + 6010ms);
}

// A ban without a number that comes while the key already rests returns nullopt and keeps the end
// at 1 s, whereas a number of 3 given at 500 ms moves the end to 3500 ms.
TEST(KeyRotation, ABanMetAgainWhileTheKeyRestsIsTheSameBan) {
  KeyRotation rotation(1, 1s);
  EXPECT_EQ(rotation.rest(0, std::nullopt, kNow), 1);
  EXPECT_EQ(rotation.rest(0, std::nullopt, kNow + 500ms), std::nullopt);
  EXPECT_EQ(rotation.choose(0, kNow + 500ms).until, kNow + 1s);  // not doubled, not moved
  EXPECT_EQ(rotation.rest(0, 3, kNow + 500ms), std::nullopt);
  EXPECT_EQ(rotation.choose(0, kNow + 500ms).until, kNow + 3500ms);  // a number may lengthen it
  // The next ban without a number is a repeat: it doubles.
  EXPECT_EQ(rotation.rest(0, std::nullopt, kNow + 4s), 2);
  EXPECT_EQ(rotation.rest(0, std::nullopt, kNow + 6s), 4);
}

// Bans without a number double 1, 2, 4, up to 32 and stop at 60, and `served` starts the count
// again at 1.
TEST(KeyRotation, BansWithoutANumberDoubleUpToAMinuteAndStartAgainAfterAnAnswer) {
  KeyRotation rotation(1, 1s);
  std::vector<long long> rests;
  Clock::time_point now = kNow;
  for (int ban = 0; ban < 8; ++ban) {
    const std::optional<long long> rest = rotation.rest(0, std::nullopt, now);
    ASSERT_TRUE(rest.has_value());
    rests.push_back(*rest);
    // Moving the clock to the end of each rest makes every ban a new one rather than the same ban
    // met again.
    now += std::chrono::seconds(*rest);
  }
  EXPECT_EQ(rests, (std::vector<long long>{1, 2, 4, 8, 16, 32, 60, 60}));
  rotation.served(0);
  EXPECT_EQ(rotation.rest(0, std::nullopt, now), 1);
}

// `refuse` is true only the first time for a key, and once both keys are refused `choose` returns
// noKeyAccepted.
TEST(KeyRotation, AKeyIsRefusedOnceAndTheLastRefusalIsKept) {
  KeyRotation rotation(2, 1s);
  EXPECT_TRUE(rotation.refuse(0, "Invalid app Key"));
  EXPECT_FALSE(rotation.refuse(0, "Invalid app Key"));
  EXPECT_TRUE(rotation.refuse(1, "Invalid signature"));
  EXPECT_EQ(rotation.keysLeft(), 0);
  EXPECT_EQ(rotation.lastRefusal(), "Invalid signature");
  EXPECT_EQ(rotation.choose(0, kNow).what, What::noKeyAccepted);
}

}  // namespace
}  // namespace shopmover
