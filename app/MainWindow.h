#pragma once
// The main window: the toolbar, the banner strip, the four pages (switched by
// the toolbar, their headers hidden) and the status bar; the tray icon; the
// exit confirmation. Closing the window hides it in the tray when a tray icon
// is really shown; without one it asks to exit instead, so the window can
// never be lost. The window starts at, and never gets smaller than, 703×588;
// its size, position and the list's column widths are kept in
// options/window.ini. UI thread only.

#include <QMainWindow>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "app/Banner.h"
#include "app/CollectPage.h"
#include "app/ConfigPage.h"
#include "app/ExitConfirmation.h"
#include "app/HelpPage.h"
#include "app/StartPage.h"
#include "app/ToolBar.h"
#include "app/WindowPlacement.h"
#include "collect/presetKeys.h"

namespace shopmover {

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // `endProcess` ends the process at once when the user confirms the exit;
  // it is called after the tray icon is removed and must not return.
  MainWindow(const QString& helpAddress, const std::filesystem::path& optionsFile,
             std::function<void()> endProcess, QWidget* parent = nullptr);

  // Start-up steps that belong to the window.
  void setAppKeys(AppKeyList keys) { appKeys_ = std::move(keys); }
  void addTrayIcon();
  void startMemoryTrim();

  // Opens the exit confirmation (or raises the one already open).
  void requestExit();
  // Hides the window in the tray; the first time, the tray says that the
  // program goes on running.
  void hideToTray();
  void showFromTray();
  // Runs toolbar item `item` as if it had been clicked.
  void chooseItem(int item);
  // Writes the window's size, position and column widths to options/ when
  // they changed since they were last read or written.
  void savePlacement();

  const AppKeyList& appKeys() const { return appKeys_; }
  ToolBar* toolBar() const { return toolBar_; }
  Banner* banner() const { return banner_; }
  QTabWidget* pages() const { return pages_; }
  StartPage* startPage() const { return startPage_; }
  CollectPage* collectPage() const { return collectPage_; }
  ConfigPage* configPage() const { return configPage_; }
  HelpPage* helpPage() const { return helpPage_; }
  QSystemTrayIcon* trayIcon() const { return tray_; }
  ExitConfirmation* exitConfirmation() const { return exitConfirmation_; }
  const QTimer& memoryTrimTimer() const { return memoryTrim_; }

  static constexpr QSize kStartSize{703, 588};

 signals:
  // The tray told the user that the program goes on running.
  void trayNoticeShown();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void runToolbarItem(int item);
  void onTrayActivated(QSystemTrayIcon::ActivationReason reason);
  void restorePlacement();

  std::filesystem::path placementFile_;
  // What options/ holds: a write waits for the disk, which takes seconds
  // while the disk is busy, so an unchanged placement is not written again.
  WindowPlacement keptPlacement_;
  std::function<void()> endProcess_;
  AppKeyList appKeys_;
  ToolBar* toolBar_;
  Banner* banner_;
  QTabWidget* pages_;
  StartPage* startPage_;
  CollectPage* collectPage_;
  ConfigPage* configPage_;
  HelpPage* helpPage_;
  QSystemTrayIcon* tray_ = nullptr;
  QPointer<ExitConfirmation> exitConfirmation_;
  QTimer memoryTrim_;
  // The item whose action ran last: a cancelled exit or page change goes
  // back to it.
  int currentItem_ = 1;
  bool trayNoticeGiven_ = false;
};

}  // namespace shopmover
