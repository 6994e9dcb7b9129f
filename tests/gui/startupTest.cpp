// Start-up against the simulated configuration server: keys loaded -> the
// main window shows with its package path; no keys -> the key dialog asks
// for them: good ones are saved and start-up goes on, refused ones are named
// and not saved, a cancel ends the program with 0 before the main window shows.

#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include "app/KeysDialog.h"
#include "app/LastPackage.h"
#include "app/MainWindow.h"
#include "app/MessageBox.h"
#include "app/StartupSequence.h"
#include "app/shell.h"
#include "guiTestSupport.h"
#include "sim/SimServer.h"

using namespace shopmover;

namespace {

// Records whether a main window was ever shown.
class MainWindowShowWatch : public QObject {
 public:
  bool shown = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // This filter only observes: returning false lets every Show event through. It is installed on
    // qApp, so it also sees a main window created inside runShell.
    if (event->type() == QEvent::Show && qobject_cast<MainWindow*>(watched)) shown = true;
    return false;
  }
};

}  // namespace

// Each slot builds its own simulated server and temporary run directory, so no test reads files
// that another test has written.
class StartupTest : public QObject {
  Q_OBJECT

 private slots:
  void keysLoadedShowsMainWindowWithDefaultPackagePath() {
    sim::SimServer sim;
    QTemporaryDir home;
    // The options file written here is what later shows up as the checked downloadDescPictures
    // box.
    guitest::writeGbkFile(guitest::pathOf(home) / "options" / "options.ini",
                          "[DL_PIC]\r\ndownload=真\r\n");
    bool ended = false;
    MainWindow window(QStringLiteral("https://example.invalid/help"),
                      guitest::pathOf(home) / "options" / "options.ini", [&] { ended = true; });
    StartupSequence startup(guitest::pathOf(home), {.configServer = sim.baseUrl()}, window);
    QSignalSpy started(&startup, &StartupSequence::started);

    // start() shows the splash at once with the loading status and progress 65. The window stays
    // hidden until started fires.
    startup.start();
    QVERIFY(startup.splash()->isVisible());
    QCOMPARE(startup.splash()->status(), QStringLiteral("正在加载预定信息--"));
    QCOMPARE(startup.splash()->progress(), 65);
    QVERIFY(!window.isVisible());

    QVERIFY(started.wait(guitest::kBackgroundWorkMs));
    QVERIFY(window.isVisible());
    // Once started has fired, the splash is gone and the window holds as many keys as the
    // simulated catalogue. The first key matches the catalogue's first.
    QVERIFY(startup.splash() == nullptr);
    QCOMPARE(window.appKeys().size(), sim.catalogue().keys.size());
    QCOMPARE(window.appKeys().front().appKey, sim.catalogue().keys.front().appKey);

    // Not the program's folder: Documents\ShopMover, where a seller keeps files.
    const QString expectedFolder = QDir::toNativeSeparators(QStandardPaths::writableLocation(
                                                                QStandardPaths::DocumentsLocation) +
                                                            QStringLiteral("/ShopMover")) +
                                   QDir::separator();
    // As the seller reads it: with "\" on Windows.
    const QString path = window.collectPage()->packagePathBox()->text();
    QVERIFY2(!path.startsWith(QDir::toNativeSeparators(home.path())), qPrintable(path));
    // The box must read the Documents folder, then csv, ten digits and .csv, for example FOLDER +
    // csv1234567890.csv.
    QVERIFY2(QRegularExpression(QRegularExpression::escape(expectedFolder) +
                                QStringLiteral("csv\\d{10}\\.csv"))
                 .match(path)
                 .hasMatch(),
             qPrintable(path));
    const PackagePath split = window.collectPage()->packagePath();
    QCOMPARE(QDir::toNativeSeparators(QString::fromStdString(split.dir)), expectedFolder);
    // packagePath() splits that same text. dir is the folder with its trailing separator, and
    // baseName is the rest with the four characters of .csv chopped off, so FOLDER +
    // csv1234567890.csv gives csv1234567890.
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
    // UTF-8 on every system: a narrow literal and path::string() are in
    // Windows' code page there.
    const std::u8string keptText = (guitest::pathOf(home) / u8"店铺.csv").u8string();
    // The UTF-8 bytes are copied unchanged into a std::string. keepLastPackagePath gets them in
    // GBK, the path box must show the UTF-8 text, and baseName must come back in GBK.
    const std::string kept(keptText.begin(), keptText.end());
    keepLastPackagePath(guitest::pathOf(home), utf8ToGbk(kept));
    MainWindow window(QString(), guitest::pathOf(home) / "options" / "options.ini", [] {});
    StartupSequence startup(guitest::pathOf(home), {.configServer = sim.baseUrl()}, window);
    QSignalSpy started(&startup, &StartupSequence::started);
    startup.start();
    QVERIFY(started.wait(guitest::kBackgroundWorkMs));
    QCOMPARE(window.collectPage()->packagePathBox()->text(), QString::fromStdString(kept));
    QCOMPARE(window.collectPage()->packagePath().baseName, utf8ToGbk("店铺"));
  }

