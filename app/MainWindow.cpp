/*
 * Builds the window from top to bottom (toolbar, a one-pixel gap, banner, page stack, status bar)
 * and routes every toolbar click through runToolbarItem, which picks banner, source mode and page
 * from one table. Leaving the configuration page, and starting a run, both first ask that page to
 * settle unsaved changes; a refusal keeps the toolbar on the previous item. Closing never closes:
 * it saves the placement, then either hides to a visible tray or opens the exit confirmation. Only
 * the confirmation's acceptance ends the process, after saving placement and list and removing the
 * tray icon.
 */
#include "app/MainWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QVBoxLayout>
#include <utility>

#include "app/WindowPlacement.h"
#include "app/artwork.h"
#include "platform/memoryTrim.h"

namespace shopmover {

namespace {

// Height of the strip holding the toolbar, fixed so the toolbar does not grow with the window.
constexpr int kToolBarHostHeight = 64;
constexpr int kBannerGap = 1;
constexpr int kMemoryTrimIntervalMs = 3000;

// Values are tab indexes and must match the order the pages are added to pages_ below.
enum Page { kStartPage = 0, kCollectPage = 1, kConfigPage = 2, kHelpPage = 3 };

struct ToolBarEntry {
  const char* caption;
  const char* icon;
  const char* bannerText;
  Page page;
  SourceMode mode;  // none: the item leaves the source mode alone
};

// Toolbar item numbers start at 1 and follow this order: item n is entry n-1.
constexpr ToolBarEntry kToolBarEntries[] = {
    {"开始页面", "toolbar1-start", "", kStartPage, SourceMode::none},
    {"单个采集", "toolbar2-single",
     "【单个模式】 就是指定采集一个点宝贝 输入该宝贝地址即可进行采集 可以添加多个", kCollectPage,
     SourceMode::singleItem},
    {"列表采集", "toolbar3-list",
     "【列表模式】 就是仅仅采集某个店铺的一个分类 输入分类的网页地址即可进行采集", kCollectPage,
     SourceMode::list},
    {"店铺采集", "toolbar4-store",
     "【店铺模式】 就是采集整个店铺的所有宝贝 只需输入店铺的首页地址即可进行采集", kCollectPage,
     SourceMode::store},
    {"下载配置", "toolbar5-settings", "可以对采集的一些信息进行设置", kConfigPage,
     SourceMode::none},
    {"使用帮助", "toolbar6-help", "", kHelpPage, SourceMode::none},
    {"退出系统", "toolbar7-exit", "", kStartPage, SourceMode::none},
};
// The last item asks to exit; banner and page stay as they are.
constexpr int kExitItem = 7;
// Item numbers (1-based) into kToolBarEntries, matching the order above.
constexpr int kConfigItem = 5;
constexpr int kHelpItem = 6;
constexpr int kSeparatorAfterItem = 5;

// Banner pictures are named by item number, e.g. item 3 gives "banner3".
QString bannerPicture(int item) { return QStringLiteral("banner%1").arg(item); }

}  // namespace

MainWindow::MainWindow(const QString& helpAddress, const std::filesystem::path& optionsFile,
                       std::function<void()> endProcess, QWidget* parent)
    : QMainWindow(parent),
      placementFile_(optionsFile.parent_path() / "window.ini"),
      endProcess_(std::move(endProcess)),
      toolBar_(nullptr),
      banner_(nullptr),
      pages_(nullptr),
      startPage_(new StartPage(helpAddress)),
      collectPage_(new CollectPage),
      configPage_(new ConfigPage(optionsFile)),
      helpPage_(new HelpPage) {
  setWindowTitle(
      QStringLiteral("店铺搬家助手 ShopMover %1").arg(QStringLiteral(SHOPMOVER_VERSION)));
  setWindowIcon(artworkIcon(QStringLiteral("appIcon")));

  auto* central = new QWidget(this);
  toolBar_ = new ToolBar(central);
  toolBar_->setFixedHeight(kToolBarHostHeight);
  // Items are added in table order, so the toolbar's numbering matches kToolBarEntries.
  for (const ToolBarEntry& entry : kToolBarEntries) {
    toolBar_->addItem(QString::fromUtf8(entry.caption), QLatin1String(entry.icon));
  }
  toolBar_->addSeparatorAfter(kSeparatorAfterItem);

  banner_ = new Banner(central);

  pages_ = new QTabWidget(central);
  // Only the toolbar switches pages, so the tab headers are hidden.
  pages_->tabBar()->hide();
  pages_->addTab(startPage_, QStringLiteral("开始"));
  pages_->addTab(collectPage_, QStringLiteral("采集"));
  pages_->addTab(configPage_, QStringLiteral("配置"));
  pages_->addTab(helpPage_, QStringLiteral("帮助"));
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(toolBar_);
  layout->addSpacing(kBannerGap);
  layout->addWidget(banner_);
  // Stretch 1: the pages take every pixel the toolbar and banner leave.
  layout->addWidget(pages_, 1);
  setCentralWidget(central);

  auto* version = new QLabel(QStringLiteral("ShopMover %1").arg(QStringLiteral(SHOPMOVER_VERSION)));
  version->setStyleSheet(QStringLiteral("color: #808080; padding-right: 8px;"));
  statusBar()->addPermanentWidget(version);
  // Minimum equals start size, so the window never shrinks below 703×588.
  setMinimumSize(kStartSize);
  resize(kStartSize);

  memoryTrim_.setObjectName(QStringLiteral("内存_优化"));
  memoryTrim_.setInterval(kMemoryTrimIntervalMs);
  connect(&memoryTrim_, &QTimer::timeout, this, [] { trimMemory(); });

  connect(toolBar_, &ToolBar::itemClicked, this, &MainWindow::runToolbarItem);
  auto* help = new QShortcut(QKeySequence::HelpContents, this);
  help->setContext(Qt::ApplicationShortcut);
  // Goes through chooseItem, so pressing help while already on help does nothing.
  connect(help, &QShortcut::activated, this, [this] { chooseItem(kHelpItem); });
  // A run starts with what the configuration page shows, saved.
  collectPage_->setRunGate([this] { return configPage_->settleUnsavedChanges(); });
  // Same picture as the start item, with no text, matching the first page shown.
  banner_->display(bannerPicture(1), QString());
  restorePlacement();
}

void MainWindow::chooseItem(int item) {
  // Choosing the item already selected runs nothing, so its banner and page are not reset.
  if (item == toolBar_->selectedItem()) return;
  toolBar_->select(item);
  runToolbarItem(item);
}

void MainWindow::runToolbarItem(int item) {
  // item - 1 because items are 1-based: item 5 reads kToolBarEntries[4], the configuration page
  // with no source mode.
  const ToolBarEntry& entry = kToolBarEntries[item - 1];
  if (item == kExitItem) {
    // The item only asks: it never stays selected, so it asks every time.
    toolBar_->select(currentItem_);
    requestExit();
    return;
  }
  // Leaving the configuration page needs its unsaved changes settled; if that fails the toolbar
  // goes back to the configuration item and nothing else changes.
  if (currentItem_ == kConfigItem && item != kConfigItem && !configPage_->settleUnsavedChanges()) {
    toolBar_->select(currentItem_);
    return;
  }
  currentItem_ = item;
  banner_->display(bannerPicture(item), QString::fromUtf8(entry.bannerText));
  // Only the three collect items carry a mode; the others leave the collect page's mode as it was.
  if (entry.mode != SourceMode::none) collectPage_->chooseSourceMode(entry.mode);
  pages_->setCurrentIndex(entry.page);
}

void MainWindow::restorePlacement() {
  const WindowPlacement placement = loadWindowPlacement(placementFile_);
  keptPlacement_ = placement;
  // Clamping runs only when a saved geometry was actually restored and the window is not
  // maximised.
  if (!placement.geometry.isEmpty() && restoreGeometry(placement.geometry) && !isMaximized()) {
    // The place was saved on screens that may have changed since.
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
      screens << screen->availableGeometry();
    }
    setGeometry(keptOnScreens(geometry(), screens));
  }
  // Column widths are applied even when no geometry was kept.
  collectPage_->listView()->setColumnWidths(placement.columnWidths);
}

