// The main window's toolbar, pages, exit confirmation, tray reactions and the
// start page's help button, on the offscreen platform.

#include <QCheckBox>
#include <QDate>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <memory>

#include "app/ChineseFileColumns.h"
#include "app/CompletionWindow.h"
#include "app/MainWindow.h"
#include "app/MessageBox.h"
#include "app/WindowPlacement.h"
#include "app/qtChinese.h"
#include "guiTestSupport.h"

using namespace shopmover;

// Qt Test suite that drives the shopmover main window and its dialogs on the offscreen platform.
// Most tests build a fresh window through makeWindow, which gives it an options file under home_
// and an ending callback that only counts calls in endings_, so tests can watch for an ending
// without one taking place. Tests reach the toolbar by clicking at an item's centre X, then read
// back the selected item, the current tab's title, the banner and the collect page. Dialogs raised
// through MessageBox are scripted ahead with setNextAnswer and read back with takeAnswered.
// SourceMode is declared a metatype here so it can be a column of the data-driven test tables.
Q_DECLARE_METATYPE(SourceMode)

namespace {

// Receives the addresses handed to the desktop's "open".
class UrlRecorder : public QObject {
  Q_OBJECT

 public:
  // Every address passed to open, in the order the calls came, so a test can check both how many
  // were opened and which.
  QList<QUrl> opened;

 public slots:
  // Reached by QDesktopServices, which finds this method by the name "open" given to
  // setUrlHandler; it has to be a slot for that lookup to succeed.
  void open(const QUrl& url) { opened.append(url); }
};

}  // namespace

