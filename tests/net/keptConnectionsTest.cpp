// Requests keep their connections open per calling thread: against the
// simulated marketplace's connection count, and against canned servers that
// close, reset or stall a kept connection.

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "net/requestWithTimeLimit.h"
#include "sim/SimServer.h"
#include "tests/net/CannedServer.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;
using test::CannedReply;
using test::CannedServer;
using test::keptReply;

// Seconds allowed for each fetch unless a test passes its own limit.
constexpr int kLimit = 10;

// Only the time limit is set. The tests treat an empty result as a failed or abandoned exchange.
std::string fetch(const std::string& address, int limit = kLimit) {
  return requestWithTimeLimit(address, RequestOptions{.timeLimitSeconds = limit});
}

// Each test runs its requests on threads of its own, so that no connection a
// thread kept from an earlier test is in play.
template <typename Body>
void onFreshThread(Body body) {
  // Joining means every request in body has finished before the test goes on to read the server's
  // counts.
  std::thread(body).join();
}

// Ten requests in a row on one thread must all reach the server but over a single accepted
// connection, so the thread reuses what it kept.
TEST(KeptConnectionsTest, OneThreadsSequentialRequestsShareOneConnection) {
  sim::SimServer server;
  const std::string& id = server.catalogue().items.front().id;
  onFreshThread([&] {
    for (int call = 0; call < 10; ++call) {
      // Streaming the call index names the failing call.
      EXPECT_TRUE(containsText(fetch(server.itemPageAddress(id)), id)) << call;
    }
  });
  EXPECT_EQ(server.receivedRequests().size(), 10u);
  EXPECT_EQ(server.connectionsAccepted(), 1u);
}

// Five workers make six calls each: 30 whole pages over exactly five accepted connections means
// each thread used one connection of its own and shared none.
TEST(KeptConnectionsTest, EachThreadKeepsAConnectionOfItsOwn) {
  sim::SimServer server(sim::SimOptions{.latencyMs = 5});
  const std::string& id = server.catalogue().items.front().id;
  std::vector<std::thread> workers;
  // Atomic because all five workers add to it; each containsText result adds 0 or 1.
  std::atomic<int> whole{0};
  for (int worker = 0; worker < 5; ++worker) {
    workers.emplace_back([&] {
      for (int call = 0; call < 6; ++call)
        whole += containsText(fetch(server.itemPageAddress(id)), id);
    });
  }
  for (std::thread& worker : workers) worker.join();
  EXPECT_EQ(whole, 30);
  EXPECT_EQ(server.connectionsAccepted(), 5u);
}

// The canned server never closes the kept connection itself, so a client close seen within two
// seconds can only come from the thread ending.
TEST(KeptConnectionsTest, AThreadThatEndsClosesWhatItKept) {
  CannedServer server([](const std::string&) {
    return CannedReply{.bytes = keptReply("200 OK", "", "ok"), .keepOpen = true};
  });
  onFreshThread([&] { EXPECT_EQ(fetch(server.address("/a")), "ok"); });
  EXPECT_TRUE(server.waitForClientCloses(1, milliseconds(2000)));
}

// /first opens and keeps a connection. /slow stalls 1500 ms against a one-second limit, so it
// returns empty and the connection holds an unread "old" reply. /next and /last must get "new", so
// they go out on a second connection; exactly two are accepted.
TEST(KeptConnectionsTest, AfterAnAbandonedExchangeTheNextGoesOutFreshAndNeverSeesTheOldBody) {
  CannedServer server([](const std::string& request) {
    if (startsWithText(request, "GET /slow ")) {
      return CannedReply{
          .bytes = keptReply("200 OK", "", "old"), .stall = milliseconds(1500), .keepOpen = true};
    }
    return CannedReply{.bytes = keptReply("200 OK", "", "new"), .keepOpen = true};
  });
  onFreshThread([&] {
    EXPECT_EQ(fetch(server.address("/first")), "new");
    const auto start = steady_clock::now();
    EXPECT_EQ(fetch(server.address("/slow"), 1), "");
    EXPECT_LT(steady_clock::now() - start, milliseconds(2000));
    EXPECT_EQ(fetch(server.address("/next")), "new");
    // One second of limit, then /next, then 800 ms comes to more than the 1500 ms stall.
    std::this_thread::sleep_for(milliseconds(800));  // past the moment "old" was due
    EXPECT_EQ(fetch(server.address("/last")), "new");
  });
  // The client hung up while the server was still stalling, rather than waiting for the reply.
  EXPECT_TRUE(server.waitForHangUpsDuringStall(1, milliseconds(500)));
  EXPECT_EQ(server.connectionsAccepted(), 2u);
}

