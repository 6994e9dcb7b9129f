// The window with a list of 100,000 rows, on the offscreen platform, as a
// seller works with it: the rows arrive from a crawl (20 a page, three log
// lines a page, from another thread), the list is scrolled, all of it
// selected, 10,000 scattered rows deleted, the list exported, imported again
// from a file of 100,000 lines of which 30% repeat an item, and cleared; the
// list keeper writes its file after each change. For each step it reports
// the longest the UI thread kept a 5 ms pulse waiting. Goals: no step over
// 100 ms; the process (window, list and all) under 150 MB with the rows in.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScrollBar>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "app/FileDialog.h"
#include "app/GuiListHost.h"
#include "app/MainWindow.h"
#include "app/MessageBox.h"
#include "bench/offscreenApplication.h"
#include "itemlist/listFile.h"
#include "platform/runDirectory.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

constexpr int kRows = 100000;
constexpr int kRowsPerPage = 20;
constexpr int kDeleted = 10000;
constexpr int kTickMs = 5;
// Pulses after a step is done, so that the work it left for the event loop
// (layouts, paints) is measured with it.
constexpr int kTicksAfterDone = 20;

ItemListRow rowNumber(int number) {
  const std::string id = formatInteger(520000000000LL + number);
  return {gbk("新款韩版加厚连衣裙 ") + formatInteger(number) + gbk("号 【包邮】春夏热卖"),
          formatInteger(10 + number % 490) + ".50", "http://item.taobao.com/item.htm?id=" + id, id};
}

double residentMegabytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:")) return std::stod(line.substr(6)) / 1024;
  }
  return 0;
}

// The CPU time the calling thread has used, in milliseconds.
double threadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// How long the UI thread kept a 5 ms pulse waiting at worst: by the clock,
// and in its own CPU time (what the clock shows less the time a busy machine
// gave to other programs).
struct Stall {
  double wallMs = 0;
  double cpuMs = 0;
};

// Starts `step` from the event loop and runs the loop until `done` holds and
// a few more pulses have come; the longest stall meanwhile.
Stall longestStall(const std::function<void()>& step, const std::function<bool()>& done) {
  Stall longest;
  int ticksDone = 0;
  QElapsedTimer sinceTick;
  double cpuAtTick = 0;
  QEventLoop loop;
  QTimer pulse;
  pulse.setTimerType(Qt::PreciseTimer);
  pulse.setInterval(kTickMs);
  QObject::connect(&pulse, &QTimer::timeout, [&] {
    const double cpu = threadCpuMs();
    longest.wallMs = std::max(longest.wallMs, static_cast<double>(sinceTick.restart() - kTickMs));
    longest.cpuMs = std::max(longest.cpuMs, cpu - cpuAtTick);
    cpuAtTick = cpu;
    ticksDone = done() ? ticksDone + 1 : 0;
    if (ticksDone >= kTicksAfterDone) loop.quit();
  });
  QTimer::singleShot(0, [&] {
    sinceTick.start();
    cpuAtTick = threadCpuMs();
    pulse.start();
    step();
  });
  loop.exec();
  return longest;
}

void record(benchmark::State& state, const std::string& name, const Stall& stall) {
  state.counters[name + "_ms"] = stall.wallMs;
  state.counters[name + "_cpu_ms"] = stall.cpuMs;
}

