// Renders the program's windows to PNG files for a visual check:
//   shopmover-screenshots OUTPUT_DIR
// Run on the offscreen platform; nothing is shown, and the collect page's run
// reads from a simulated marketplace on loopback.

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "app/MainWindow.h"
#include "app/SplashWindow.h"
#include "app/qtChinese.h"
#include "collectRunShots.h"

using namespace shopmover;

namespace {

// Grabs the widget as it is currently painted into NAME.png inside folder. On success the path
// goes to stdout; on failure a message goes to stderr. The result lets main fold every save into
// ok.
bool save(QWidget& widget, const QDir& folder, const QString& name) {
  const QString file = folder.filePath(name + QStringLiteral(".png"));
  if (!widget.grab().save(file)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    return false;
  }
  std::printf("%s\n", qPrintable(file));
  return true;
}

void clickToolBarItem(MainWindow& window, int item) {
  // Clicks the centre of ToolBar::itemRect(item), so the press goes through the tool bar's own
  // mouse handling and not through chooseItem.
  QTest::mouseClick(window.toolBar(), Qt::LeftButton, {}, ToolBar::itemRect(item).center());
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  installQtChinese(app);
  // Exit codes are 2 for a wrong argument count, 1 when the folder cannot be made or any shot
  // failed, and 0 otherwise.
  if (argc != 2) {
    std::fprintf(stderr, "usage: shopmover-screenshots OUTPUT_DIR\n");
    return 2;
  }
  QDir folder(QString::fromLocal8Bit(argv[1]));
  if (!folder.mkpath(QStringLiteral("."))) return 1;
  // A fresh temporary directory is the run directory, so the options file starts absent and is
  // removed when the program ends.
  QTemporaryDir home;
  bool ok = true;

  SplashWindow splash(QStringLiteral(SHOPMOVER_VERSION));
  splash.setStatus(QStringLiteral("正在加载预定信息--"));
  splash.setProgress(65);
  splash.show();
  ok &= save(splash, folder, QStringLiteral("splash"));
  // The same splash is grabbed a second time with the failure status, while its progress stays at
  // 65.
  splash.setStatus(QStringLiteral("预定信息 加载失败，请重新启动--"));
  ok &= save(splash, folder, QStringLiteral("splash-failed"));
  splash.hide();

  MainWindow window(QStringLiteral("https://example.invalid/help"),
                    std::filesystem::path(home.path().toStdString()) / "options" / "options.ini",
                    [] {});
  window.configPage()->loadFromFile();
  window.collectPage()->setPackagePath("/home/seller/csv1383105600.csv");
  window.show();
  // Every page as small as the window gets, and large.
  const auto savePages = [&](const QString& size) {
    const char* names[] = {"page1-start", "page2-single",   "page3-list",
                           "page4-store", "page5-settings", "page6-help"};
    // Items 1 to 6 pick names[item - 1]. processEvents lets the page switch and the layout settle
    // before each grab.
    for (int item = 1; item <= 6; ++item) {
      window.chooseItem(item);
      QApplication::processEvents();
      ok &= save(window, folder, QString::fromLatin1(names[item - 1]) + size);
    }
  };
  savePages(QStringLiteral("-min"));
  window.resize(1600, 1000);
  savePages(QStringLiteral("-1600x1000"));
  // The window goes back to its smallest size and the first page, so the collect run starts from
  // the start page.
  window.resize(window.minimumSize());
  window.chooseItem(1);

  ok &= screenshots::saveCollectRun(
      window, std::filesystem::path(home.path().toStdString()),
      [&folder](QWidget& widget, const QString& name) { return save(widget, folder, name); });
  window.resize(1600, 1000);
  QApplication::processEvents();
  ok &= save(window, folder, QStringLiteral("page8-collect-done-1600x1000"));
  window.resize(window.minimumSize());

  // Item 7 is expected to open the exit confirmation. When exitConfirmation() returns null, the
  // whole run counts as failed.
  clickToolBarItem(window, 7);
  QApplication::processEvents();
  if (ExitConfirmation* confirmation = window.exitConfirmation()) {
    ok &= save(*confirmation, folder, QStringLiteral("exit-confirmation"));
  } else {
    ok = false;
  }
  return ok ? 0 : 1;
}
