// Per-call cost of requestWithTimeLimit beside plain curl easy performs that
// reuse one handle, fetching the same small page from the simulated
// marketplace. Every side keeps its own connection from call to call.
//
// Plain curl runs twice: with curl's minimal request, and with the request our
// engine sends (the browser's User-Agent, Accept, Referer and Accept-Language
// lines), so the figures tell the engine's cost apart from the cost of the
// longer request. The sides take turns in blocks of calls, each round in a
// new order, so that a machine that gets slower or faster meanwhile weighs on
// all of them alike; wall and thread CPU time are summed per side. The ratios
// are the median over the rounds of each round's ratio, so that a burst of
// the machine's other work in one side's block does not decide them. The
// process runs on one processor, as the window runs the program: otherwise
// where the scheduler happens to put the server's threads beside the caller's
// sways the figures more than either side's own cost.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <functional>
#include <string>

#include "bench/PlainCurl.h"
#include "net/curlGlobal.h"
#include "net/curlTransfer.h"
#include "net/requestWithTimeLimit.h"
#include "platform/processorAffinity.h"
#include "sim/SimServer.h"

namespace shopmover {
namespace {

constexpr int kCalls = 1000;
constexpr int kBlock = 20;
constexpr int kRounds = kCalls / kBlock;

double threadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

struct SideTotals {
  double wallSeconds = 0;
  double cpuSeconds = 0;
  std::array<double, kRounds> roundWallSeconds{};
};

// The median over the rounds of `side`'s wall time over `base`'s.
double medianRatio(const SideTotals& side, const SideTotals& base) {
  std::array<double, kRounds> ratios{};
  for (size_t round = 0; round < ratios.size(); ++round) {
    ratios[round] = side.roundWallSeconds[round] / base.roundWallSeconds[round];
  }
  std::nth_element(ratios.begin(), ratios.begin() + kRounds / 2, ratios.end());
  return ratios[kRounds / 2];
}

void BM_RequestsSideBySide(benchmark::State& state) {
  if (!bindProcessToOneProcessor()) state.SkipWithError("cannot bind to one processor");
  initNetworking();
  sim::SimServer server;
  const std::string address = server.itemPageAddress(server.catalogue().items.front().id);
  PlainCurl plain;
  PlainCurl plainSameRequest({"Accept: " + std::string(kAcceptText), "Referer: " + address,
                              "Accept-Language: " + std::string(kAcceptLanguage)},
                             kAgentText);
  const std::array<std::function<std::string()>, 3> sides = {
      [&] { return plain.fetch(address); },
      [&] { return plainSameRequest.fetch(address); },
      [&] { return requestWithTimeLimit(address); },
  };
  // Each side opens its connection before anything is timed.
  for (const auto& side : sides) {
    if (side().empty()) state.SkipWithError("empty page");
  }
  std::array<SideTotals, 3> totals{};
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      for (int turn = 0; turn < 3; ++turn) {
        const size_t side = size_t(round + turn) % 3;
        const double cpuBefore = threadCpuSeconds();
        const auto started = std::chrono::steady_clock::now();
        for (int call = 0; call < kBlock; ++call) {
          if (sides[side]().empty()) state.SkipWithError("empty page");
        }
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        totals[side].wallSeconds += wall;
        totals[side].roundWallSeconds[size_t(round)] = wall;
        totals[side].cpuSeconds += threadCpuSeconds() - cpuBefore;
      }
    }
  }
  const auto perCallUs = [](double seconds) { return seconds * 1e6 / kCalls; };
  const auto& [plainTotals, sameRequestTotals, oursTotals] = totals;
  state.counters["plain_us"] = perCallUs(plainTotals.wallSeconds);
  state.counters["plain_same_request_us"] = perCallUs(sameRequestTotals.wallSeconds);
  state.counters["ours_us"] = perCallUs(oursTotals.wallSeconds);
  state.counters["plain_cpu_us"] = perCallUs(plainTotals.cpuSeconds);
  state.counters["plain_same_request_cpu_us"] = perCallUs(sameRequestTotals.cpuSeconds);
  state.counters["ours_cpu_us"] = perCallUs(oursTotals.cpuSeconds);
  state.counters["ours_over_plain"] = medianRatio(oursTotals, plainTotals);
  state.counters["ours_over_plain_same_request"] = medianRatio(oursTotals, sameRequestTotals);
}

BENCHMARK(BM_RequestsSideBySide)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace shopmover
