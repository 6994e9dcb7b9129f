#include "collectRunShots.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include "collect/presetKeys.h"
#include "guiTestSupport.h"
#include "sim/SimServer.h"

namespace shopmover::screenshots {

namespace {

// Lets the event loop run until `done` holds; false after `limitMs`.
bool waitFor(const std::function<bool()>& done, int limitMs = 60000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > limitMs) return false;
    QTest::qWait(20);
  }
  return true;
}

}  // namespace

bool saveCollectRun(MainWindow& window, const std::filesystem::path& home,
                    const std::function<bool(QWidget&, const QString&)>& save) {
  sim::SimOptions options;
  options.itemCount = 60;
  options.itemsPerPage = 20;
  // Slow enough that the run is still going when the first picture is taken.
  options.latencyMs = 15;
  sim::SimServer sim(options);
  CollectPage& page = *window.collectPage();
  ConfigPage* configPage = window.configPage();
  page.setUp({servicesOf(sim), loadPresetKeys(sim.baseUrl()), home,
              [configPage] { return configPage->currentSettings(); }});

  QTest::mouseClick(window.toolBar(), Qt::LeftButton, {}, ToolBar::itemRect(4).center());
  page.addressBox()->setText(QString::fromStdString(sim.storeAddress()));
  QTest::mouseClick(page.addButton(), Qt::LeftButton);
  if (!waitFor([&] { return page.listModel()->rowCount() == options.itemCount; })) return false;
  page.setPackagePath((home / "csv1383105600.csv").string());

  QTest::mouseClick(page.startButton(), Qt::LeftButton);
  if (!waitFor([&] { return page.runProgress()->value() >= options.itemCount / 3; })) return false;
  bool ok = save(window, QStringLiteral("page7-collect-running"));
  if (!waitFor([&] { return page.completionWindow() != nullptr; })) return false;
  QApplication::processEvents();
  ok &= save(window, QStringLiteral("page8-collect-done"));
  ok &= save(*page.completionWindow(), QStringLiteral("completion"));
  page.completionWindow()->close();
  return ok;
}

}  // namespace shopmover::screenshots
