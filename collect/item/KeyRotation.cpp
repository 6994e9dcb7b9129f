#include "collect/item/KeyRotation.h"

#include <algorithm>

namespace shopmover {
namespace {

constexpr int kLongestUnnamedRestSeconds = 60;

}  // namespace

KeyRotation::KeyRotation(int keyCount, Clock::duration second)
    : second_(second), keys_(static_cast<size_t>(std::max(keyCount, 0))) {}

KeyRotation::Choice KeyRotation::choose(int from, Clock::time_point now) const {
  std::lock_guard lock(lock_);
  const int count = static_cast<int>(keys_.size());
  std::optional<Clock::time_point> firstBack;
  for (int step = 0; step < count; ++step) {
    const int key = ((from % count) + count + step) % count;
    const KeyState& state = keys_[static_cast<size_t>(key)];
    if (state.refused) continue;
    if (state.restsUntil <= now) return {Choice::What::use, key, {}};
    firstBack = firstBack ? std::min(*firstBack, state.restsUntil) : state.restsUntil;
  }
  if (!firstBack) return {Choice::What::noKeyAccepted, 0, {}};
  if (*firstBack - now > second_ * kLongestWaitSeconds) {
    return {Choice::What::everyKeyRestsLong, 0, *firstBack};
  }
  return {Choice::What::wait, 0, *firstBack};
}

std::optional<long long> KeyRotation::rest(int key, std::optional<long long> seconds,
                                           Clock::time_point now) {
  std::lock_guard lock(lock_);
  KeyState& state = keys_.at(static_cast<size_t>(key));
  if (state.restsUntil > now) {
    // The ban another worker met first; only a number can say it lasts longer.
    if (seconds) {
      state.restsUntil =
          std::max(state.restsUntil, now + second_ * static_cast<Clock::rep>(*seconds));
    }
    return std::nullopt;
  }
  long long restSeconds = 0;
  if (seconds) {
    restSeconds = *seconds;
  } else {
    const int doublings = std::min(state.bansWithoutNumber++, 6);
    restSeconds = std::min<long long>(1LL << doublings, kLongestUnnamedRestSeconds);
  }
  state.restsUntil = now + second_ * static_cast<Clock::rep>(restSeconds);
  return restSeconds;
}

void KeyRotation::served(int key) {
  std::lock_guard lock(lock_);
  keys_.at(static_cast<size_t>(key)).bansWithoutNumber = 0;
}

bool KeyRotation::refuse(int key, std::string said) {
  std::lock_guard lock(lock_);
  KeyState& state = keys_.at(static_cast<size_t>(key));
  if (state.refused) return false;
  state.refused = true;
  lastRefusal_ = std::move(said);
  return true;
}

int KeyRotation::keysLeft() const {
  std::lock_guard lock(lock_);
  return static_cast<int>(
      std::count_if(keys_.begin(), keys_.end(), [](const KeyState& key) { return !key.refused; }));
}

std::string KeyRotation::lastRefusal() const {
  std::lock_guard lock(lock_);
  return lastRefusal_;
}

}  // namespace shopmover
