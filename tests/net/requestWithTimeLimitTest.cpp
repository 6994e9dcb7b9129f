// The time limit and abandonment of requestWithTimeLimit against a canned
// server that stalls its reply.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "net/ServiceConfig.h"
#include "net/requestWithTimeLimit.h"
#include "tests/net/CannedServer.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::steady_clock;
using test::CannedReply;
using test::CannedServer;
using test::httpReply;

CannedServer::Responder stalledFor(milliseconds stall) {
  return [stall](const std::string&) {
    return CannedReply{.bytes = httpReply("200 OK", "Set-Cookie: late=1; path=/late\r\n", "late"),
                       .stall = stall};
  };
}

// A call with a 30 s limit that another thread stops `delay` after it starts
// must end at once, empty.
void expectStoppedAtOnce(const std::string& address, milliseconds delay) {
  std::stop_source stop;
  std::thread stopper([&stop, delay] {
    std::this_thread::sleep_for(delay);
    stop.request_stop();
  });
  const auto start = steady_clock::now();
  EXPECT_EQ(requestWithTimeLimit(address,
                                 RequestOptions{.timeLimitSeconds = 30, .stop = stop.get_token()}),
            "");
  EXPECT_LT(steady_clock::now() - start, seconds(2));
  stopper.join();
}

// A limit is met when the call returns no sooner than the limit and not much later.
void expectEndedAtLimit(steady_clock::duration elapsed, seconds limit) {
  EXPECT_GE(elapsed, limit);
  EXPECT_LT(elapsed, limit + milliseconds(1500));
}

TEST(RequestWithTimeLimitTest, SilentServerCostsTheLimitAndTheLateReplyReachesNobody) {
  CannedServer server(stalledFor(milliseconds(2500)));
  std::string cookies = "c0", headers = "h0";
  const auto start = steady_clock::now();
  EXPECT_EQ(requestWithTimeLimit(server.address("/late"), {}, {}, {}, &cookies, {}, 1, {}, {}, {},
                                 {}, &headers),
            "");
  expectEndedAtLimit(steady_clock::now() - start, seconds(1));
  // The abandoned transfer is cancelled at once, not left to run into the reply.
  EXPECT_TRUE(server.waitForHangUpsDuringStall(1, milliseconds(500)));
  std::this_thread::sleep_for(milliseconds(1800));  // past the moment the reply was due
  EXPECT_EQ(cookies, "c0");
  EXPECT_EQ(headers, "h0");
}

TEST(RequestWithTimeLimitTest, LimitLeftOutOrZeroMeansTheDefault) {
  CannedServer server(stalledFor(milliseconds(5000)));
  EXPECT_EQ(ServiceConfig().timeLimitSeconds, 90);
  ServiceConfig services;
  services.timeLimitSeconds = 1;
  for (int given : {0, -3}) {
    const auto start = steady_clock::now();
    EXPECT_EQ(requestWithTimeLimit(server.address("/"), RequestOptions{.timeLimitSeconds = given,
                                                                       .services = &services}),
              "");
    expectEndedAtLimit(steady_clock::now() - start, seconds(1));
  }
}

TEST(RequestWithTimeLimitTest, ReplyWithinTheLimitIsReturned) {
  CannedServer server(stalledFor(milliseconds(300)));
  std::string headers;
  EXPECT_EQ(requestWithTimeLimit(server.address("/"), {}, {}, {}, nullptr, {}, 2, {}, {}, {}, {},
                                 &headers),
            "late");
  EXPECT_TRUE(headers.starts_with("HTTP/1.1 200 OK\r\n"));
}

TEST(RequestWithTimeLimitTest, GivingUpEndsTheWaitAtOnce) {
  CannedServer server(stalledFor(milliseconds(10000)));
  expectStoppedAtOnce(server.address("/"), milliseconds(200));
  EXPECT_TRUE(server.waitForHangUpsDuringStall(1, milliseconds(1000)));
}

// Stops that come a few milliseconds into the wait, or before it, round after
// round on one thread's kept handles: every call ends at once, empty.
TEST(RequestWithTimeLimitTest, StopsThatRaceTheirWakeUpEndEveryCall) {
  CannedServer server(stalledFor(milliseconds(10000)));
  for (int round = 0; round < 60; ++round) {
    expectStoppedAtOnce(server.address("/"), milliseconds(round % 4));
  }
}

// The pump is called again and again for as long as the transfer waits: the
// server answers only once it has run ten times. Nor does a pump stretch the
// limit.
TEST(RequestWithTimeLimitTest, PumpRunsWhileWaitingWithoutStretchingTheLimit) {
  std::mutex mutex;
  std::condition_variable pumped;
  int pumps = 0;
  const auto pump = [&] {
    const std::lock_guard lock(mutex);
    ++pumps;
    pumped.notify_all();
  };
  CannedServer answersAfterTenPumps([&](const std::string&) {
    std::unique_lock lock(mutex);
    // The minute only keeps a pump that never runs from hanging the test.
    pumped.wait_for(lock, seconds(60), [&] { return pumps >= 10; });
    return CannedReply{.bytes = httpReply("200 OK", "", "answered")};
  });
  EXPECT_EQ(
      requestWithTimeLimit(answersAfterTenPumps.address("/"), {}, {}, {}, nullptr, {}, 90, pump),
      "answered");
  {
    const std::lock_guard lock(mutex);
    EXPECT_GE(pumps, 10);
  }

  CannedServer stalled(stalledFor(milliseconds(5000)));
  const auto start = steady_clock::now();
  EXPECT_EQ(requestWithTimeLimit(stalled.address("/"), {}, {}, {}, nullptr, {}, 1, pump), "");
  expectEndedAtLimit(steady_clock::now() - start, seconds(1));
}

TEST(RequestWithTimeLimitTest, ConcurrentCallsEachGetTheirOwnReply) {
  CannedServer server([](const std::string& request) {
    const std::string target = fieldBetween(request, "GET ", " HTTP/1.1");
    return CannedReply{httpReply("200 OK", "", target)};
  });
  std::vector<std::thread> callers;
  std::atomic<int> matched{0};
  for (int caller = 0; caller < 8; ++caller) {
    callers.emplace_back([&, caller] {
      for (int call = 0; call < 10; ++call) {
        const std::string target = "/c" + std::to_string(caller) + "/" + std::to_string(call);
        if (requestWithTimeLimit(server.address(target), RequestOptions{.timeLimitSeconds = 10}) ==
            target) {
          ++matched;
        }
      }
    });
  }
  for (std::thread& caller : callers) caller.join();
  EXPECT_EQ(matched, 80);
}

}  // namespace
}  // namespace shopmover
