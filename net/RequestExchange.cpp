/*
 * Implements the shared record's handshake: the engine publishes an interrupt and delivers its
 * result through finish, while the waiting side waits in slices, may abandon, and then takes the
 * response. One mutex guards finished_, response_ and interrupt_. abandoned_ is also atomic, so
 * abandoned() can be read without the lock.
 */
#include "net/RequestExchange.h"

#include <algorithm>

namespace shopmover {
namespace {

// How often a waiting side with a pump looks up from its wait to call it.
constexpr std::chrono::milliseconds kPollInterval{15};

}  // namespace

RequestExchange::RequestExchange(HttpRequest request) : request_(std::move(request)) {}

bool RequestExchange::publishInterrupt(std::function<void()> interrupt) {
  std::lock_guard lock(mutex_);
  // An empty function is always accepted, so the engine can withdraw its interrupt even after
  // abandonment.
  if (interrupt && abandoned()) return false;
  interrupt_ = std::move(interrupt);
  return true;
}

void RequestExchange::finish(std::optional<HttpResponse> response) {
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
    if (!abandoned()) response_ = std::move(response);
  }
  finishedSignal_.notify_all();
}

bool RequestExchange::waitForFinish(std::chrono::steady_clock::time_point deadline,
                                    const std::function<void()>& pump, std::stop_token stop) {
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    // With a pump, each wait lasts at most 15 ms so the pump runs between slices; e.g. with 40 ms
    // left the waits are 15, 15, then 10 ms.
    const auto sliceEnd = pump ? std::min(deadline, now + kPollInterval) : deadline;
    {
      std::unique_lock lock(mutex_);
      if (finishedSignal_.wait_until(lock, stop, sliceEnd, [this] { return finished_; })) {
        return true;
      }
    }
    if (stop.stop_requested() || std::chrono::steady_clock::now() >= deadline) return false;
    if (pump) pump();
  }
}

void RequestExchange::abandon() {
  std::lock_guard lock(mutex_);
  abandoned_.store(true, std::memory_order_release);
  response_.reset();
  // interrupt_ runs while the non-recursive mutex is held, so it must not call back into this
  // record.
  if (interrupt_) interrupt_();
}

std::optional<HttpResponse> RequestExchange::takeResponse() {
  std::lock_guard lock(mutex_);
  std::optional<HttpResponse> taken = std::move(response_);
  response_.reset();
  return taken;
}

}  // namespace shopmover