void BM_HundredThousandRows(benchmark::State& state) {
  offscreenApplication();
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("big-list-bench-" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "options");
  std::vector<ItemListRow> imported;
  for (int number = 0; number < kRows; ++number) {
    // Three lines in ten name an item that a later line names again.
    imported.push_back(rowNumber(number % 10 < 3 ? number + 5 : number));
  }
  writeListFile(folder / "import.txt", imported);
  imported.clear();

  for (auto _ : state) {
    MainWindow window(QString(), optionsFilePath(folder), [] {});
    CollectPage& page = *window.collectPage();
    page.setUp({{}, {}, folder, [] { return Settings{}; }});
    window.pages()->setCurrentWidget(&page);
    window.show();
    ItemListModel& model = *page.listModel();
    ItemListView& view = *page.listView();
    QApplication::processEvents();
    const double emptyMegabytes = residentMegabytes();

    GuiListHost crawler(model, *page.logBox());
    std::thread crawl;
    record(state, "crawl",
           longestStall(
               [&] {
                 crawl = std::thread([&crawler] {
                   for (int first = 0; first < kRows; first += kRowsPerPage) {
                     std::vector<ItemListRow> rows;
                     for (int number = first; number < first + kRowsPerPage; ++number) {
                       rows.push_back(rowNumber(number));
                     }
                     crawler.log(logLine(gbk("  线程：1  正在读取宝贝列表 第：  1 /5000 页\r\n")));
                     const RowsAdded added = crawler.appendRows(std::move(rows));
                     crawler.log(logLine(gbk("  线程：1  读取成功，成功提取了：  ") +
                                         formatInteger(static_cast<long long>(added.rowCount)) +
                                         gbk("  个宝贝\r\n")));
                     crawler.showRowCount(added.rowCount);
                   }
                 });
               },
               [&] { return model.rowCount() == kRows; }));
    crawl.join();
    state.counters["rss_MB"] = residentMegabytes();
    state.counters["rss_empty_MB"] = emptyMegabytes;

    record(state, "scroll",
           longestStall(
               [&] {
                 view.scrollToBottom();
                 view.viewport()->repaint();
                 view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
                 view.viewport()->repaint();
                 view.scrollToTop();
                 view.viewport()->repaint();
               },
               [] { return true; }));

    record(state, "select_all",
           longestStall(
               [&] {
                 view.selectAll();
                 view.viewport()->repaint();
               },
               [] { return true; }));

    QItemSelection scattered;
    for (int row = 0; row < kRows; row += kRows / kDeleted) {
      scattered.select(model.index(row, 0), model.index(row, ItemListModel::kColumnCount - 1));
    }
    view.selectionModel()->select(scattered, QItemSelectionModel::ClearAndSelect);
    MessageBox::setNextAnswer(QMessageBox::Yes);
    record(state, "delete_10000",
           longestStall(
               [&] {
                 view.deleteSelectedRows();
                 view.viewport()->repaint();
               },
               [] { return true; }));
    if (model.rowCount() != kRows - kDeleted) state.SkipWithError("the rows were not deleted");

    const std::filesystem::path exported = folder / "export.txt";
    FileDialog::setNextFileName(QString::fromStdU16String(exported.u16string()));
    MessageBox::takeAnswered();
    MessageBox::setNextAnswer(QMessageBox::Ok);
    size_t answered = 0;
    record(state, "export",
           longestStall([&] { view.exportList(); },
                        [&] {
                          answered += MessageBox::takeAnswered().size();
                          return answered > 0;
                        }));
    if (!std::filesystem::exists(exported)) state.SkipWithError("the list was not exported");

    FileDialog::setNextFileName(QString::fromStdU16String((folder / "import.txt").u16string()));
    MessageBox::setNextAnswer(QMessageBox::No);  // replace the list
    MessageBox::setNextAnswer(QMessageBox::Ok);
    record(state, "import",
           longestStall([&] { view.importList(); },
                        [&] { return !view.importing() && model.rowCount() == kRows * 7 / 10; }));

    MessageBox::setNextAnswer(QMessageBox::Yes);
    record(state, "clear",
           longestStall([&] { view.clearRows(); }, [&] { return model.rowCount() == 0; }));
    MessageBox::takeAnswered();
    page.keepListNow();
  }
  std::filesystem::remove_all(folder);
  state.counters["rows"] = kRows;
}
BENCHMARK(BM_HundredThousandRows)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace shopmover
