// Per-call cost of requestWithTimeLimit beside plain curl easy performs that
// reuse one handle, fetching the same small page from the simulated
// marketplace in one run. Both sides keep their connection from call to call.

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <string>

#include "net/curlGlobal.h"
#include "net/requestWithTimeLimit.h"
#include "sim/SimServer.h"

namespace shopmover {
namespace {

constexpr int kCalls = 1000;

const std::string& itemPageAddress() {
  static sim::SimServer server;
  static const std::string address = server.itemPageAddress(server.catalogue().items.front().id);
  return address;
}

size_t appendTo(char* data, size_t size, size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

void BM_RequestWithTimeLimit(benchmark::State& state) {
  initNetworking();
  const std::string& address = itemPageAddress();
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string page = requestWithTimeLimit(address);
    if (page.empty()) state.SkipWithError("empty page");
    bytes += page.size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_PlainCurlEasyPerform(benchmark::State& state) {
  initNetworking();
  const std::string& address = itemPageAddress();
  size_t bytes = 0;
  CURL* easy = curl_easy_init();
  for (auto _ : state) {
    std::string page;
    curl_easy_setopt(easy, CURLOPT_URL, address.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, appendTo);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &page);
    if (curl_easy_perform(easy) != CURLE_OK || page.empty()) state.SkipWithError("empty page");
    bytes += page.size();
  }
  curl_easy_cleanup(easy);
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

BENCHMARK(BM_PlainCurlEasyPerform)
    ->Iterations(kCalls)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RequestWithTimeLimit)
    ->Iterations(kCalls)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace shopmover
