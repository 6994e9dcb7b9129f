// requestWithTimeLimit against the simulated marketplace, its faults included.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "net/ServiceConfig.h"
#include "net/requestWithTimeLimit.h"
#include "sim/SimServer.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

std::string headerValue(const sim::ReceivedRequest& request, std::string_view name) {
  for (const auto& [headerName, value] : request.headers) {
    if (equalsIgnoreCase(headerName, name)) return value;
  }
  return {};
}

TEST(SimExchangeTest, ItemPageArrivesWholeAfterTheBrowserLikeRequest) {
  sim::SimServer server;
  const std::string& id = server.catalogue().items.front().id;
  const std::string address = server.itemPageAddress(id);
  const std::string page = requestWithTimeLimit(address, RequestOptions{.timeLimitSeconds = 10});
  EXPECT_TRUE(containsText(page, "itemId:\"" + id + "\","));
  EXPECT_TRUE(page.ends_with("</html>\n"));

  const std::vector<sim::ReceivedRequest> received = server.receivedRequests();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].method, "GET");
  EXPECT_EQ(headerValue(received[0], "User-Agent"),
            "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)");
  EXPECT_EQ(headerValue(received[0], "Referer"), address);
  EXPECT_EQ(headerValue(received[0], "Accept-Language"), "zh-cn");
  EXPECT_EQ(headerValue(received[0], "Host"), server.itemHost());
}

struct CallTally {
  int whole = 0, empty = 0, broken = 0;
  long long longestMs = 0;
};

// Makes `calls` calls of `address` on `callers` threads and sorts what each
// returned: the whole item page, nothing, or anything else.
CallTally callConcurrently(const std::string& address, const std::string& itemId, int calls,
                           int callers, int limitSeconds) {
  std::atomic<int> next{0}, whole{0}, empty{0}, broken{0};
  std::atomic<long long> longestMs{0};
  std::vector<std::thread> threads;
  for (int caller = 0; caller < callers; ++caller) {
    threads.emplace_back([&] {
      while (next.fetch_add(1) < calls) {
        const auto start = steady_clock::now();
        const std::string page =
            requestWithTimeLimit(address, RequestOptions{.timeLimitSeconds = limitSeconds});
        const long long ms =
            std::chrono::duration_cast<milliseconds>(steady_clock::now() - start).count();
        long long seen = longestMs.load();
        while (ms > seen && !longestMs.compare_exchange_weak(seen, ms)) {
        }
        if (page.empty()) {
          ++empty;
        } else if (containsText(page, "itemId:\"" + itemId + "\",") &&
                   page.ends_with("</html>\n")) {
          ++whole;
        } else {
          ++broken;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  return {whole, empty, broken, longestMs};
}

// Many calls on several threads against a server that drops or truncates a
// share of its replies: what comes back is a whole page or nothing. The
// limit is the program's own, far beyond any reply here, so only the faults
// make empty calls, however slowly the machine goes.
TEST(SimExchangeTest, EveryCallReturnsAWholePageOrNothingUnderDropsAndTruncation) {
  constexpr int kCalls = 2000;
  sim::SimServer server(sim::SimOptions{.seed = 7, .dropShare = 0.1, .truncateShare = 0.05});
  const std::string& id = server.catalogue().items.front().id;
  const CallTally tally = callConcurrently(server.itemPageAddress(id), id, kCalls, 20,
                                           ServiceConfig().timeLimitSeconds);
  RecordProperty("whole", tally.whole);
  RecordProperty("empty", tally.empty);

  EXPECT_EQ(tally.whole + tally.empty, kCalls);
  EXPECT_EQ(tally.broken, 0);
  // About one call in seven meets a fault; every other one comes back whole.
  EXPECT_GT(tally.whole, kCalls * 3 / 4);
  EXPECT_GT(tally.empty, kCalls / 20);
}

// Calls on several threads against a server that holds every reply far past
// their limit: each gives up at its limit, empty.
TEST(SimExchangeTest, EveryCallGivesUpAtItsLimitWhenRepliesStall) {
  constexpr int kCalls = 20;
  constexpr int kLimitSeconds = 1;
  sim::SimServer server(sim::SimOptions{.stallShare = 1.0, .stallMs = 30000});
  const std::string& id = server.catalogue().items.front().id;
  const CallTally tally =
      callConcurrently(server.itemPageAddress(id), id, kCalls, 5, kLimitSeconds);
  RecordProperty("longestMs", std::to_string(tally.longestMs));

  EXPECT_EQ(tally.empty, kCalls);
  EXPECT_LT(tally.longestMs, (kLimitSeconds + 1) * 1000);
}

}  // namespace
}  // namespace shopmover
