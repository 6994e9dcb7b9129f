#include "app/shell.h"

#include <QDebug>
#include <string>
#include <vector>

#include "app/KeysDialog.h"
#include "app/MainWindow.h"
#include "app/MessageBox.h"
#include "app/SingleInstance.h"
#include "app/StartupSequence.h"
#include "collect/options/Settings.h"
#include "net/ServiceConfig.h"
#include "platform/codePage.h"
#include "text/gbkText.h"

namespace shopmover {

int runShell(QApplication& app, const std::filesystem::path& runDirectory,
             std::function<void()> endProcess) {
  SingleInstance instance(runDirectory);
  if (!instance.runsAlone()) return 0;

  std::vector<std::string> problems;
  const ServiceConfig services = loadServiceConfig(runDirectory, &problems);
  for (const std::string& problem : problems)
    qWarning().noquote() << QString::fromStdString(problem);

  // The window hides in the tray and the splash closes on the way; neither
  // may end the program, only the exit confirmation does.
  app.setQuitOnLastWindowClosed(false);

  MainWindow window(QString::fromStdString(services.helpPage), optionsFilePath(runDirectory),
                    std::move(endProcess));
  // What was wrong in services.ini shows in the log as well, where the user sees it.
  for (const std::string& problem : problems)
    window.collectPage()->logBox()->post(logLine("  " + utf8ToGbk(problem) + "\r\n"));
  StartupSequence startup(runDirectory, services, window);
  QObject::connect(&startup, &StartupSequence::failed, &app, [&app] { app.exit(0); });
  // A later start brings forward what this one shows: the main window once
  // it runs (from the tray too), the key dialog or the splash before.
  bool running = false;
  QObject::connect(&instance, &SingleInstance::raiseRequested, &window, [&] {
    if (running) {
      window.showFromTray();
      return;
    }
    QWidget* shown =
        startup.keysDialog() ? static_cast<QWidget*>(startup.keysDialog()) : startup.splash();
    if (shown == nullptr) return;
    shown->raise();
    shown->activateWindow();
  });
  // The collect page adds and collects only with the keys start-up loaded;
  // an unfinished run into the package of the last start is offered at once.
  QObject::connect(&startup, &StartupSequence::started, &window, [&] {
    running = true;
    ConfigPage* options = window.configPage();
    window.collectPage()->setUp({services, window.appKeys(), runDirectory,
                                 [options] { return options->currentSettings(); }});
    window.collectPage()->offerUnfinishedRun();
  });
  // The keys can be changed later from the configuration page; they count
  // from the next run.
  QObject::connect(window.configPage(), &ConfigPage::keysEditRequested, &window, [&] {
    if (!running) return;
    if (window.collectPage()->runGoing()) {
      MessageBox::information(&window, QStringLiteral("提示"),
                              QStringLiteral("正在采集，请在采集结束后再更改应用密钥。"));
      return;
    }
    auto* dialog = new KeysDialog(runDirectory, services, window.appKeys(), &window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::accepted, &window, [&window, dialog] {
      const StartupKeys& keys = dialog->savedKeys();
      if (!window.collectPage()->useKeys(keys.keys)) return;
      window.setAppKeys(keys.keys);
      window.collectPage()->logBox()->post(logLine(keySourceMessage(keys)));
    });
    dialog->open();
  });
  startup.start();
  return app.exec();
}

}  // namespace shopmover
