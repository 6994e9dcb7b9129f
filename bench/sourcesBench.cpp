// Reading items off one listing page: narrowing to the grid, template
// detection and rows. A page in each template at about 200 KB; a page of 60
// items in each template beside the answer of a grid address (form 5: JSONP,
// escaped quotes) of 60 items; and a page in a layout no template knows at
// 100, 200 and 400 KB, whose anchors open every template's pattern without
// ever completing it (the case where a backtracking engine alone grows with
// the square of the page).

#include <benchmark/benchmark.h>

#include <string>

#include "sim/SimCatalogue.h"
#include "sim/storePages.h"
#include "sources/gridAnswer.h"
#include "sources/listingTemplates.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

constexpr size_t kKilobyte = 1024;

const sim::Catalogue& benchCatalogue() {
  static const sim::Catalogue catalogue = sim::generateCatalogue({.itemCount = 2000});
  return catalogue;
}

const sim::GridHosts kHosts{.itemHost = "localhost:1", .mallHost = "localhost:1"};

// A simulated store's listing page with as many items as make it about `bytes` long.
std::string listingPageOfSize(int pageTemplate, size_t bytes) {
  const auto pageWith = [pageTemplate](int items) {
    return sim::listingPage(benchCatalogue(), {},
                            {.pageTemplate = pageTemplate, .itemsPerPage = items, .hosts = kHosts});
  };
  const size_t oneItem = pageWith(1).size();
  const size_t perItem = pageWith(2).size() - oneItem;
  return pageWith(static_cast<int>((bytes - oneItem) / perItem + 1));
}

std::string unknownLayoutPage(size_t bytes) {
  std::string page = gbk("<html><body><div class=\"filter\">排序：人气</div>\n");
  for (int item = 0; page.size() < bytes; ++item) {
    const std::string link = "http://item.test/item.htm?id=" + std::to_string(500000000 + item);
    page += "<div class=\"item\">\n<a target=\"_blank\" href=\"" + link +
            "\" class=\"permalink\">\n" + gbk("红色连衣裙") + "\n</a>\n" + "<a title=\"" +
            gbk("红色连衣裙") + "\" href=\"" + link + "\" target=\"_self\">x</a>\n" +
            "<a class=\"item-name\" href=\"" + link + "\" target=\"_self\">y</a>\n" +
            "<a class=\"item-name\" data-spm=\"d1\" href=\"" + link +
            "\" target=\"_self\">z</a>\n" +
            "<strong>12.50</strong><span class=\"price\">12.50</span>\n</div>\n";
  }
  return page + gbk("<div class=\"pagination\">到第 <input> 页</div></body></html>\n");
}

void BM_ListingPage200KB(benchmark::State& state) {
  const std::string page = listingPageOfSize(static_cast<int>(state.range(0)), 200 * kKilobyte);
  size_t rows = 0;
  for (auto _ : state) {
    rows = listingPageRows(page, "item.test").size();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["KB"] = static_cast<double>(page.size()) / kKilobyte;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_ListingPage200KB)
    ->DenseRange(1, 4)
    ->ArgName("template")
    ->Unit(benchmark::kMillisecond);

// Templates 1 to 4: a listing page of 60 items as the store page carries it;
// 5: the JSONP answer of a grid address with 60 items.
void BM_ListingPage60Items(benchmark::State& state) {
  constexpr int kItems = 60;
  const int form = static_cast<int>(state.range(0));
  const std::string page =
      form == 5 ? sim::gridAnswer(benchCatalogue(), {}, {.itemsPerPage = kItems, .hosts = kHosts},
                                  "jsonp12")
                : sim::listingPage(benchCatalogue(), {},
                                   {.pageTemplate = form, .itemsPerPage = kItems, .hosts = kHosts});
  size_t rows = 0;
  for (auto _ : state) {
    rows = form == 5 ? readGridPage(gridMarkupOf(page), "item.test").rows.size()
                     : listingPageRows(page, "item.test").size();
    benchmark::DoNotOptimize(rows);
  }
  if (rows != kItems) state.SkipWithError("the page did not give its 60 rows");
  state.counters["KB"] = static_cast<double>(page.size()) / kKilobyte;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_ListingPage60Items)->DenseRange(1, 5)->ArgName("form")->Unit(benchmark::kMicrosecond);

void BM_NoTemplateMatches(benchmark::State& state) {
  const std::string page = unknownLayoutPage(static_cast<size_t>(state.range(0)) * kKilobyte);
  for (auto _ : state) {
    const size_t rows = listingPageRows(page, "item.test").size();
    if (rows != 0) state.SkipWithError("a template matched the unknown layout");
    benchmark::DoNotOptimize(rows);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_NoTemplateMatches)
    ->Arg(100)
    ->Arg(200)
    ->Arg(400)
    ->ArgName("KB")
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace shopmover