  void splashKeepsPaintingWhileKeysAreFetched() {
    sim::SimServer sim;
    // holdReplies keeps the server from answering, so the key fetch stays open while the ticker
    // counts.
    sim.holdReplies();
    QTemporaryDir home;
    MainWindow window(QString(), guitest::pathOf(home) / "options" / "options.ini", [] {});
    StartupSequence startup(guitest::pathOf(home), {.configServer = sim.baseUrl()}, window);
    QSignalSpy started(&startup, &StartupSequence::started);

    // Ticks of the UI thread's event loop while the splash shows the fetch
    // (progress 65, until the keys are in).
    int ticksDuringFetch = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&] {
      // Only ticks while a splash exists and shows progress 65, the fetch stage, are counted.
      if (startup.splash() && startup.splash()->progress() == 65) ++ticksDuringFetch;
    });
    ticker.start(20);
    startup.start();
    // The keys' reply is held until the UI thread's loop has ticked ten times
    // during the fetch; a fetch that blocked that thread would never see it.
    QTRY_VERIFY_WITH_TIMEOUT(ticksDuringFetch >= 10, guitest::kBackgroundWorkMs);
    // After the replies are released, started must still fire within the background-work limit.
    sim.letRepliesGo();
    QVERIFY(started.wait(guitest::kBackgroundWorkMs));
  }

  void missingKeysAskForThemAndCancelEndsWithExitCodeZero_data() {
    QTest::addColumn<int>("keyCount");
    QTest::addColumn<bool>("reachable");
    // These are two ways to end up with no keys: a reachable server with an empty catalogue, or a
    // catalogue of three keys behind a services.ini address that nothing answers.
    QTest::newRow("server without keys") << 0 << true;
    QTest::newRow("server unreachable") << 3 << false;
  }

  void missingKeysAskForThemAndCancelEndsWithExitCodeZero() {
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
    bool dialogSeen = false;
    QTimer cancel;
    // Every 20 ms, any visible KeysDialog gets its cancel button clicked. dialogSeen proves that
    // the dialog was reached at all.
    connect(&cancel, &QTimer::timeout, [&] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<KeysDialog*>(widget);
        if (dialog == nullptr || !dialog->isVisible()) continue;
        dialogSeen = true;
        dialog->cancelButton()->click();
      }
    });
    cancel.start(20);
    bool ended = false;
    // runShell drives the whole start-up and returns the exit code; the cancel must end it with 0.
    const int exitCode = runShell(*qApp, guitest::pathOf(home), [&] { ended = true; });
    // The filter is removed before any check, so a failing check cannot leave it on the
    // application for later slots.
    qApp->removeEventFilter(&watch);

    QVERIFY(dialogSeen);
    QCOMPARE(exitCode, 0);
    // The main window was never shown and its end callback never ran. MessageBox::takeAnswered
    // also holds nothing.
    QVERIFY(!watch.shown);
    QVERIFY(!ended);
    QVERIFY(MessageBox::takeAnswered().empty());
  }

  void goodPairTypedIsSavedAndStartGoesOn() {
    sim::SimServer sim;
    QTemporaryDir home;
    const std::filesystem::path servicesFile = guitest::pathOf(home) / "options" / "services.ini";
    // A leading comment line is written so the save below can be checked to keep it.
    guitest::writeGbkFile(servicesFile, "; 自己的服务\r\n" + sim.servicesIni(5));
    MainWindow window(QString(), guitest::pathOf(home) / "options" / "options.ini", [] {});
    ServiceConfig services = loadServiceConfig(guitest::pathOf(home));
    // Only the in-memory copy changes: the key fetch gets nothing, so the key dialog must appear
    // while the window stays hidden.
    services.configServer = "http://127.0.0.1:1";  // a server that gives nothing
    StartupSequence startup(guitest::pathOf(home), services, window);
    QSignalSpy started(&startup, &StartupSequence::started);
    startup.start();
    QTRY_VERIFY_WITH_TIMEOUT(startup.keysDialog() && startup.keysDialog()->isVisible(),
                             guitest::kBackgroundWorkMs);
    KeysDialog* dialog = startup.keysDialog();
    QVERIFY(!window.isVisible());

    const sim::SimAppKey& good = sim.catalogue().keys.front();
    QCOMPARE(dialog->pairRows().size(), size_t{1});
    // Secrets are masked until the show-secrets box is checked.
    QCOMPARE(dialog->pairRows()[0].secret->echoMode(), QLineEdit::Password);
    dialog->showSecretsBox()->setChecked(true);
    QCOMPARE(dialog->pairRows()[0].secret->echoMode(), QLineEdit::Normal);
    dialog->pairRows()[0].key->setText(QString::fromStdString(good.appKey));
    dialog->pairRows()[0].secret->setText(QString::fromStdString(good.appSecret));
    // Saving checks the pair; start-up then goes on and shows the window with only that pair.
    dialog->saveButton()->click();

    QVERIFY(started.wait(guitest::kBackgroundWorkMs));
    QVERIFY(window.isVisible());
    QCOMPARE(window.appKeys(), (AppKeyList{{good.appKey, good.appSecret}}));
    const std::string saved = guitest::readGbkFile(servicesFile);
    // The saved file keeps the user's comment line first and ends with the pair as key1=KEY:SECRET
    // under [keys].
    QVERIFY2(saved.starts_with("; 自己的服务\r\n[services]\r\n"), saved.c_str());
    QVERIFY2(saved.ends_with("[keys]\r\nkey1=" + good.appKey + ":" + good.appSecret + "\r\n"),
             saved.c_str());
    // The log is flushed before it is read, and the secret must never appear in it.
    window.collectPage()->logBox()->flush();
    const QString log = window.collectPage()->logBox()->toPlainText();
    QVERIFY2(log.contains(QStringLiteral("已从 options/services.ini 的 [keys] 载入 1 个应用密钥")),
             qPrintable(log));
    QVERIFY(!log.contains(QString::fromStdString(good.appSecret)));
  }

  void refusedPairIsNamedAndNotSaved() {
    sim::SimOptions options;
    // The test treats the catalogue's last key as the refused one and its first key as accepted.
    options.refusedKeyCount = 1;
    sim::SimServer sim(options);
    QTemporaryDir home;
    const std::filesystem::path servicesFile = guitest::pathOf(home) / "options" / "services.ini";
    guitest::writeGbkFile(servicesFile, sim.servicesIni(5));
    KeysDialog dialog(guitest::pathOf(home), loadServiceConfig(guitest::pathOf(home)), {});
    QSignalSpy checked(&dialog, &KeysDialog::checkFinished);
    dialog.show();

    const sim::SimAppKey& good = sim.catalogue().keys.front();
    const sim::SimAppKey& refused = sim.catalogue().keys.back();
    dialog.addRowButton()->click();
    QCOMPARE(dialog.pairRows().size(), size_t{2});
    dialog.pairRows()[0].key->setText(QString::fromStdString(good.appKey));
    dialog.pairRows()[0].secret->setText(QString::fromStdString(good.appSecret));
    dialog.pairRows()[1].key->setText(QString::fromStdString(refused.appKey));
    dialog.pairRows()[1].secret->setText(QString::fromStdString(refused.appSecret));
    // There are two rows: one good pair and one refused pair. The refusal must keep the dialog
    // open and save nothing.
    dialog.saveButton()->click();

    QVERIFY(checked.wait(guitest::kBackgroundWorkMs));
    QVERIFY(dialog.isVisible());
    const QString status = dialog.statusLabel()->text();
    // The status names only the refused key, without its secret and without the good key.
    QVERIFY2(status.contains(QString::fromStdString(refused.appKey)), qPrintable(status));
    QVERIFY2(status.contains(QStringLiteral("未被开放平台接受")), qPrintable(status));
    QVERIFY(!status.contains(QString::fromStdString(good.appKey)));
    QVERIFY(!status.contains(QString::fromStdString(refused.appSecret)));
    // The file must be unchanged. Both sides are compared as UTF-8: readGbkFile's text against the
    // converted original.
    QCOMPARE(guitest::readGbkFile(servicesFile), gbkToUtf8(sim.servicesIni(5)));
  }

  void configServerAddressIsSavedWhenItGivesKeys() {
    sim::SimServer sim;
    QTemporaryDir home;
    // With an empty config, the dialog has no keys and no server until the address is typed.
    KeysDialog dialog(guitest::pathOf(home), {}, {});
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    dialog.show();
    dialog.configServerBox()->setText(QString::fromStdString(sim.baseUrl()));
    dialog.saveButton()->click();
    QVERIFY(accepted.wait(guitest::kBackgroundWorkMs));
    QCOMPARE(dialog.savedKeys().keys.size(), sim.catalogue().keys.size());
    // The keys came from the server, not from services.ini, yet the typed address must be written
    // to that file.
    QVERIFY(!dialog.savedKeys().fromServicesFile);
    QCOMPARE(loadServiceConfig(guitest::pathOf(home)).configServer, sim.baseUrl());
  }

  void configurationPageChangesTheKeysForTheNextRun() {
    sim::SimServer sim;
    QTemporaryDir home;
    const std::filesystem::path servicesFile = guitest::pathOf(home) / "options" / "services.ini";
    guitest::writeGbkFile(servicesFile, sim.servicesIni(5));
    const sim::SimAppKey& second = sim.catalogue().keys[1];
    MainWindow* window = nullptr;
    bool changed = false;
    QTimer steps;
    // This is a step machine on a 20 ms timer. It first finds the visible main window and clicks
    // its keys button, then on a later tick fills the dialog once.
    connect(&steps, &QTimer::timeout, [&] {
      if (window == nullptr) {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
          auto* main = qobject_cast<MainWindow*>(widget);
          if (main && main->isVisible()) window = main;
        }
        if (window) window->configPage()->keysButton()->click();
        return;
      }
      auto* dialog = window->findChild<KeysDialog*>();
      if (dialog == nullptr || !dialog->isVisible() || changed) return;
      QCOMPARE(dialog->pairRows().size(), sim.catalogue().keys.size());  // the keys in use
      // Rows from the second one on are emptied, so only the second catalogue pair remains, placed
      // in row 0.
      for (size_t row = 1; row < dialog->pairRows().size(); ++row) {
        dialog->pairRows()[row].key->clear();
        dialog->pairRows()[row].secret->clear();
      }
      dialog->pairRows()[0].key->setText(QString::fromStdString(second.appKey));
      dialog->pairRows()[0].secret->setText(QString::fromStdString(second.appSecret));
      // changed keeps later ticks from filling and saving the dialog again.
      changed = true;
      connect(dialog, &QDialog::accepted, qApp,
              [] { QTimer::singleShot(0, qApp, [] { qApp->exit(0); }); });
      dialog->saveButton()->click();
    });
    steps.start(20);
    // Watchdog: after 20 s the loop ends with 1, and the comparison below then fails.
    QTimer::singleShot(20000, qApp, [] { qApp->exit(1); });
    QCOMPARE(runShell(*qApp, guitest::pathOf(home), [] {}), 0);
    QVERIFY(changed);
    // The emptied rows are dropped, so services.ini holds only the second pair for the next run.
    QCOMPARE(loadServiceConfig(guitest::pathOf(home)).keys,
             (std::optional<AppKeyList>{{{second.appKey, second.appSecret}}}));
  }

  void sellersOwnKeysStartTheWindowWithoutAskingTheConfigurationServer() {
    sim::SimServer sim;
    QTemporaryDir home;
    bool ended = false;
    MainWindow window(QString(), guitest::pathOf(home) / "options" / "options.ini",
                      [&] { ended = true; });
    ServiceConfig services;
    services.configServer = sim.baseUrl();
    // The keys are given in the config itself, and start-up must use them exactly as they are.
    services.keys = AppKeyList{{"ownkey", "ownsecret"}, {"second", "othersecret"}};
    StartupSequence startup(guitest::pathOf(home), services, window);
    QSignalSpy started(&startup, &StartupSequence::started);

    startup.start();
    QVERIFY(started.wait(guitest::kBackgroundWorkMs));
    QVERIFY(window.isVisible());
    QCOMPARE(window.appKeys(), *services.keys);
    window.collectPage()->logBox()->flush();
    const QString log = window.collectPage()->logBox()->toPlainText();
    QVERIFY2(log.contains(QStringLiteral("已从 options/services.ini 的 [keys] 载入 2 个应用密钥")),
             qPrintable(log));
    QVERIFY(!log.contains(QStringLiteral("ownsecret")));
    // The configuration server's key request, /app3.xml, must not be among the requests the server
    // received.
    for (const sim::ReceivedRequest& request : sim.receivedRequests()) {
      QVERIFY(request.target != "/app3.xml");
    }
    QVERIFY(!ended);
  }
};

QTEST_MAIN(StartupTest)
#include "startupTest.moc"