void MainWindow::savePlacement() {
  WindowPlacement placement{saveGeometry(), collectPage_->listView()->columnWidths()};
  // Comparing with what was last read or written skips a disk write when nothing moved.
  if (placement == keptPlacement_) return;
  saveWindowPlacement(placementFile_, placement);
  keptPlacement_ = std::move(placement);
}

void MainWindow::requestExit() {
  // Only one confirmation exists at a time; a second request brings the open one forward.
  if (exitConfirmation_) {
    exitConfirmation_->raise();
    exitConfirmation_->activateWindow();
    return;
  }
  exitConfirmation_ = new ExitConfirmation(this);
  // Deleted on close, and the QPointer then reads null so a later request builds a new one.
  exitConfirmation_->setAttribute(Qt::WA_DeleteOnClose);
  // Application-modal: the tray menu may ask while the main window is hidden.
  exitConfirmation_->setWindowModality(Qt::ApplicationModal);
  connect(exitConfirmation_, &QDialog::accepted, this, [this] {
    // Whatever runs is left as it is: no run is stopped or waited for.
    savePlacement();
    collectPage_->keepListNow();
    if (tray_) tray_->hide();
    // A rejected confirmation connects to nothing, so the window simply stays as it was.
    endProcess_();
  });
  exitConfirmation_->open();
}

