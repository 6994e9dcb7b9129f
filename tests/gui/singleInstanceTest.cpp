// One window per run directory: a second start in the same run directory
// brings the running window forward (from the tray too) and ends; another
// run directory runs a window of its own.

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "app/MainWindow.h"
#include "app/SingleInstance.h"
#include "app/shell.h"
#include "guiTestSupport.h"

using namespace shopmover;

namespace {

QList<MainWindow*> mainWindows() {
  QList<MainWindow*> windows;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* window = qobject_cast<MainWindow*>(widget)) windows.append(window);
  }
  return windows;
}

}  // namespace

class SingleInstanceTest : public QObject {
  Q_OBJECT

 private slots:
  void secondStartBringsTheHiddenFirstWindowForwardAndEnds() {
    sim::SimServer sim;
    QTemporaryDir home;
    guitest::writeGbkFile(guitest::pathOf(home) / "options" / "services.ini", sim.servicesIni(5));

    // Once the first window runs: it goes to the tray, a second start runs
    // in the same run directory, and the first window is awaited.
    int secondExitCode = -1;
    qsizetype windowsDuringSecond = 0;
    bool firstCameForward = false;
    MainWindow* first = nullptr;
    QTimer steps;
    connect(&steps, &QTimer::timeout, [&] {
      if (first == nullptr) {
        const QList<MainWindow*> windows = mainWindows();
        if (windows.size() != 1 || !windows.front()->isVisible()) return;
        first = windows.front();
        first->hideToTray();
        secondExitCode = runShell(*qApp, guitest::pathOf(home), [] {});
        windowsDuringSecond = mainWindows().size();
      } else if (first->isVisible()) {
        firstCameForward = true;
        qApp->exit(0);
      }
    });
    steps.start(20);
    QTimer::singleShot(20000, qApp, [] { qApp->exit(1); });
    const int firstExitCode = runShell(*qApp, guitest::pathOf(home), [] {});

    QCOMPARE(firstExitCode, 0);
    QCOMPARE(secondExitCode, 0);
    QCOMPARE(windowsDuringSecond, 1);
    QVERIFY(firstCameForward);
  }

  void startsInOtherRunDirectoriesOrLaterRunAlone() {
    QTemporaryDir one;
    QTemporaryDir other;
    {
      SingleInstance first(guitest::pathOf(one));
      QVERIFY(first.runsAlone());
      QSignalSpy raised(&first, &SingleInstance::raiseRequested);
      SingleInstance elsewhere(guitest::pathOf(other));
      QVERIFY(elsewhere.runsAlone());
      SingleInstance second(guitest::pathOf(one));
      QVERIFY(!second.runsAlone());
      QVERIFY(raised.wait(guitest::kBackgroundWorkMs));
    }
    // The first has ended: its run directory is free again.
    SingleInstance later(guitest::pathOf(one));
    QVERIFY(later.runsAlone());
  }
};

QTEST_MAIN(SingleInstanceTest)
#include "singleInstanceTest.moc"
