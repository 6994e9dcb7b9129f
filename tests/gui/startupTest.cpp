// Start-up against the simulated configuration server: keys loaded -> the
// main window shows with its package path; no keys -> the user is told, the
// program ends with 0 and the main window never shows.

#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "app/LastPackage.h"
#include "app/MainWindow.h"
#include "app/MessageBox.h"
#include "app/StartupSequence.h"
#include "app/shell.h"
#include "guiTestSupport.h"
#include "sim/SimServer.h"

using namespace shopmover;

namespace {

const QString kFailure = QStringLiteral("预定信息 加载失败，请重新启动--");

// Records whether a main window was ever shown.
class MainWindowShowWatch : public QObject {
 public:
  bool shown = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && qobject_cast<MainWindow*>(watched)) shown = true;
    return false;
  }
};

}  // namespace

class StartupTest : public QObject {
  Q_OBJECT

 private slots:
  void keysLoadedShowsMainWindowWithDefaultPackagePath() {
    sim::SimServer sim;
    QTemporaryDir home;
    guitest::writeGbkFile(guitest::pathOf(home) / "options" / "options.ini",
                          "[DL_PIC]\r\ndownload=真\r\n");
    bool ended = false;
    MainWindow window(QStringLiteral("https://example.invalid/help"),
                      guitest::pathOf(home) / "options" / "options.ini", [&] { ended = true; });
    StartupSequence startup(guitest::pathOf(home), {.configServer = sim.baseUrl()}, window);
    QSignalSpy started(&startup, &StartupSequence::started);

    startup.start();
    QVERIFY(startup.splash()->isVisible());
    QCOMPARE(startup.splash()->status(), QStringLiteral("正在加载预定信息--"));
    QCOMPARE(startup.splash()->progress(), 65);
    QVERIFY(!window.isVisible());

    QVERIFY(started.wait(10000));
    QVERIFY(window.isVisible());
    QVERIFY(startup.splash() == nullptr);
    QCOMPARE(window.appKeys().size(), sim.catalogue().keys.size());
    QCOMPARE(window.appKeys().front().appKey, sim.catalogue().keys.front().appKey);

    const QString expectedFolder = QDir::toNativeSeparators(home.path()) + QDir::separator();
    const QString path = QDir::toNativeSeparators(window.collectPage()->packagePathBox()->text());
    QVERIFY2(QRegularExpression(QRegularExpression::escape(expectedFolder) +
                                QStringLiteral("csv\\d{10}\\.csv"))
                 .match(path)
                 .hasMatch(),
             qPrintable(path));
    const PackagePath split = window.collectPage()->packagePath();
    QCOMPARE(QDir::toNativeSeparators(QString::fromStdString(split.dir)), expectedFolder);
    QCOMPARE(QString::fromStdString(split.baseName), path.mid(expectedFolder.size()).chopped(4));

    // The rest of start-up: settings loaded, item 1 selected without its
    // action, the first page, the tray icon and the memory-trim timer.
    QVERIFY(window.configPage()
                ->findChild<QCheckBox*>(QStringLiteral("downloadDescPictures"))
                ->isChecked());
    QCOMPARE(window.toolBar()->selectedItem(), 1);
    QCOMPARE(window.pages()->currentIndex(), 0);
    QCOMPARE(window.collectPage()->sourceMode(), SourceMode::none);
    QVERIFY(window.trayIcon() != nullptr);
    QCOMPARE(window.trayIcon()->toolTip(), window.windowTitle());
    QVERIFY(window.memoryTrimTimer().isActive());
    QCOMPARE(window.memoryTrimTimer().interval(), 3000);
    QCOMPARE(window.memoryTrimTimer().objectName(), QStringLiteral("内存_优化"));
    QVERIFY(!ended);
  }

  void startProposesThePackageOfTheLastStart() {
    sim::SimServer sim;
    QTemporaryDir home;
    const std::string kept = (guitest::pathOf(home) / "店铺.csv").string();
    keepLastPackagePath(guitest::pathOf(home), utf8ToGbk(kept));
    MainWindow window(QString(), guitest::pathOf(home) / "options" / "options.ini", [] {});
    StartupSequence startup(guitest::pathOf(home), {.configServer = sim.baseUrl()}, window);
    QSignalSpy started(&startup, &StartupSequence::started);
    startup.start();
    QVERIFY(started.wait(10000));
    QCOMPARE(window.collectPage()->packagePathBox()->text(), QString::fromStdString(kept));
    QCOMPARE(window.collectPage()->packagePath().baseName, utf8ToGbk("店铺"));
  }

