// What the simulated marketplace spends on one answer in a store of 100,000
// items: the gateway's answer for the first and for the last item (with the
// catalogue's own descriptions and with 20 KB ones), an item page, and the
// listing page and grid answer of the first and of the last page. Goal: an
// answer about the end of the store costs what one about its start does
// (last over first within 1.2), so a big store's benchmarks measure the
// program, not the simulator.

#include <benchmark/benchmark.h>

#include <memory>

#include "sim/Gateway.h"
#include "sim/SimCatalogue.h"
#include "sim/storePages.h"

namespace shopmover::sim {
namespace {

constexpr int kItems = 100000;
constexpr int kItemsPerPage = 20;
constexpr int kLastPage = kItems / kItemsPerPage;
constexpr const char* kBase = "http://127.0.0.1:1";

const Catalogue& bigStore() {
  static const Catalogue catalogue = generateCatalogue({.itemCount = kItems, .baseUrl = kBase});
  return catalogue;
}

// A request for `item` as a collection run sends it, signed with the first key.
QueryParams itemRequest(const SimItem& item) {
  const SimAppKey& key = bigStore().keys.front();
  QueryParams params = {{"app_key", key.appKey},
                        {"fields", "num_iid,title,price,desc,sku,item_img,prop_img,location"},
                        {"format", "xml"},
                        {"method", "taobao.item.get"},
                        {"num_iid", item.id},
                        {"sign_method", "md5"},
                        {"timestamp", "2013-05-01 12:00:00"},
                        {"v", "2.0"}};
  params.push_back({"sign", gatewaySignature(params, key.appSecret)});
  return params;
}

const SimItem& itemAt(const benchmark::State& state) {
  return state.range(0) == 0 ? bigStore().items.front() : bigStore().items.back();
}

void BM_GatewayAnswer(benchmark::State& state) {
  Gateway gateway(bigStore(),
                  {.descriptionKb = static_cast<int>(state.range(1)), .pictureBase = kBase});
  const QueryParams request = itemRequest(itemAt(state));
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = gateway.answer(request).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["reply_KB"] = static_cast<double>(bytes) / 1024;
}
BENCHMARK(BM_GatewayAnswer)
    ->ArgNames({"last", "desc_kb"})
    ->ArgsProduct({{0, 1}, {0, 20}})
    ->Unit(benchmark::kMicrosecond);

void BM_ItemPage(benchmark::State& state) {
  const std::string id = itemAt(state).id;
  for (auto _ : state) benchmark::DoNotOptimize(itemPage(bigStore().findItem(id)));
}
BENCHMARK(BM_ItemPage)->ArgName("last")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ListingPage(benchmark::State& state) {
  const ListingQuery query{.path = "/search.htm", .page = state.range(0) == 0 ? 1 : kLastPage};
  const ListingLayout layout{.itemsPerPage = kItemsPerPage};
  for (auto _ : state) benchmark::DoNotOptimize(listingPage(bigStore(), query, layout));
}
BENCHMARK(BM_ListingPage)->ArgName("last")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_GridAnswer(benchmark::State& state) {
  const ListingQuery query{.path = "/search.htm", .page = state.range(0) == 0 ? 1 : kLastPage};
  const GridLayout layout{.itemsPerPage = kItemsPerPage};
  for (auto _ : state) {
    benchmark::DoNotOptimize(gridAnswer(bigStore(), query, layout, "jsonp1"));
  }
}
BENCHMARK(BM_GridAnswer)->ArgName("last")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace shopmover::sim
