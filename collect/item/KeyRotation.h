#pragma once
// The run's application keys as all its workers see them: which keys rest
// after a call limit and until when, and which ones the gateway refused for
// the rest of the run. A call limit is the gateway's word on the key, not on
// the worker that met it, so every worker leaves a resting key alone.
//
// Thread-safe: shared by the workers of one run. Times are given by the
// caller, so that the rests can be reckoned on any clock.

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace shopmover {

class KeyRotation {
 public:
  using Clock = std::chrono::steady_clock;

  // Every rest lasts a whole number of the gateway's seconds; `second` is
  // how long one of them lasts: a real second in the program, less in tests.
  KeyRotation(int keyCount, Clock::duration second);

  struct Choice {
    enum class What {
      use,                // key is free
      wait,               // every key left rests: the first comes back at `until`
      everyKeyRestsLong,  // every key left rests longer than kLongestWait
      noKeyAccepted,      // the gateway refused every key
    };
    What what = What::use;
    int key = 0;  // 0-based place in the key list, for `use`
    Clock::time_point until{};
  };
  // A rest longer than this is a day's quota used up rather than a wait.
  static constexpr int kLongestWaitSeconds = 10 * 60;

  // The first key from place `from` on (0-based, wrapping round the list)
  // that is neither refused nor resting at `now`.
  Choice choose(int from, Clock::time_point now) const;

  // Lets `key` rest after a call limit: for the `seconds` the gateway named,
  // or else 1 s, doubling with each such ban of the key in a row, up to 60 s.
  // The length of the rest when this is a new ban; nothing when the key
  // rests already (a reply to the ban another worker met first), whose rest
  // is then only made longer if need be.
  std::optional<long long> rest(int key, std::optional<long long> seconds, Clock::time_point now);
  // The key was answered without a call limit: its next ban without a
  // number rests 1 s again.
  void served(int key);
  // Refuses `key` for the rest of the run, keeping what the gateway said.
  // True the first time.
  bool refuse(int key, std::string said);

  // Keys not refused.
  int keysLeft() const;
  // What the gateway said when it refused a key last; empty when none was.
  std::string lastRefusal() const;
  Clock::duration second() const { return second_; }

 private:
  struct KeyState {
    bool refused = false;
    Clock::time_point restsUntil{};
    int bansWithoutNumber = 0;  // in a row
  };

  const Clock::duration second_;
  mutable std::mutex lock_;
  std::vector<KeyState> keys_;
  std::string lastRefusal_;
};

}  // namespace shopmover