void MainWindow::addTrayIcon() {
  if (tray_) return;
  tray_ = new QSystemTrayIcon(windowIcon(), this);
  tray_->setToolTip(windowTitle());
  auto* menu = new QMenu(QStringLiteral("系统菜单"), this);
  menu->addAction(QStringLiteral("显示主窗口"), this, &MainWindow::showFromTray);
  menu->addAction(QStringLiteral("退出程序"), this, &MainWindow::requestExit);
  tray_->setContextMenu(menu);
  connect(tray_, &QSystemTrayIcon::activated, this, &MainWindow::onTrayActivated);
  // Qt docks the icon again by itself when the desktop's tray comes back.
  tray_->show();
}

void MainWindow::onTrayActivated(QSystemTrayIcon::ActivationReason reason) {
  // Only a double click restores; a single click does nothing here.
  if (reason == QSystemTrayIcon::DoubleClick) showFromTray();
}

void MainWindow::showFromTray() {
  // A maximised window comes back maximised, any other in its normal state.
  if (isMaximized()) {
    showMaximized();
  } else {
    showNormal();
  }
  raise();
  activateWindow();
}

void MainWindow::hideToTray() {
  hide();
  // Nothing of the program lingers on screen once it is in the tray.
  for (CompletionWindow* completion : findChildren<CompletionWindow*>()) completion->close();
  // The notice is shown once per window, and only when a tray icon exists.
  if (trayNoticeGiven_ || !tray_) return;
  trayNoticeGiven_ = true;
  tray_->showMessage(
      windowTitle(),
      QStringLiteral("程序仍在运行，双击托盘图标或在托盘菜单中选“显示主窗口”即可恢复窗口。"),
      QSystemTrayIcon::Information);
  emit trayNoticeShown();
}

void MainWindow::startMemoryTrim() { memoryTrim_.start(); }

void MainWindow::closeEvent(QCloseEvent* event) {
  // The event is always ignored: the window is hidden or an exit is asked for, never closed here.
  event->ignore();
  savePlacement();
  // All three checks are needed so that a hidden window can always be brought back from a tray the
  // user can see.
  if (tray_ && tray_->isVisible() && QSystemTrayIcon::isSystemTrayAvailable()) {
    hideToTray();
  } else {
    requestExit();
  }
}

void MainWindow::changeEvent(QEvent* event) {
  // The toolbar is repainted on activation changes, since its look may depend on whether the
  // window is active.
  if (event->type() == QEvent::ActivationChange) toolBar_->update();
  QMainWindow::changeEvent(event);
}

}  // namespace shopmover