// The 400-byte body drips out 50 bytes every 100 ms, about 800 ms in all, so the stop at 250 ms
// lands partway through. /after must get "next", not the rest of the drip, over a second
// connection.
TEST(KeptConnectionsTest, AStoppedExchangeLeavesNothingHalfReadForTheNext) {
  CannedServer server([](const std::string& request) {
    if (startsWithText(request, "GET /drip ")) {
      return CannedReply{.bytes = keptReply("200 OK", "", std::string(400, 'd')),
                         .dripPieceSize = 50,
                         .dripPause = milliseconds(100),
                         .keepOpen = true};
    }
    return CannedReply{.bytes = keptReply("200 OK", "", "next"), .keepOpen = true};
  });
  onFreshThread([&] {
    std::stop_source stop;
    std::thread stopper([&] {
      std::this_thread::sleep_for(milliseconds(250));
      stop.request_stop();
    });
    EXPECT_EQ(
        requestWithTimeLimit(server.address("/drip"),
                             RequestOptions{.timeLimitSeconds = kLimit, .stop = stop.get_token()}),
        "");
    // The stopper thread has finished before the next request, so its stop cannot reach /after.
    stopper.join();
    EXPECT_EQ(fetch(server.address("/after")), "next");
  });
  EXPECT_EQ(server.connectionsAccepted(), 2u);
}

TEST(KeptConnectionsTest, AKeptConnectionTheServerClosedCostsNoFailure) {
  // The simulator closes a connection that stays idle for a second.
  sim::SimServer server;
  const std::string& id = server.catalogue().items.front().id;
  onFreshThread([&] {
    EXPECT_TRUE(containsText(fetch(server.itemPageAddress(id)), id));
    // 1500 ms is past the simulator's one-second idle close, so the second fetch finds its kept
    // connection closed and must still return the page over a new one.
    std::this_thread::sleep_for(milliseconds(1500));
    EXPECT_TRUE(containsText(fetch(server.itemPageAddress(id)), id));
  });
  EXPECT_EQ(server.connectionsAccepted(), 2u);
}

// Each reply echoes its request target and the connection is then reset, so every fetch returning
// its own target shows no reset connection was read from again.
TEST(KeptConnectionsTest, AServerThatResetsAfterEachReplyCostsNoFailure) {
  CannedServer server([](const std::string& request) {
    // Takes the target from the request line, for example "/2" from "GET /2 HTTP/1.1".
    const std::string target = fieldBetween(request, "GET ", " HTTP/1.1");
    return CannedReply{.bytes = keptReply("200 OK", "", target), .reset = true};
  });
  onFreshThread([&] {
    for (const char* target : {"/1", "/2", "/3"}) EXPECT_EQ(fetch(server.address(target)), target);
  });
}

