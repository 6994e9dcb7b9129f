#pragma once
// The program's start-up, from the splash window to the visible main window:
// the preset keys are fetched on a worker thread while the splash keeps
// painting (the seller's own keys in services.ini take the place of the
// fetch); without keys the key dialog asks the user for them, and the
// program ends only when the user cancels it. UI thread only (the key fetch
// hands its result back to the UI thread).

#include <QFutureWatcher>
#include <QObject>
#include <filesystem>
#include <memory>
#include <string>

#include "app/KeysDialog.h"
#include "app/MainWindow.h"
#include "app/SplashWindow.h"
#include "collect/presetKeys.h"
#include "net/ServiceConfig.h"

namespace shopmover {

class StartupSequence : public QObject {
  Q_OBJECT

 public:
  StartupSequence(std::filesystem::path runDirectory, ServiceConfig services, MainWindow& window);
  ~StartupSequence() override;

  // Shows the splash and starts fetching the keys; returns at once.
  void start();

  // The splash window while start-up runs; null once it is destroyed.
  SplashWindow* splash() const { return splash_.get(); }
  // The key dialog while it asks for keys; null otherwise.
  KeysDialog* keysDialog() const { return keysDialog_.get(); }

 signals:
  // The main window is shown and running.
  void started();
  // No keys could be loaded and the user cancelled the key dialog; the
  // program ends with exit code 0 and its main window is never shown.
  void failed();

 private:
  void askForKeys();
  void continueWithKeys(StartupKeys keys);
  void finish();

  std::filesystem::path runDirectory_;
  ServiceConfig services_;
  MainWindow& window_;
  std::unique_ptr<SplashWindow> splash_;
  std::unique_ptr<KeysDialog> keysDialog_;
  QFutureWatcher<StartupKeys> keyFetch_;
};

}  // namespace shopmover