  void splashKeepsPaintingWhileKeysAreFetched() {
    sim::SimOptions slow;
    slow.latencyMs = 600;
    sim::SimServer sim(slow);
    QTemporaryDir home;
    MainWindow window(QString(), guitest::pathOf(home) / "options" / "options.ini", [] {});
    StartupSequence startup(guitest::pathOf(home), {.configServer = sim.baseUrl()}, window);
    QSignalSpy started(&startup, &StartupSequence::started);

    // Ticks of the UI thread's event loop while the splash shows the fetch
    // (progress 65, until the keys are in).
    int ticksDuringFetch = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&] {
      if (startup.splash() && startup.splash()->progress() == 65) ++ticksDuringFetch;
    });
    ticker.start(20);
    startup.start();
    QVERIFY(started.wait(10000));
    QVERIFY2(ticksDuringFetch >= 10, qPrintable(QString::number(ticksDuringFetch)));
  }

  void missingKeysEndStartupWithMessageAndExitCodeZero_data() {
    QTest::addColumn<int>("keyCount");
    QTest::addColumn<bool>("reachable");
    QTest::newRow("server without keys") << 0 << true;
    QTest::newRow("server unreachable") << 3 << false;
  }

  void missingKeysEndStartupWithMessageAndExitCodeZero() {
    QFETCH(int, keyCount);
    QFETCH(bool, reachable);
    sim::SimOptions options;
    options.keyCount = keyCount;
    sim::SimServer sim(options);
    QTemporaryDir home;
    guitest::writeGbkFile(
        guitest::pathOf(home) / "options" / "services.ini",
        reachable ? sim.servicesIni(5)
                  : "[services]\r\nconfig_server=http://127.0.0.1:1\r\ntime_limit=5\r\n");

    MainWindowShowWatch watch;
    qApp->installEventFilter(&watch);
    MessageBox::setNextAnswer(QMessageBox::Ok);
    bool ended = false;
    const int exitCode = runShell(*qApp, guitest::pathOf(home), [&] { ended = true; });
    qApp->removeEventFilter(&watch);

    QCOMPARE(exitCode, 0);
    QVERIFY(!watch.shown);
    QVERIFY(!ended);
    const std::vector<MessageBox::Shown> boxes = MessageBox::takeAnswered();
    QCOMPARE(boxes.size(), size_t{1});
    QCOMPARE(boxes[0].title, QStringLiteral("提示"));
    QVERIFY2(boxes[0].text.startsWith(kFailure + QLatin1Char('\n')), qPrintable(boxes[0].text));
    QVERIFY(boxes[0].text.contains(QStringLiteral("[keys]")));
    QVERIFY(boxes[0].text.contains(QStringLiteral("config_server")));
    QCOMPARE(boxes[0].icon, QMessageBox::Warning);
  }

  void sellersOwnKeysStartTheWindowWithoutAskingTheConfigurationServer() {
    sim::SimServer sim;
    QTemporaryDir home;
    bool ended = false;
    MainWindow window(QString(), guitest::pathOf(home) / "options" / "options.ini",
                      [&] { ended = true; });
    ServiceConfig services;
    services.configServer = sim.baseUrl();
    services.keys = AppKeyList{{"ownkey", "ownsecret"}, {"second", "othersecret"}};
    StartupSequence startup(guitest::pathOf(home), services, window);
    QSignalSpy started(&startup, &StartupSequence::started);

    startup.start();
    QVERIFY(started.wait(10000));
    QVERIFY(window.isVisible());
    QCOMPARE(window.appKeys(), *services.keys);
    window.collectPage()->logBox()->flush();
    const QString log = window.collectPage()->logBox()->toPlainText();
    QVERIFY2(log.contains(QStringLiteral("已从 options/services.ini 的 [keys] 载入 2 个应用密钥")),
             qPrintable(log));
    QVERIFY(!log.contains(QStringLiteral("ownsecret")));
    for (const sim::ReceivedRequest& request : sim.receivedRequests()) {
      QVERIFY(request.target != "/app3.xml");
    }
    QVERIFY(!ended);
  }

  void failedKeyLoadLeavesFailureOnSplash() {
    sim::SimOptions options;
    options.keyCount = 0;
    sim::SimServer sim(options);
    QTemporaryDir home;
    MainWindow window(QString(), guitest::pathOf(home) / "options" / "options.ini", [] {});
    StartupSequence startup(guitest::pathOf(home), {.configServer = sim.baseUrl()}, window);
    QSignalSpy failed(&startup, &StartupSequence::failed);

    MessageBox::setNextAnswer(QMessageBox::Ok);
    startup.start();
    QVERIFY(failed.wait(10000));
    QCOMPARE(startup.splash()->status(), kFailure);
    QVERIFY(!window.isVisible());
    QCOMPARE(MessageBox::takeAnswered().size(), size_t{1});
  }
};

QTEST_MAIN(StartupTest)
#include "startupTest.moc"
