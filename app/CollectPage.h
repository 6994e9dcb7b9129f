#pragma once
// The page "采集": the address row whose caption and grey prompt follow the
// source mode chosen on the toolbar and whose "添加到列表" (or Enter) adds what
// was typed; the
// item list with its count and its buttons; the run buttons with the run's
// progress; the package path row with its chooser; the operation log.
//
// Adding a source and collecting run off the UI thread: page fetches run on
// a pool thread (the add button waits disabled meanwhile), crawls and runs
// on their own threads, and all of them reach the page only through hosts
// that post to the UI thread and never wait for it.
//
// The list is kept in options/ of the run directory: restored by setUp and
// written after every change. The package path is kept there too, whenever
// the seller chooses one and whenever a run starts. While a run goes, or an import reads its file,
// the buttons that would change the list are disabled.
//
// Threads: UI thread only. The page stops its run and crawl and waits for
// their threads when it is destroyed.

#include <QFutureWatcher>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/CompletionWindow.h"
#include "app/GuiListHost.h"
#include "app/GuiRunHost.h"
#include "app/ItemListModel.h"
#include "app/ItemListView.h"
#include "app/ListKeeper.h"
#include "app/LogBox.h"
#include "collect/CollectionRun.h"
#include "collect/package/packagePath.h"
#include "net/ServiceConfig.h"
#include "sources/ListingCrawl.h"
#include "sources/SourceMode.h"

namespace shopmover {

// What the page works with once start-up has loaded the keys.
struct CollectPageSetup {
  ServiceConfig services;
  AppKeyList keys;
  std::filesystem::path runDirectory;
  // The options as the configuration page shows them now, taken once when a
  // run starts; it must stay callable as long as the page lives.
  std::function<Settings()> settings;
};

class CollectPage : public QWidget {
  Q_OBJECT

 public:
  explicit CollectPage(QWidget* parent = nullptr);
  ~CollectPage() override;

  // Makes the page ready to add sources and to collect, with the list kept
  // in the run directory's options/ restored; until then its add and start
  // buttons stay disabled.
  void setUp(CollectPageSetup setup);
  // Runs from now on with `keys`; false (and nothing changes) while a run
  // is going or before setUp.
  bool useKeys(const AppKeyList& keys);
  bool runGoing() const { return run_ && run_->running(); }
  // Asked before a run starts; a run starts only when it answers true.
  void setRunGate(std::function<bool()> gate) { runGate_ = std::move(gate); }
  // Writes the list to options/ now.
  void keepListNow() { listKeeper_.keepNow(); }

  // Sets the address caption and grey prompt for `mode`; when the mode
  // changes, the address box is emptied. Re-choosing the current mode keeps
  // what the user typed.
  void chooseSourceMode(SourceMode mode);
  SourceMode sourceMode() const { return sourceMode_; }

  // Shows `path` (GBK) in the path box and splits it into the package folder
  // and base name.
  void setPackagePath(const std::string& path);
  // The split of the last path set.
  PackagePath packagePath() const { return packagePath_; }

  // The handlers of the page's buttons.
  void addToList();
  void choosePackagePath();
  void startRun();
  void togglePause();
  // Asks the resume question when the package in the path box has an
  // unfinished run that can go on with the list as it is; 继续 and 重新开始
  // start the run. Says nothing otherwise.
  void offerUnfinishedRun();
  void stopRun();

  QLabel* addressCaption() const { return addressCaption_; }
  QLineEdit* addressBox() const { return addressBox_; }
  QPushButton* addButton() const { return addButton_; }
  ItemListModel* listModel() const { return model_; }
  ItemListView* listView() const { return listView_; }
  QLabel* countLabel() const { return countLabel_; }
  QPushButton* deleteButton() const { return deleteButton_; }
  QPushButton* clearButton() const { return clearButton_; }
  QPushButton* importButton() const { return importButton_; }
  QPushButton* exportButton() const { return exportButton_; }
  QPushButton* startButton() const { return startButton_; }
  QPushButton* pauseButton() const { return pauseButton_; }
  QPushButton* stopButton() const { return stopButton_; }
  QProgressBar* runProgress() const { return runProgress_; }
  QLabel* crawlProgress() const { return crawlProgress_; }
  QLineEdit* packagePathBox() const { return packagePathBox_; }
  QPushButton* changePathButton() const { return changePathButton_; }
  LogBox* logBox() const { return logBox_; }
  // The completion window of the last run, while it is open.
  CompletionWindow* completionWindow() const { return completionWindow_; }

 private:
  QLayout* buildAddressRow();
  QLayout* buildListArea();
  QLayout* buildProgressRow();
  QLayout* buildPathRow();

  // Asks before a run started with `choice` replaces the package at
  // `location` (the file the run writes: a device name gets a "_"). False
  // when the run must not start.
  bool mayReplacePackage(const PackageLocation& location, JournalChoice choice);
  // Starts a run of `plan` once the journal question is answered with `choice`.
  void startPlannedRun(RunPlan plan, JournalChoice choice);
  // Enables the buttons that fit what is going on.
  void showListEditable();
  void showRunIdle();
  void showRunProgress();
  void showCrawlProgress();
  // An emptied list leaves no counts of earlier crawls and runs on screen.
  void showListEmptied();
  void finishRun(const RunCompletion& completion);
  // The completion window's "重新采集失败的宝贝": when the package in the
  // path box keeps the journal of a run of this list with failed items (or
  // of one whose package could not be written), a retry collects them into
  // that package, the list left as it is.
  // Otherwise the list becomes the items of the failed list file and the
  // path a new package beside the old one ("shop-重试1.csv").
  void retryFailedItems(const QString& failedList);

  ItemListModel* model_;
  LogBox* logBox_;
  QLabel* addressCaption_;
  QLineEdit* addressBox_;
  QPushButton* addButton_;
  ItemListView* listView_;
  QLabel* countLabel_;
  QPushButton* deleteButton_;
  QPushButton* clearButton_;
  QPushButton* importButton_;
  QPushButton* exportButton_;
  QPushButton* startButton_;
  QPushButton* pauseButton_;
  QPushButton* stopButton_;
  QProgressBar* runProgress_;
  QLabel* crawlProgress_;
  QLineEdit* packagePathBox_;
  QPushButton* changePathButton_;
  QPointer<CompletionWindow> completionWindow_;
  ListKeeper listKeeper_;
  std::function<bool()> runGate_;

  SourceMode sourceMode_ = SourceMode::none;
  PackagePath packagePath_;
  // The crawl counter shows from an add until the list is emptied.
  bool crawlProgressShown_ = false;
  // Holds options/, where the package path is kept; empty until setUp.
  std::filesystem::path runDirectory_;

  // Declared after the hosts they use, so they end (joining their threads)
  // before the hosts go; the widgets the hosts post to outlive them all.
  ServiceConfig services_;
  GuiListHost listHost_;
  std::unique_ptr<GuiRunHost> runHost_;
  std::unique_ptr<ListingCrawl> crawl_;
  std::unique_ptr<CollectionRun> run_;
  QFutureWatcher<void> addition_;
};

}  // namespace shopmover