// A 302 to another server and a call to a port with no listener must leave the thread working.
// Afterwards origin still serves over the one connection it accepted, and the redirect target is
// reachable directly.
TEST(KeptConnectionsTest, ARedirectToAnotherHostAndARefusedPortLeaveTheThreadWorking) {
  CannedServer target(CannedServer::always(keptReply("200 OK", "", "moved here")));
  CannedServer origin([&target](const std::string& request) {
    if (startsWithText(request, "GET /moved ")) {
      return CannedReply{
          .bytes = keptReply("302 Found", "Location: " + target.address("/x") + "\r\n", ""),
          .keepOpen = true};
    }
    return CannedReply{.bytes = keptReply("200 OK", "", "origin"), .keepOpen = true};
  });
  std::string refused;
  {
    // closed is destroyed at the closing brace, so refused names a port that no longer has a
    // listener.
    CannedServer closed(CannedServer::always(""));
    refused = closed.address("/");
  }
  onFreshThread([&] {
    EXPECT_EQ(fetch(origin.address("/moved")), "moved here");
    EXPECT_EQ(fetch(refused), "");
    EXPECT_EQ(fetch(origin.address("/again")), "origin");
    EXPECT_EQ(fetch(target.address("/y")), "moved here");
  });
  EXPECT_EQ(origin.connectionsAccepted(), 1u);
}

// While /outer stalls 300 ms, the pump makes a nested request. Guarded by inner.empty(), it
// fetches only until inner holds a reply. Both calls must return their own bodies, so the nested
// request does not use the handles the outer one is still waiting on.
TEST(KeptConnectionsTest, ARequestMadeByThePumpOfAnotherGetsHandlesOfItsOwn) {
  CannedServer server([](const std::string& request) {
    if (startsWithText(request, "GET /outer ")) {
      return CannedReply{
          .bytes = keptReply("200 OK", "", "outer"), .stall = milliseconds(300), .keepOpen = true};
    }
    return CannedReply{.bytes = keptReply("200 OK", "", "inner"), .keepOpen = true};
  });
  onFreshThread([&] {
    std::string inner;
    const std::function<void()> pump = [&] {
      if (inner.empty()) inner = fetch(server.address("/inner"));
    };
    EXPECT_EQ(requestWithTimeLimit(
                  server.address("/outer"),
                  RequestOptions{.timeLimitSeconds = kLimit, .keepWindowResponsive = pump}),
              "outer");
    EXPECT_EQ(inner, "inner");
  });
}

// Five threads store 20 distinct cookies each at the same time. A fresh thread then asks
// /jar4/check, which echoes its Cookie header. All 100 must be there, so concurrent stores are not
// lost and every thread's cookies are sent.
TEST(KeptConnectionsTest, CookiesThatConcurrentThreadsStoreAreAllKeptAndSentEverywhere) {
  CannedServer server([](const std::string& request) {
    const std::string target = fieldBetween(request, "GET ", " HTTP/1.1");
    std::string reply;
    if (startsWithText(target, "/jar4/set/")) {
      // Drops the ten characters of "/jar4/set/", leaving a name such as "c3_7".
      const std::string name = target.substr(10);
      reply = keptReply("200 OK", "Set-Cookie: " + name + "=v; path=/jar4\r\n", "");
    } else {
      reply = keptReply("200 OK", "", fieldBetween(request, "\r\nCookie: ", "\r\n"));
    }
    return CannedReply{.bytes = reply, .keepOpen = true};
  });
  constexpr int kThreads = 5, kCookiesEach = 20;
  std::vector<std::thread> workers;
  for (int worker = 0; worker < kThreads; ++worker) {
    // worker is captured by value so each thread keeps its own index.
    workers.emplace_back([&, worker] {
      for (int cookie = 0; cookie < kCookiesEach; ++cookie) {
        fetch(
            server.address("/jar4/set/c" + std::to_string(worker) + "_" + std::to_string(cookie)));
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  onFreshThread([&] {
    // Splitting on "; " gives one entry per cookie, such as "c0_0=v".
    const std::vector<std::string> sent = splitText(fetch(server.address("/jar4/check")), "; ");
    EXPECT_EQ(sent.size(), size_t{kThreads * kCookiesEach});
    for (int worker = 0; worker < kThreads; ++worker) {
      for (int cookie = 0; cookie < kCookiesEach; ++cookie) {
        const std::string expected =
            "c" + std::to_string(worker) + "_" + std::to_string(cookie) + "=v";
        EXPECT_NE(std::find(sent.begin(), sent.end(), expected), sent.end()) << expected;
      }
    }
  });
}

}  // namespace
}  // namespace shopmover