// Qt Test runs each private slot below as one test on this single object, calling init before
// each; each name with a _data partner runs once per row of that table.
class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  // home_ lives as long as the test object, so every window made here reads and writes the same
  // options file. The callback stands in for ending the process and only increments endings_.
  std::unique_ptr<MainWindow> makeWindow(const QString& helpAddress = QString()) {
    auto window = std::make_unique<MainWindow>(
        helpAddress, guitest::pathOf(home_) / "options" / "options.ini", [this] { ++endings_; });
    window->show();
    // The exposure result is not checked; the window is returned whether or not it was exposed in
    // time.
    [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(window.get());
    return window;
  }

  // Only the X of the item's centre matters to the hit test, so y may be any row of the toolbar;
  // 30 is the default and 61 is used to click below the items.
  static void click(MainWindow& window, int item, int y = 30) {
    QTest::mouseClick(window.toolBar(), Qt::LeftButton, {},
                      QPoint(ToolBar::itemRect(item).center().x(), y));
  }

  // Clicks a bare X, for places between or beyond the items.
  static void clickAtX(MainWindow& window, int x) {
    QTest::mouseClick(window.toolBar(), Qt::LeftButton, {}, QPoint(x, 30));
  }

  // The page is identified by the title of the current tab.
  static QString pageTitle(const MainWindow& window) {
    return window.pages()->tabText(window.pages()->currentIndex());
  }

  QTemporaryDir home_;
  int endings_ = 0;

 private slots:
  // Resets the ending count so a count left by an earlier test cannot leak into the next one.
  void init() { endings_ = 0; }

  // A new window selects item 1 and shows the start page, but the collect page still has no source
  // mode and an empty address, so selecting at start-up does not act as a click.
  void startsOnFirstItemWithoutRunningIt() {
    auto window = makeWindow();
    QCOMPARE(window->toolBar()->itemCount(), 7);
    QCOMPARE(window->toolBar()->selectedItem(), 1);
    QCOMPARE(pageTitle(*window), QStringLiteral("开始"));
    QCOMPARE(window->banner()->picture(), QStringLiteral("banner1"));
    QCOMPARE(window->collectPage()->sourceMode(), SourceMode::none);
    QVERIFY(window->collectPage()->addressBox()->text().isEmpty());
    QCOMPARE(window->size(), QSize(703, 588));
  }

  // "before" is an item clicked first (0 means none) and bannerPicture is the number appended to
  // "banner". The start-page row begins from item 5 because item 1 is already selected and
  // re-clicking the selected item emits no itemClicked, which would leave the spy's count at 0.
  // noCaption is the caption shown when no source mode is active.
  void toolbarItemsSwitchPageBannerAndSourceMode_data() {
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("bannerPicture");
    QTest::addColumn<QString>("bannerText");
    QTest::addColumn<QString>("addressCaption");
    QTest::addColumn<QString>("addressPrompt");
    QTest::addColumn<SourceMode>("mode");
    const QString noCaption = QStringLiteral("宝贝地址：");
    QTest::newRow("1 start page") << 5 << 1 << QStringLiteral("开始") << 1 << QString() << noCaption
                                  << QString() << SourceMode::none;
    QTest::newRow("2 single item")
        << 0 << 2 << QStringLiteral("采集") << 2
        << QStringLiteral(
               "【单个模式】 就是指定采集一个点宝贝 输入该宝贝地址即可进行采集 可以添加多个")
        << QStringLiteral("宝贝地址：") << QStringLiteral("请输入宝贝地址")
        << SourceMode::singleItem;
    QTest::newRow("3 list")
        << 0 << 3 << QStringLiteral("采集") << 3
        << QStringLiteral(
               "【列表模式】 就是仅仅采集某个店铺的一个分类 输入分类的网页地址即可进行采集")
        << QStringLiteral("列表地址：") << QStringLiteral("请输入列表地址") << SourceMode::list;
    QTest::newRow("4 store")
        << 0 << 4 << QStringLiteral("采集") << 4
        << QStringLiteral(
               "【店铺模式】 就是采集整个店铺的所有宝贝 只需输入店铺的首页地址即可进行采集")
        << QStringLiteral("店铺地址：") << QStringLiteral("请输入店铺地址") << SourceMode::store;
    QTest::newRow("5 settings") << 0 << 5 << QStringLiteral("配置") << 5
                                << QStringLiteral("可以对采集的一些信息进行设置") << noCaption
                                << QString() << SourceMode::none;
    QTest::newRow("6 help") << 0 << 6 << QStringLiteral("帮助") << 6 << QString() << noCaption
                            << QString() << SourceMode::none;
  }

  // The spy is created after the "before" click, so it counts only the click under test;
  // front().front() is the first argument of the first emission, the clicked item number.
  void toolbarItemsSwitchPageBannerAndSourceMode() {
    QFETCH(int, before);
    QFETCH(int, item);
    QFETCH(QString, page);
    QFETCH(int, bannerPicture);
    QFETCH(QString, bannerText);
    QFETCH(QString, addressCaption);
    QFETCH(QString, addressPrompt);
    QFETCH(SourceMode, mode);
    auto window = makeWindow();
    if (before != 0) click(*window, before);
    QSignalSpy clicked(window->toolBar(), &ToolBar::itemClicked);

    click(*window, item);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.front().front().toInt(), item);
    QCOMPARE(window->toolBar()->selectedItem(), item);
    QCOMPARE(pageTitle(*window), page);
    QCOMPARE(window->banner()->picture(), QStringLiteral("banner%1").arg(bannerPicture));
    QCOMPARE(window->banner()->caption(), bannerText);
    QCOMPARE(window->collectPage()->addressCaption()->text(), addressCaption);
    // The prompt is a grey placeholder, never text in the box.
    QCOMPARE(window->collectPage()->addressBox()->placeholderText(), addressPrompt);
    QVERIFY(window->collectPage()->addressBox()->text().isEmpty());
    QCOMPARE(window->collectPage()->sourceMode(), mode);
  }

  // 0 means no item. The rows pin item 1 to the inside of 5..70: x=5 and x=70 miss, while 6 and 69
  // hit. 73 lies in the gap before item 2, 76 is inside item 2, 352 is the separator gap after
  // item 5, and 560 lies past item 7.
  void hitTestUsesXOnlyAndGapsHitNothing_data() {
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("item");
    QTest::newRow("first gap") << 2 << 0;
    QTest::newRow("left edge of item 1 is outside") << 5 << 0;
    QTest::newRow("just inside item 1") << 6 << 1;
    QTest::newRow("just inside item 1 on the right") << 69 << 1;
    QTest::newRow("right edge of item 1 is outside") << 70 << 0;
    QTest::newRow("gap before item 2") << 73 << 0;
    QTest::newRow("item 2") << 76 << 2;
    QTest::newRow("separator gap after item 5") << 352 << 0;
    QTest::newRow("item 7") << 460 << 7;
    QTest::newRow("beyond the last item") << 560 << 0;
  }

  // A standalone bar with seven items numbered "1" to "7", so the hit test is checked without a
  // window around it.
  void hitTestUsesXOnlyAndGapsHitNothing() {
    QFETCH(int, x);
    QFETCH(int, item);
    ToolBar bar;
    for (int i = 1; i <= 7; ++i) bar.addItem(QString::number(i), QString());
    QCOMPARE(bar.itemAtX(x), item);
  }

  // Three misses: two pixels left of item 4, the separator after item 5, and x=600 past the end.
  // None of them emits itemClicked, and the selection and page stay those of item 3.
  void clickInGapChangesNothing() {
    auto window = makeWindow();
    click(*window, 3);
    QSignalSpy clicked(window->toolBar(), &ToolBar::itemClicked);
    for (int x : {ToolBar::itemRect(4).left() - 2, ToolBar::separatorX(5), 600})
      clickAtX(*window, x);
    QCOMPARE(clicked.count(), 0);
    QCOMPARE(window->toolBar()->selectedItem(), 3);
    QCOMPARE(pageTitle(*window), QStringLiteral("采集"));
  }

  // y=61 lies below the items, yet the click still selects item 5 because only X decides.
  void clickBelowItemsStillHitsByX() {
    auto window = makeWindow();
    click(*window, 5, 61);
    QCOMPARE(window->toolBar()->selectedItem(), 5);
    QCOMPARE(pageTitle(*window), QStringLiteral("配置"));
  }

  // The press over item 2 leaves item 1 selected; the item under the release, item 6, is the one
  // chosen.
  void releaseDecidesTheItem() {
    auto window = makeWindow();
    QTest::mousePress(window->toolBar(), Qt::LeftButton, {}, ToolBar::itemRect(2).center());
    QCOMPARE(window->toolBar()->selectedItem(), 1);
    QTest::mouseRelease(window->toolBar(), Qt::LeftButton, {}, ToolBar::itemRect(6).center());
    QCOMPARE(window->toolBar()->selectedItem(), 6);
    QCOMPARE(pageTitle(*window), QStringLiteral("帮助"));
  }

  // Re-clicking item 2 emits nothing and so does not reset the collect page; the typed address
  // survives.
  void reclickingSelectedItemKeepsTypedAddress() {
    auto window = makeWindow();
    click(*window, 2);
    window->collectPage()->addressBox()->setText(QStringLiteral("http://item.example/1"));
    QSignalSpy clicked(window->toolBar(), &ToolBar::itemClicked);
    click(*window, 2);
    QCOMPARE(clicked.count(), 0);
    QCOMPARE(window->collectPage()->addressBox()->text(), QStringLiteral("http://item.example/1"));
  }

  // Going to the settings and back to the same list item keeps both the address and the list mode.
  void returningToTheSameModeKeepsTypedAddress() {
    auto window = makeWindow();
    click(*window, 3);
    window->collectPage()->addressBox()->setText(QStringLiteral("http://shop.example/list"));
    click(*window, 5);
    click(*window, 3);
    QCOMPARE(window->collectPage()->addressBox()->text(),
             QStringLiteral("http://shop.example/list"));
    QCOMPARE(window->collectPage()->sourceMode(), SourceMode::list);
  }

  // Moving from one collect mode to another clears the typed text and sets the new mode's caption
  // and placeholder.
  void switchingListToStoreReplacesTypedAddress() {
    auto window = makeWindow();
    click(*window, 3);
    window->collectPage()->addressBox()->setText(QStringLiteral("http://shop.example/list"));
    click(*window, 4);
    QVERIFY(window->collectPage()->addressBox()->text().isEmpty());
    QCOMPARE(window->collectPage()->addressBox()->placeholderText(),
             QStringLiteral("请输入店铺地址"));
    QCOMPARE(window->collectPage()->addressCaption()->text(), QStringLiteral("店铺地址："));
    QCOMPARE(window->collectPage()->sourceMode(), SourceMode::store);
  }

  // Item 7 opens a modal question instead of switching pages. A QPointer is used because the
  // dialog is deleted once answered, and QTRY_VERIFY waits for that deletion. Cancel leaves
  // endings_ at 0 and the store item selected. After Esc closes a second question, a third click
  // still raises a new one.
  void exitCancelGoesBackToTheItemAndAsksAgainNextTime() {
    auto window = makeWindow();
    click(*window, 4);
    click(*window, 7);
    QPointer<ExitConfirmation> confirmation = window->exitConfirmation();
    QVERIFY(confirmation);
    QVERIFY(confirmation->isVisible());
    QVERIFY(confirmation->isModal());
    QCOMPARE(confirmation->windowTitle(), QStringLiteral("退出程序？"));
    QCOMPARE(confirmation->size(), QSize(273, 163));
    // At least one label must exist before the loop looks for the one that carries the question
    // text.
    QVERIFY(confirmation->findChild<QLabel*>() != nullptr);
    bool asks = false;
    for (QLabel* label : confirmation->findChildren<QLabel*>()) {
      asks |= label->text() == QStringLiteral("你是否确定退出程序！");
    }
    QVERIFY(asks);
    QCOMPARE(confirmation->cancelButton()->text(), QStringLiteral("取 消"));
    QCOMPARE(confirmation->confirmButton()->text(), QStringLiteral("确 定"));
    // The page and banner of the store item stay while the question is asked.
    QCOMPARE(pageTitle(*window), QStringLiteral("采集"));
    QCOMPARE(window->banner()->picture(), QStringLiteral("banner4"));

    QTest::mouseClick(confirmation->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(confirmation.isNull());
    QCOMPARE(endings_, 0);
    QCOMPARE(window->toolBar()->selectedItem(), 4);
    QCOMPARE(pageTitle(*window), QStringLiteral("采集"));

    // "退出系统" never stays selected, so it asks again, also after Esc.
    click(*window, 7);
    confirmation = window->exitConfirmation();
    QVERIFY(confirmation);
    QTest::keyClick(confirmation, Qt::Key_Escape);
    QTRY_VERIFY(confirmation.isNull());
    click(*window, 7);
    QVERIFY(window->exitConfirmation() != nullptr);
    QCOMPARE(window->toolBar()->selectedItem(), 4);
    QCOMPARE(endings_, 0);
  }

  // trayShownAtEnd starts true, so the check fails if accepted never fires; the lambda reads the
  // tray's visibility at the moment accepted is emitted. Confirming has to call the ending
  // callback exactly once.
  void exitConfirmEndsProcessAfterRemovingTrayIcon() {
    auto window = makeWindow();
    window->addTrayIcon();
    click(*window, 7);
    QVERIFY(window->exitConfirmation());
    bool trayShownAtEnd = true;
    // The ending is recorded by the window's endProcess; the tray icon must
    // be gone by then.
    connect(window->exitConfirmation(), &QDialog::accepted, this,
            [&] { trayShownAtEnd = window->trayIcon()->isVisible(); });
    QTest::mouseClick(window->exitConfirmation()->confirmButton(), Qt::LeftButton);
    QCOMPARE(endings_, 1);
    QVERIFY(!trayShownAtEnd);
  }

  // The tray menu holds exactly two actions. The first shows a hidden window; the second raises
  // the exit question even while the window is hidden.
  void trayMenuExitOpensConfirmation() {
    auto window = makeWindow();
    window->addTrayIcon();
    QMenu* menu = window->trayIcon()->contextMenu();
    QVERIFY(menu);
    QCOMPARE(menu->title(), QStringLiteral("系统菜单"));
    QCOMPARE(menu->actions().size(), 2);
    QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("显示主窗口"));
    QCOMPARE(menu->actions().at(1)->text(), QStringLiteral("退出程序"));
    window->hide();
    menu->actions().at(0)->trigger();
    QVERIFY(window->isVisible());
    window->hide();
    menu->actions().at(1)->trigger();
    QVERIFY(window->exitConfirmation());
    QVERIFY(window->exitConfirmation()->isVisible());
    // A second request raises the open question instead of asking twice.
    ExitConfirmation* first = window->exitConfirmation();
    menu->actions().at(1)->trigger();
    // The same dialog object is returned, so a second request does not create another question.
    QCOMPARE(window->exitConfirmation(), first);
    QCOMPARE(endings_, 0);
  }

  // The window is both minimised and hidden. A single click (Trigger) leaves it hidden, while a
  // double click shows it in its normal state, neither minimised nor maximised.
  void trayDoubleClickShowsHiddenWindowSingleClickDoesNot() {
    auto window = makeWindow();
    window->addTrayIcon();
    window->showMinimized();
    window->hide();
    emit window->trayIcon()->activated(QSystemTrayIcon::Trigger);
    QVERIFY(!window->isVisible());
    emit window->trayIcon()->activated(QSystemTrayIcon::DoubleClick);
    QVERIFY(window->isVisible());
    QVERIFY(!window->isMinimized());
    QVERIFY(!window->isMaximized());
  }

  // The tray icon is added before the skip check; the test runs only when no system tray is
  // available, and then close() keeps the window visible and raises the exit question.
  void closeBoxWithoutTrayAsksToExit() {
    auto window = makeWindow();
    window->addTrayIcon();
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
      QSKIP("this desktop has a tray; closeBoxWithTrayHidesWindow covers it");
    }
    window->close();
    QVERIFY(window->isVisible());
    QVERIFY(window->exitConfirmation());
    QCOMPARE(endings_, 0);
  }

  // The counterpart of the test above: with a tray, closing only hides the window, with no
  // question and no ending.
  void closeBoxWithTrayHidesWindow() {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
      QSKIP("no system tray on this platform (offscreen has none): the window would ask to exit");
    }
    auto window = makeWindow();
    window->addTrayIcon();
    QTRY_VERIFY(window->trayIcon()->isVisible());
    window->close();
    QVERIFY(!window->isVisible());
    QVERIFY(window->exitConfirmation() == nullptr);
    QCOMPARE(endings_, 0);
  }

  // Only http and https addresses are opened; a file URL, a bare program path and an empty address
  // are refused.
  void instructionsButtonOpensOnlyWebAddresses_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opened");
    QTest::newRow("https") << QStringLiteral("https://help.example/shopmover") << true;
    QTest::newRow("http") << QStringLiteral("http://127.0.0.1:8080/help.htm") << true;
    QTest::newRow("local file") << QStringLiteral("file:///etc/passwd") << false;
    QTest::newRow("program") << QStringLiteral("/usr/bin/xterm") << false;
    QTest::newRow("empty") << QString() << false;
  }

  // Handlers for http, https and file route every open to the recorder, so nothing really
  // launches. They are removed right after the click and before any check, so a failing comparison
  // cannot leave them installed for later tests. A refused address must show exactly one message
  // box, answered Ok in advance.
  void instructionsButtonOpensOnlyWebAddresses() {
    QFETCH(QString, address);
    QFETCH(bool, opened);
    UrlRecorder recorder;
    for (const char* scheme : {"http", "https", "file"}) {
      QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "open");
    }
    auto window = makeWindow(address);
    if (!opened) MessageBox::setNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(window->startPage()->instructionsButton(), Qt::LeftButton);
    for (const char* scheme : {"http", "https", "file"}) {
      QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    if (opened) {
      QCOMPARE(recorder.opened, QList<QUrl>{QUrl(address)});
    } else {
      QVERIFY(recorder.opened.isEmpty());
      QCOMPARE(MessageBox::takeAnswered().size(), size_t{1});
    }
  }

  // With no handler installed the open fails, and the single message box has to name the missing
  // browser and repeat the address so the user can copy it.
  void withoutABrowserTheWindowShowsTheAddress() {
    // No handler, and the offscreen platform has no browser.
    auto window = makeWindow(QStringLiteral("https://help.example/shopmover"));
    MessageBox::setNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(window->startPage()->instructionsButton(), Qt::LeftButton);
    const std::vector<MessageBox::Shown> shown = MessageBox::takeAnswered();
    QCOMPARE(shown.size(), size_t{1});
    QVERIFY(shown[0].text.contains(QStringLiteral("没有找到可以打开网页的浏览器")));
    QVERIFY(shown[0].text.contains(QStringLiteral("https://help.example/shopmover")));
  }

  // The minimum size equals the start size, so shrinking to 400x300 is refused. After growing to
  // 1600x1000, the list, the log, the title column and the link column must all grow past the
  // margins checked. The price column keeps its width, the columns sum exactly to the viewport
  // width, and the banner spans the full window width.
  void windowGrowsFromItsStartSizeAndTheListAndLogGrowWithIt() {
    auto window = makeWindow();
    QCOMPARE(window->minimumSize(), QSize(703, 588));
    window->resize(400, 300);
    QCOMPARE(window->size(), QSize(703, 588));
    CollectPage* page = window->collectPage();
    click(*window, 2);
    // Lets the layout settle on the collect page before the starting sizes are measured.
    QApplication::processEvents();
    const QSize listBefore = page->listView()->size();
    const QSize logBefore = page->logBox()->size();
    const int titleBefore = page->listView()->columnWidth(ItemListModel::kTitle);
    const int linkBefore = page->listView()->columnWidth(ItemListModel::kLink);
    const int priceBefore = page->listView()->columnWidth(ItemListModel::kPrice);

    window->resize(1600, 1000);
    QTRY_COMPARE(window->size(), QSize(1600, 1000));
    QApplication::processEvents();
    QVERIFY(page->listView()->width() > listBefore.width() + 800);
    QVERIFY(page->listView()->height() > listBefore.height() + 150);
    QVERIFY(page->logBox()->height() > logBefore.height() + 100);
    QVERIFY(page->listView()->columnWidth(ItemListModel::kTitle) > titleBefore + 300);
    QVERIFY(page->listView()->columnWidth(ItemListModel::kLink) > linkBefore + 200);
    QCOMPARE(page->listView()->columnWidth(ItemListModel::kPrice), priceBefore);
    // The columns fill the list without a horizontal scroll bar.
    int columns = 0;
    for (int width : page->listView()->columnWidths()) columns += width;
    QCOMPARE(columns, page->listView()->viewport()->width());
    QCOMPARE(window->banner()->width(), 1600);
  }

  // Uses its own home rather than home_, so the shared options file is untouched. The first window
  // lives in a block, so it is destroyed, and has saved its state, before the second window reads
  // the same file.
  void sizePositionAndColumnWidthsAreKeptAcrossStarts() {
    QTemporaryDir home;
    const auto optionsFile = guitest::pathOf(home) / "options" / "options.ini";
    QList<int> widths;
    {
      MainWindow first(QString(), optionsFile, [] {});
      first.show();
      first.resize(1100, 760);
      first.move(40, 30);
      first.collectPage()->listView()->setColumnWidth(ItemListModel::kPrice, 95);
      QTRY_COMPARE(first.size(), QSize(1100, 760));
      widths = first.collectPage()->listView()->columnWidths();
      // Closing (to the tray, or to the exit question without one) keeps them.
      first.close();
    }
    // The second window must come back at 1100x760 at (40, 30) with the same column widths,
    // including the price column set by hand to 95.
    MainWindow second(QString(), optionsFile, [] {});
    second.show();
    QTRY_COMPARE(second.size(), QSize(1100, 760));
    QCOMPARE(second.pos(), QPoint(40, 30));
    QCOMPARE(second.collectPage()->listView()->columnWidths(), widths);
    QCOMPARE(second.collectPage()->listView()->columnWidth(ItemListModel::kPrice), 95);
  }

  // F1 jumps from the list page to the help item, selecting item 6 and banner6 as a click on it
  // would.
  void f1OpensTheHelpPage() {
    auto window = makeWindow();
    click(*window, 3);
    QTest::keyClick(window.get(), Qt::Key_F1);
    QCOMPARE(pageTitle(*window), QStringLiteral("帮助"));
    QCOMPARE(window->toolBar()->selectedItem(), 6);
    QCOMPARE(window->banner()->picture(), QStringLiteral("banner6"));
  }

  // Hiding to the tray twice, with a show in between, emits trayNoticeShown only once.
  void closingToTheTraySaysOnceThatTheProgramGoesOn() {
    auto window = makeWindow();
    window->addTrayIcon();
    QSignalSpy notices(window.get(), &MainWindow::trayNoticeShown);
    window->hideToTray();
    QVERIFY(!window->isVisible());
    window->showFromTray();
    QVERIFY(window->isVisible());
    window->hideToTray();
    QCOMPARE(notices.count(), 1);
  }

  // The completion window is a dialog made transient for the main window. Hiding the main window
  // to the tray deletes it, which the QPointer observes as null.
  void completionWindowStaysAboveTheWindowAndGoesWithItToTheTray() {
    auto window = makeWindow();
    window->addTrayIcon();
    window->show();
    QPointer<CompletionWindow> completion = new CompletionWindow(
        RunCompletion{.total = 1, .succeeded = 1, .packageWritten = true}, window.get());
    completion->show();
    QCOMPARE(completion->windowType(), Qt::Dialog);
    QCOMPARE(completion->windowHandle()->transientParent(), window->windowHandle());
    window->hideToTray();
    QTRY_VERIFY(completion.isNull());
  }

  // Keys are stored as int and cast back to Qt::Key in the test.
  void completionWindowTakesEnterAndEsc_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    QTest::newRow("Esc") << int(Qt::Key_Escape);
  }

  // Every key closes and deletes the window. Enter and keypad Enter do so by clicking OK once,
  // while Esc closes it without a click.
  void completionWindowTakesEnterAndEsc() {
    QFETCH(int, key);
    QPointer<CompletionWindow> completion =
        new CompletionWindow(RunCompletion{.total = 1, .succeeded = 1, .packageWritten = true});
    completion->show();
    QVERIFY(QTest::qWaitForWindowExposed(completion));
    QSignalSpy okClicks(completion->okButton(), &QPushButton::clicked);
    QTest::keyClick(completion.data(), Qt::Key(key));
    QTRY_VERIFY(completion.isNull());
    QCOMPARE(okClicks.count(), key == Qt::Key_Escape ? 0 : 1);
  }

  // One of two items failed and a failed list path is set. With focus moved to the retry button,
  // Return presses that button, emitting retryRequested once, rather than the default OK.
  void enterInTheCompletionWindowPressesTheFocusedButton() {
    RunCompletion failed{.total = 2, .succeeded = 1, .failed = 1, .packageWritten = true};
    failed.failedListPath = "/tmp/pack.failed.txt";
    CompletionWindow completion(failed);
    completion.show();
    QVERIFY(QTest::qWaitForWindowExposed(&completion));
    QSignalSpy retries(&completion, &CompletionWindow::retryRequested);
    completion.retryButton()->setFocus();
    QTest::keyClick(&completion, Qt::Key_Return);
    QCOMPARE(retries.count(), 1);
  }

  // In every row the size is kept and only the top-left corner moves. Example: (1150, 650,
  // 900x600) overlaps the first screen by 130x150 but the second by 770x430, and it is kept at
  // (1280, 480), which lies inside the second screen since 1080 − 600 = 480. A rectangle on no
  // screen, (−2000, 100), lands at x=0 with y unchanged. A rectangle larger than every screen is
  // pinned at (0, 0) at its full size.
  void savedPlaceIsKeptOnTheScreens_data() {
    QTest::addColumn<QRect>("saved");
    QTest::addColumn<QRect>("kept");
    // Two screens side by side: 1280x800 and 1920x1080 to its right.
    QTest::newRow("wholly on a screen") << QRect(100, 50, 900, 600) << QRect(100, 50, 900, 600);
    QTest::newRow("mostly below and right of a small screen")
        << QRect(1150, 650, 900, 600) << QRect(1280, 480, 900, 600);
    QTest::newRow("straddling both") << QRect(800, 100, 900, 600) << QRect(800, 100, 900, 600);
    QTest::newRow("on a screen no longer attached")
        << QRect(-2000, 100, 900, 600) << QRect(0, 100, 900, 600);
    QTest::newRow("far below the second")
        << QRect(2000, 3000, 900, 600) << QRect(2000, 480, 900, 600);
    QTest::newRow("larger than the screen")
        << QRect(-50, -50, 1600, 1000) << QRect(0, 0, 1600, 1000);
  }

  // Screens are given as plain rectangles, so keptOnScreens is checked without real monitors.
  void savedPlaceIsKeptOnTheScreens() {
    QFETCH(QRect, saved);
    QFETCH(QRect, kept);
    const QList<QRect> screens{QRect(0, 0, 1280, 800), QRect(1280, 0, 1920, 1080)};
    QCOMPARE(keptOnScreens(saved, screens), kept);
  }

  // A placement saved at (−5000, −5000) must be read back by the next window as a geometry lying
  // wholly inside the primary screen's available area; on failure the message shows the position
  // it got.
  void windowSavedOffTheScreenComesBackOnIt() {
    QTemporaryDir home;
    const std::filesystem::path options = guitest::pathOf(home) / "options" / "options.ini";
    {
      MainWindow window(QString(), options, [] {});
      window.setGeometry(QRect(QPoint(-5000, -5000), MainWindow::kStartSize));
      window.savePlacement();
    }
    MainWindow window(QString(), options, [] {});
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY2(screen.contains(window.geometry()),
             qPrintable(QStringLiteral("%1,%2").arg(window.x()).arg(window.y())));
  }

  // answer is the scripted reply. page is where the window must end up. saved says whether the
  // options file exists afterwards. boxShown says whether the changed checkbox is still ticked:
  // Save and Cancel keep it, while Discard reverts it.
  void leavingTheSettingsWithUnsavedChangesAsks_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("boxShown");
    QTest::newRow("save") << int(QMessageBox::Save) << QStringLiteral("采集") << true << true;
    QTest::newRow("discard") << int(QMessageBox::Discard) << QStringLiteral("采集") << false
                             << false;
    QTest::newRow("cancel") << int(QMessageBox::Cancel) << QStringLiteral("配置") << false << true;
  }

  // Its own home starts with no options file, so the file exists at the end only if Save wrote it.
  // Ticking adjustPrice creates an unsaved change, so clicking item 2 has to ask first, offering
  // the buttons 保存, 放弃, 取消 in that order.
  void leavingTheSettingsWithUnsavedChangesAsks() {
    QFETCH(int, answer);
    QFETCH(QString, page);
    QFETCH(bool, saved);
    QFETCH(bool, boxShown);
    QTemporaryDir home;
    MainWindow window(QString(), guitest::pathOf(home) / "options" / "options.ini", [] {});
    window.configPage()->loadFromFile();
    window.show();
    click(window, 5);
    auto* adjust = window.configPage()->findChild<QCheckBox*>(QStringLiteral("adjustPrice"));
    adjust->setChecked(true);

    MessageBox::setNextAnswer(static_cast<QMessageBox::StandardButton>(answer));
    // The save then says how it went.
    if (answer == QMessageBox::Save) MessageBox::setNextAnswer(QMessageBox::Ok);
    click(window, 2);
    const std::vector<MessageBox::Shown> asked = MessageBox::takeAnswered();
    QVERIFY(!asked.empty());
    QCOMPARE(asked[0].buttons, QStringList({"保存", "放弃", "取消"}));
    QCOMPARE(pageTitle(window), page);
    QCOMPARE(window.toolBar()->selectedItem(), page == QStringLiteral("配置") ? 5 : 2);
    QCOMPARE(adjust->isChecked(), boxShown);
    QCOMPARE(window.configPage()->hasUnsavedChanges(), answer == QMessageBox::Cancel);
    QCOMPARE(std::filesystem::exists(guitest::pathOf(home) / "options" / "options.ini"), saved);

    // Without changes the page is left without a question.
    if (answer != QMessageBox::Cancel) {
      click(window, 5);
      click(window, 1);
      QVERIFY(MessageBox::takeAnswered().empty());
      QCOMPARE(pageTitle(window), QStringLiteral("开始"));
    }
  }

  // After installQtChinese, Qt's own dialog buttons and file dialog texts are in Chinese and the
  // default locale is Chinese. startsWith allows extra characters after the translated word, and
  // the long date must contain the month sign.
  void qtsOwnTextsAreChinese() {
    QVERIFY(installQtChinese(*QCoreApplication::instance()));
    QMessageBox box(QMessageBox::Question, QString(), QString(),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QVERIFY2(box.button(QMessageBox::Cancel)->text().startsWith(QStringLiteral("取消")),
             qPrintable(box.button(QMessageBox::Cancel)->text()));
    QVERIFY(box.button(QMessageBox::Yes)->text().startsWith(QStringLiteral("是")));
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Save As"), QStringLiteral("另存为"));
    QCOMPARE(QLocale().language(), QLocale::Chinese);
    QVERIFY2(
        QLocale().toString(QDate(2026, 3, 5), QLocale::LongFormat).contains(QStringLiteral("月")),
        qPrintable(QLocale().toString(QDate(2026, 3, 5), QLocale::LongFormat)));
  }

  // One folder plus one file of 10 bytes ("T||1||2||L" has ten characters), so the root has
  // exactly two rows. QFileSystemModel fills rows in the background, hence the timed wait.
  void fileDialogColumnsAreChinese() {
    QVERIFY(installQtChinese(*QCoreApplication::instance()));
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("图片")));
    QFile list(folder.filePath(QStringLiteral("list.txt")));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write("T||1||2||L");
    list.close();
    QFileSystemModel files;
    ChineseFileColumns columns;
    columns.setSourceModel(&files);
    const QModelIndex root = columns.mapFromSource(files.setRootPath(folder.path()));
    QTRY_COMPARE_WITH_TIMEOUT(columns.rowCount(root), 2, guitest::kBackgroundWorkMs);
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    // Column 1 is empty for a folder and the Chinese-formatted size of 10 bytes for the file.
    // Column 3 is the modification time in Chinese short format.
    for (int row = 0; row < 2; ++row) {
      const QModelIndex name = columns.index(row, 0, root);
      const QFileInfo file = files.fileInfo(columns.mapToSource(name));
      QCOMPARE(columns.index(row, 1, root).data().toString(),
               file.isDir() ? QString() : chinese.formattedDataSize(10));
      // A file is named by its type's description, in the program's locale.
      QCOMPARE(columns.index(row, 2, root).data().toString(),
               file.isDir() ? QStringLiteral("文件夹") : files.type(columns.mapToSource(name)));
      QCOMPARE(columns.index(row, 3, root).data().toString(),
               chinese.toString(file.lastModified(), QLocale::ShortFormat));
    }
  }

  // The help page's plain text must mention all five topics; QVERIFY2 names the first one missing.
  void helpPageShowsOwnHelpText() {
    auto window = makeWindow();
    click(*window, 6);
    const QString text = window->helpPage()->browser()->toPlainText();
    for (const QString& topic :
         {QStringLiteral("单个采集"), QStringLiteral("店铺采集"), QStringLiteral("列表采集"),
          QStringLiteral("生成数据包"), QStringLiteral("下载配置")}) {
      QVERIFY2(text.contains(topic), qPrintable(topic));
    }
  }
};

// Creates the application and runs every test. The moc include is needed because the Q_OBJECT
// classes are defined in this .cpp file.
QTEST_MAIN(MainWindowTest)
#include "mainWindowTest.moc"
