#include <gtest/gtest.h>

#include <thread>

#include "net/RequestExchange.h"

namespace shopmover {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

TEST(RequestExchangeTest, ResponseDeliveredAfterAbandonmentReachesNobody) {
  RequestExchange exchange(HttpRequest{.url = "http://a/"});
  exchange.abandon();
  exchange.finish(HttpResponse{.headerText = "HTTP/1.1 200 OK\r\n", .body = "late"});
  EXPECT_FALSE(exchange.takeResponse().has_value());
}

TEST(RequestExchangeTest, AbandonmentInterruptsThePublishedTransferAndRefusesLaterOnes) {
  RequestExchange exchange(HttpRequest{});
  int interrupts = 0;
  ASSERT_TRUE(exchange.publishInterrupt([&] { ++interrupts; }));
  exchange.abandon();
  EXPECT_EQ(interrupts, 1);
  EXPECT_TRUE(exchange.abandoned());
  EXPECT_FALSE(exchange.publishInterrupt([&] { ++interrupts; }));
  EXPECT_TRUE(exchange.publishInterrupt({}));  // withdrawing is always allowed
  exchange.abandon();
  EXPECT_EQ(interrupts, 1);
}

TEST(RequestExchangeTest, WaitEndsWhenTheEngineFinishes) {
  RequestExchange exchange(HttpRequest{});
  std::thread engine([&] {
    std::this_thread::sleep_for(milliseconds(50));
    exchange.finish(HttpResponse{.body = "page"});
  });
  EXPECT_TRUE(exchange.waitForFinish(steady_clock::now() + std::chrono::seconds(30), {}, {}));
  engine.join();
  const std::optional<HttpResponse> response = exchange.takeResponse();
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->body, "page");
}

TEST(RequestExchangeTest, WaitPumpsAndStopsAtTheDeadlineOrWhenGivenUp) {
  RequestExchange exchange(HttpRequest{});
  int pumps = 0;
  EXPECT_FALSE(exchange.waitForFinish(steady_clock::now() + milliseconds(200), [&] { ++pumps; }, {}));
  EXPECT_GE(pumps, 3);

  // A stop, requested before the wait or while it waits without a pump,
  // ends it at once.
  std::stop_source stopped;
  stopped.request_stop();
  auto start = steady_clock::now();
  EXPECT_FALSE(exchange.waitForFinish(start + std::chrono::seconds(30), {}, stopped.get_token()));
  EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(5));

  std::stop_source stop;
  std::thread stopper([&] {
    std::this_thread::sleep_for(milliseconds(100));
    stop.request_stop();
  });
  start = steady_clock::now();
  EXPECT_FALSE(exchange.waitForFinish(start + std::chrono::seconds(30), {}, stop.get_token()));
  EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(5));
  stopper.join();
}

}  // namespace
}  // namespace shopmover
