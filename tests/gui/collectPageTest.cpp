// The collect page on the offscreen platform against the simulated
// marketplace: the address prompts, adding an item page and a store, the list
// buttons with their dialogs and the popup menu, the path chooser, and
// collection runs from start to the completion window, paused and stopped.

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QUrl>
#include <filesystem>
#include <memory>
#include <set>
#include <thread>

#include "app/CollectPage.h"
#include "app/FileDialog.h"
#include "app/LastPackage.h"
#include "app/LogBox.h"
#include "app/MessageBox.h"
#include "app/textBridge.h"
#include "collect/journal/RunJournal.h"
#include "collect/package/PackageLocation.h"
#include "collect/presetKeys.h"
#include "collectPageFixture.h"
#include "guiTestSupport.h"
#include "itemlist/ItemListRow.h"
#include "net/curlGlobal.h"
#include "platform/atomicFile.h"
#include "platform/runDirectory.h"
#include "sim/SimServer.h"
#include "tests/support/strictCsv.h"
#include "text/gbkText.h"

using namespace shopmover;
using guitest::click;
using guitest::PageFixture;
using guitest::row;

namespace {

// Receives the addresses handed to the desktop's "open".
class UrlRecorder : public QObject {
  Q_OBJECT

 public:
  // Each address the recorder receives is appended here in arrival order, so the tests can check
  // both how many addresses were opened and which one came last.
  QList<QUrl> opened;

 public slots:
  // QDesktopServices::setUrlHandler calls a slot by the name "open", passing the QUrl. Routing the
  // schemes here means an opened link is only recorded and no browser or other program is
  // launched.
  void open(const QUrl& url) { opened.append(url); }
};

// A store slow enough that a run of twenty items is still under way when
// the test reaches for its buttons.
sim::SimOptions slowStore() {
  // latencyMs is the only option set; every other field keeps its default. The pause and stop
  // tests rely on this store to catch a twenty-item run while it is still under way.
  sim::SimOptions slow;
  slow.latencyMs = 40;
  return slow;
}

// Lists twenty of the store's items and starts their run into pack.csv,
// whose path it returns.
std::filesystem::path startRunOfTwentyItems(PageFixture& fixture) {
  // replaceRows swaps in the first twenty catalogue rows, so the run always covers twenty items
  // and the stop messages can end in "/20".
  fixture.page.listModel()->replaceRows(fixture.storeRows(20));
  const std::filesystem::path package = fixture.file("pack.csv");
  fixture.page.setPackagePath(package.string());
  // The click returns while the run keeps going in the background, so callers must poll with
  // QTRY_* before they expect progress, a completion window or a package.
  click(fixture.page.startButton());
  return package;
}

}  // namespace

// QTEST_MAIN runs each private slot as one test. initTestCase runs once before all of them, and
// cleanup runs after each one. Every test builds its own fixture, and with it its own simulated
// server and temporary home folder.
class CollectPageTest : public QObject {
  Q_OBJECT

 private slots:
  // This runs once before any test, because every page created below talks to its simulated server
  // over the network.
  void initTestCase() { initNetworking(); }

  // takeAnswered and takeAsked return their records and clear them; a second take straight after
  // returns nothing. Draining both here keeps a leftover record, or an answer a test set but never
  // used, from showing up in the next test's checks.
  void cleanup() {
    MessageBox::takeAnswered();
    FileDialog::takeAsked();
  }

  void addressPromptsFollowTheModeAsGreyPlaceholders() {
    PageFixture fixture;
    QLineEdit* box = fixture.page.addressBox();
    QCOMPARE(box->objectName(), QStringLiteral("编辑框1"));
    fixture.page.chooseSourceMode(SourceMode::singleItem);
    QCOMPARE(box->placeholderText(), QStringLiteral("请输入宝贝地址"));
    QVERIFY(box->text().isEmpty());

    // What the user typed stays on a click, when the focus leaves and when
    // the same mode is chosen again; another mode empties the box.
    box->setText(QStringLiteral("http://shop1/index.htm"));
    // The offscreen platform gives no real focus changes. The test clicks the box and then sends
    // the FocusOut event by hand, so both paths that could reset the box are exercised.
    QTest::mouseClick(box, Qt::LeftButton);
    QFocusEvent focusOut(QEvent::FocusOut);
    QApplication::sendEvent(box, &focusOut);
    // Choosing the mode that is already active is one more chance to lose the typed text. Only a
    // different mode, tested below, may empty the box.
    fixture.page.chooseSourceMode(SourceMode::singleItem);
    QCOMPARE(box->text(), QStringLiteral("http://shop1/index.htm"));
    fixture.page.chooseSourceMode(SourceMode::list);
    QVERIFY(box->text().isEmpty());
    QCOMPARE(box->placeholderText(), QStringLiteral("请输入列表地址"));
  }

  void addingAnItemPageAppendsItsRowAndCountsIt() {
    PageFixture fixture;
    // at(3) is the fourth catalogue item. It throws if the default catalogue ever holds fewer than
    // four items, which fails the test instead of reading past the end.
    const sim::SimItem& item = fixture.sim.catalogue().items.at(3);
    fixture.page.chooseSourceMode(SourceMode::singleItem);
    const QString address = QString::fromStdString(fixture.sim.itemPageAddress(item.id));
    fixture.page.addressBox()->setText(address);

    // The add fetches the page in the background. The button is disabled at once, and the row and
    // the re-enabled button are polled for within kBackgroundWorkMs.
    click(fixture.page.addButton());
    QVERIFY(!fixture.page.addButton()->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(fixture.page.listModel()->rowCount(), 1, guitest::kBackgroundWorkMs);
    QTRY_VERIFY_WITH_TIMEOUT(fixture.page.addButton()->isEnabled(), guitest::kBackgroundWorkMs);
    // The title without the site's suffix, the price the page shows.
    QCOMPARE(fixture.column(0, 0), fromGbk(item.title));
    QCOMPARE(fixture.column(0, 1), fromGbk(item.price));
    QCOMPARE(fixture.column(0, 2), address);
    QCOMPARE(fixture.column(0, 3), QString::fromStdString(item.id));
    // The count always shows the rows, also after a single item.
    QCOMPARE(fixture.page.countLabel()->text(), QStringLiteral("1"));

    // The address is on the simulated server but matches no item. The test expects a log line
    // about it, an add button that comes back, and a list that stays at one row.
    fixture.page.addressBox()->setText(
        QString::fromStdString(fixture.sim.baseUrl() + "/no-such-page.htm"));
    click(fixture.page.addButton());
    QTRY_VERIFY_WITH_TIMEOUT(
        fixture.logText().contains(QStringLiteral("  地址输入不正确，未识别到宝贝！")),
        guitest::kBackgroundWorkMs);
    QTRY_VERIFY_WITH_TIMEOUT(fixture.page.addButton()->isEnabled(), guitest::kBackgroundWorkMs);
    QCOMPARE(fixture.page.listModel()->rowCount(), 1);
  }

  void addingAStoreCrawlsItsPagesIntoTheList() {
    // With 45 items at 10 per page the store has ceil(45 / 10) = 5 list pages. That is why the
    // crawl progress is expected to end at "5/5" and the list at 45 rows.
    sim::SimOptions options;
    options.itemCount = 45;
    options.itemsPerPage = 10;
    PageFixture fixture(options);
    fixture.page.chooseSourceMode(SourceMode::store);
    fixture.page.addressBox()->setText(QString::fromStdString(fixture.sim.storeAddress()));

    click(fixture.page.addButton());
    QTRY_COMPARE_WITH_TIMEOUT(fixture.page.listModel()->rowCount(), 45, guitest::kBackgroundWorkMs);
    QTRY_COMPARE_WITH_TIMEOUT(fixture.page.countLabel()->text(), QStringLiteral("45"),
                              guitest::kBackgroundWorkMs);
    QTRY_COMPARE_WITH_TIMEOUT(fixture.page.crawlProgress()->text(), QStringLiteral("列表页：5/5"),
                              guitest::kBackgroundWorkMs);
    QTRY_VERIFY_WITH_TIMEOUT(
        fixture.logText().contains(QStringLiteral("宝贝下载完成 【共提取了：  45  个宝贝】")),
        guitest::kBackgroundWorkMs);
    // All 45 rows are collected into a set of ids. A set of size 45 shows that no item was listed
    // twice across page boundaries.
    QSet<QString> ids;
    for (int rowNumber = 0; rowNumber < 45; ++rowNumber) ids.insert(fixture.column(rowNumber, 3));
    QCOMPARE(ids.size(), 45);
  }

  void clearingTheListResetsTheCounters() {
    // With 20 items at 10 per page there are two list pages. The progress reads "2/2" before both
    // pages' rows are in, which is why the row count is polled separately afterward.
    sim::SimOptions options;
    options.itemCount = 20;
    options.itemsPerPage = 10;
    PageFixture fixture(options);
    fixture.page.chooseSourceMode(SourceMode::store);
    fixture.page.addressBox()->setText(QString::fromStdString(fixture.sim.storeAddress()));
    click(fixture.page.addButton());
    QTRY_COMPARE_WITH_TIMEOUT(fixture.page.crawlProgress()->text(), QStringLiteral("列表页：2/2"),
                              guitest::kBackgroundWorkMs);
    // Both pages claimed is not both pages' rows listed: a run started now
    // would take the rows listed so far.
    QTRY_COMPARE_WITH_TIMEOUT(fixture.page.listModel()->rowCount(), 20, guitest::kBackgroundWorkMs);
    QTRY_VERIFY_WITH_TIMEOUT(fixture.page.addButton()->isEnabled(), guitest::kBackgroundWorkMs);
    fixture.page.setPackagePath(fixture.file("pack.csv").string());
    click(fixture.page.startButton());
    QTRY_VERIFY_WITH_TIMEOUT(fixture.page.completionWindow() != nullptr,
                             guitest::kBackgroundWorkMs);
    // After the full run, the progress text reads done/total. The clear that follows has to blank
    // this text along with the other counters.
    QCOMPARE(fixture.page.runProgress()->text(), QStringLiteral("20/20"));

    // The clear asks for confirmation. The queued Yes answers that question, and exactly one box
    // is expected to have been shown.
    MessageBox::setNextAnswer(QMessageBox::Yes);
    click(fixture.page.clearButton());
    QCOMPARE(MessageBox::takeAnswered().size(), size_t{1});
    QCOMPARE(fixture.page.countLabel()->text(), QStringLiteral("0"));
    QVERIFY(fixture.page.crawlProgress()->text().isEmpty());
    QVERIFY(fixture.page.runProgress()->text().isEmpty());
    QCOMPARE(fixture.page.runProgress()->value(), 0);
    // Log lines that come later leave the counters as they are.
    fixture.page.logBox()->post(logLine("  line\r\n"));
    fixture.page.logBox()->flush();
    QVERIFY(fixture.page.crawlProgress()->text().isEmpty());
  }

  void addingAStoreThatLoadsItsGridListsItsItemsInTheStoresOrder() {
    sim::SimOptions options;
    options.itemCount = 45;
    // The store is built with pageTemplate 5. What is checked here is only the result: all 45 ids
    // in the list appear in the catalogue's own order.
    options.pageTemplate = 5;
    options.itemsPerPage = 10;
    PageFixture fixture(options);
    fixture.page.chooseSourceMode(SourceMode::store);
    fixture.page.addressBox()->setText(QString::fromStdString(fixture.sim.storeAddress()));

    click(fixture.page.addButton());
    QTRY_COMPARE_WITH_TIMEOUT(fixture.page.listModel()->rowCount(), 45, guitest::kBackgroundWorkMs);
    QTRY_VERIFY_WITH_TIMEOUT(
        fixture.logText().contains(QStringLiteral("宝贝下载完成 【共提取了：  45  个宝贝】")),
        guitest::kBackgroundWorkMs);
    for (int rowNumber = 0; rowNumber < 45; ++rowNumber) {
      QCOMPARE(fixture.column(rowNumber, 3),
               QString::fromStdString(fixture.sim.catalogue().items[rowNumber].id));
    }
  }

  void importAndExportGoThroughTheDialogs() {
    PageFixture fixture;
    const std::filesystem::path listFile = fixture.file("list.txt");
    // Each line of the list file is title||id||price||link. The second line has five fields and is
    // expected to be dropped. The third has an empty title and is kept, which is why there are two
    // rows and row 1's title is empty.
    guitest::writeGbkFile(listFile,
                          "红色杯子||77||9.90||http://item/77\r\n"
                          "five||pieces||are||too||many\r\n"
                          "||78||1.00||http://item/78\r\n");
    FileDialog::setNextFileName(QString::fromStdString(listFile.string()));
    MessageBox::setNextAnswer(QMessageBox::Ok);
    click(fixture.page.importButton());

    // The list file holds three lines, and two rows are expected. The model maps the file's fields
    // to its own columns, so row 0's price column reads 9.90, taken from the file's third field.
    QTRY_COMPARE_WITH_TIMEOUT(fixture.page.listModel()->rowCount(), 2, guitest::kBackgroundWorkMs);
    // The import runs in the background. Waiting until importing() is false makes sure its dialog
    // and message box records are complete before they are taken.
    QTRY_VERIFY_WITH_TIMEOUT(!fixture.page.listView()->importing(), guitest::kBackgroundWorkMs);
    QCOMPARE(fixture.page.countLabel()->text(), QStringLiteral("2"));
    QCOMPARE(fixture.column(0, 0), QStringLiteral("红色杯子"));
    QCOMPARE(fixture.column(0, 1), QStringLiteral("9.90"));
    QCOMPARE(fixture.column(0, 2), QStringLiteral("http://item/77"));
    QCOMPARE(fixture.column(0, 3), QStringLiteral("77"));
    QVERIFY(fixture.column(1, 0).isEmpty());
    const std::vector<FileDialog::Asked> importAsked = FileDialog::takeAsked();
    QCOMPARE(importAsked.size(), size_t{1});
    QCOMPARE(importAsked[0].purpose, FileDialog::Purpose::open);
    QCOMPARE(importAsked[0].filter,
             QStringLiteral("宝贝列表(*.txt *.xlsx);;宝贝列表文件(*.txt);;Excel 工作簿(*.xlsx)"));
    QCOMPARE(importAsked[0].defaultSuffix, QStringLiteral("txt"));
    const std::vector<MessageBox::Shown> imported = MessageBox::takeAnswered();
    QCOMPARE(imported.size(), size_t{1});
    QCOMPARE(imported[0].title, QStringLiteral("温馨提示："));
    QCOMPARE(imported[0].text, QStringLiteral("已经成功导入宝贝列表！"));

    const std::filesystem::path exported = fixture.file("exported.txt");
    FileDialog::setNextFileName(QString::fromStdString(exported.string()));
    MessageBox::setNextAnswer(QMessageBox::Ok);
    click(fixture.page.exportButton());
    // The export writes GBK in the file's field order (title||id||price||link) with CRLF line
    // ends. The dropped five-field line does not appear in it.
    QCOMPARE(guitest::readGbkFile(exported),
             std::string("红色杯子||77||9.90||http://item/77\r\n||78||1.00||http://item/78\r\n"));
    QCOMPARE(FileDialog::takeAsked().at(0).purpose, FileDialog::Purpose::save);
    QCOMPARE(MessageBox::takeAnswered().at(0).text, QStringLiteral("宝贝列表已经成功导出！"));

    // A cancelled import leaves the list; an empty list exports without a dialog.
    FileDialog::setNextFileName(QString());
    click(fixture.page.importButton());
    QCOMPARE(fixture.page.listModel()->rowCount(), 2);
    QVERIFY(MessageBox::takeAnswered().empty());
    MessageBox::setNextAnswer(QMessageBox::Yes);
    click(fixture.page.clearButton());
    // This take discards the record of the cancelled import dialog. Without it, the empty-check
    // after the export would see that dialog and fail.
    FileDialog::takeAsked();
    click(fixture.page.exportButton());
    QVERIFY(FileDialog::takeAsked().empty());
  }

  void fileDialogsHaveTitlesAndOpenWhereTheLastOneWas() {
    PageFixture fixture;
    // The first import dialog proposes the run folder, which is the fixture's home. Each later
    // dialog proposes the list file that was last used.
    const QString runFolder = fixture.home.path();
    const std::filesystem::path listFile = fixture.file("list.txt");
    guitest::writeGbkFile(listFile, "碗||78||1.00||http://item/78\r\n");
    const QString listPath = QString::fromStdString(listFile.string());

    FileDialog::setNextFileName(listPath);
    MessageBox::setNextAnswer(QMessageBox::Ok);
    click(fixture.page.importButton());
    QTRY_COMPARE_WITH_TIMEOUT(fixture.page.listModel()->rowCount(), 1, guitest::kBackgroundWorkMs);
    std::vector<FileDialog::Asked> asked = FileDialog::takeAsked();
    QCOMPARE(asked.at(0).title, QStringLiteral("导入宝贝列表"));
    QCOMPARE(asked.at(0).proposed, runFolder);

    // Export offers the list's file; the next import opens on it too.
    FileDialog::setNextFileName(QString());
    click(fixture.page.exportButton());
    asked = FileDialog::takeAsked();
    QCOMPARE(asked.at(0).title, QStringLiteral("导出宝贝列表"));
    QCOMPARE(asked.at(0).proposed, listPath);
    FileDialog::setNextFileName(QString());
    click(fixture.page.importButton());
    QCOMPARE(FileDialog::takeAsked().at(0).proposed, listPath);

    fixture.page.setPackagePath(fixture.file("shop.csv").string());
    FileDialog::setNextFileName(QString());
    click(fixture.page.changePathButton());
    asked = FileDialog::takeAsked();
    QCOMPARE(asked.at(0).title, QStringLiteral("选择数据包的保存位置"));
    QCOMPARE(asked.at(0).proposed, QString::fromStdString(fixture.file("shop.csv").string()));
    // This discards the Ok record left by the earlier import, so cleanup starts from an empty
    // queue anyway.
    MessageBox::takeAnswered();
  }

  void importKeepsEachItemOnceAndSaysHowManyItSkipped() {
    PageFixture fixture;
    const std::filesystem::path listFile = fixture.file("repeats.txt");
    // Titles are taken as written: no reference in them is decoded.
    guitest::writeGbkFile(listFile,
                          "H&amp;M||77||9.90||http://item/77\r\n"
                          "again||77||9.90||http://item/77\r\n"
                          "碗||78||1.00||http://item/78\r\n"
                          "and again||77||1.00||http://item/77\r\n");
    FileDialog::setNextFileName(QString::fromStdString(listFile.string()));
    MessageBox::setNextAnswer(QMessageBox::Ok);
    click(fixture.page.importButton());
    // Three of the four lines carry id 77 and the same link. The first of them is kept with its
    // title as written, "H&amp;M", and the two repeats are counted as skipped. That gives two rows
    // and "2 个" in both the log and the message box.
    QTRY_COMPARE_WITH_TIMEOUT(fixture.page.listModel()->rowCount(), 2, guitest::kBackgroundWorkMs);
    QCOMPARE(fixture.page.countLabel()->text(), QStringLiteral("2"));
    QCOMPARE(fixture.column(0, 0), QStringLiteral("H&amp;M"));
    QCOMPARE(fixture.column(1, 3), QStringLiteral("78"));
    QTRY_VERIFY_WITH_TIMEOUT(fixture.logText().contains(QStringLiteral("跳过重复宝贝：2 个")),
                             guitest::kBackgroundWorkMs);
    QCOMPARE(MessageBox::takeAnswered().at(0).text,
             QStringLiteral("已经成功导入宝贝列表！\n跳过重复宝贝：2 个"));

    QVERIFY(fixture.logText().contains(
        QStringLiteral("本次添加：2 个宝贝，跳过重复：2 个，列表共：2 个")));

    // A file without repeats that replaces the list logs only what it added.
    guitest::writeGbkFile(listFile, "碗||78||1.00||http://item/78\r\n");
    FileDialog::setNextFileName(QString::fromStdString(listFile.string()));
    // Answers are consumed in the order they were queued. The No answers the question the import
    // asks when the list already has rows, which here leads to the list being replaced by the
    // file's single row. The Ok then closes the success message.
    MessageBox::setNextAnswer(QMessageBox::No);
    MessageBox::setNextAnswer(QMessageBox::Ok);
    // The line count is taken before the click and compared after a flush. This checks that a
    // replacing import with no repeats adds exactly one log line, the summary.
    const int linesBefore = fixture.page.logBox()->blockCount();
    click(fixture.page.importButton());
    QTRY_COMPARE_WITH_TIMEOUT(fixture.page.listModel()->rowCount(), 1, guitest::kBackgroundWorkMs);
    fixture.page.logBox()->flush();
    QCOMPARE(fixture.page.logBox()->blockCount(), linesBefore + 1);
    QVERIFY(fixture.logText().endsWith(
        QStringLiteral("本次添加：1 个宝贝，跳过重复：0 个，列表共：1 个")));
    MessageBox::takeAnswered();
    FileDialog::takeAsked();
  }

  void deleteRemovesExactlyTheSelectedRowsEvenWhenTitlesRepeat() {
    PageFixture fixture;
    // Three rows share the same title. Selecting rows 2 and 4 (ids 3 and 5) checks that delete
    // removes by row and not by title, leaving ids 1, 2 and 4.
    fixture.page.listModel()->replaceRows(
        {row("杯子", "1"), row("碗", "2"), row("杯子", "3"), row("盘", "4"), row("杯子", "5")});
    QItemSelectionModel* selection = fixture.page.listView()->selectionModel();
    selection->select(fixture.page.listModel()->index(2, 0),
                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    selection->select(fixture.page.listModel()->index(4, 0),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);

    MessageBox::setNextAnswer(QMessageBox::Yes);
    click(fixture.page.deleteButton());
    QCOMPARE(fixture.page.listModel()->rowCount(), 3);
    QCOMPARE(fixture.column(0, 3), QStringLiteral("1"));
    QCOMPARE(fixture.column(1, 3), QStringLiteral("2"));
    QCOMPARE(fixture.column(2, 3), QStringLiteral("4"));
    QCOMPARE(fixture.page.countLabel()->text(), QStringLiteral("3"));

    MessageBox::setNextAnswer(QMessageBox::Yes);
    click(fixture.page.clearButton());
    QCOMPARE(fixture.page.listModel()->rowCount(), 0);
    QCOMPARE(fixture.page.countLabel()->text(), QStringLiteral("0"));
  }

  void listMenuOffersItsEntriesInOrder() {
    PageFixture fixture;
    QStringList entries;
    // Separators are recorded as "-", so the expected list also fixes where the two separators sit
    // among the entries.
    for (QAction* action : fixture.page.listView()->listMenu()->actions()) {
      entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    QCOMPARE(entries, QStringList({"导出宝贝列表", "用IE打开宝贝链接", "用EXCEL打开宝贝列表", "-",
                                   "复制宝贝地址", "复制宝贝名称", "删除选中宝贝", "-"}));
  }

  void menuCopiesAndOpensTheCurrentRow() {
    PageFixture fixture;
    UrlRecorder recorder;
    // All three schemes are routed to the recorder, so both web links and the workbook's file URL
    // end up in opened instead of reaching the desktop.
    for (const char* scheme : {"http", "https", "file"}) {
      QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "open");
    }
    fixture.page.listModel()->replaceRows(
        {row("红色杯子", "77", "9.90", "http://item.example/item.htm?id=77"),
         row("本地文件", "78", "1.00", "/usr/bin/xterm")});
    ItemListView* view = fixture.page.listView();
    fixture.selectOnly(0);

    view->copyCurrentTitle();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("红色杯子"));
    view->copyCurrentLink();
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("http://item.example/item.htm?id=77"));
    view->openCurrentLink();
    QCOMPARE(recorder.opened, QList<QUrl>({QUrl("http://item.example/item.htm?id=77")}));

    // A list file may hold a program's path in the link column: never opened.
    fixture.selectOnly(1);
    view->openCurrentLink();
    QCOMPARE(recorder.opened.size(), 1);

    // Without a current row the copies put an empty text on the clipboard.
    view->selectionModel()->clearSelection();
    view->copyCurrentTitle();
    QVERIFY(QGuiApplication::clipboard()->text().isEmpty());

    // The spreadsheet open runs even without a selection. It writes temp.xlsx into the run folder
    // and hands its file URL to the desktop, which is the second address recorded.
    view->openInSpreadsheet();
    const std::filesystem::path workbook = fixture.file("temp.xlsx");
    QVERIFY(std::filesystem::exists(workbook));
    QCOMPARE(recorder.opened.size(), 2);
    QCOMPARE(recorder.opened.last(),
             QUrl::fromLocalFile(QString::fromStdString(workbook.string())));
    // The recorder is a local object and is destroyed when this test ends. Unsetting the handlers
    // keeps later opens from being routed to it.
    for (const char* scheme : {"http", "https", "file"}) {
      QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
  }

  void onlyWebAddressesCountAsLinks_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("web");
    // The cases fix the rule: an http or https scheme in any case, blanks around the address
    // allowed, and a host required. Local files, paths, other schemes, scripts and the empty
    // string do not count as links.
    QTest::newRow("http") << "http://item.taobao.com/item.htm?id=1" << true;
    QTest::newRow("https, upper case scheme") << "HTTPS://item.taobao.com/item.htm" << true;
    QTest::newRow("blanks around") << "  http://item.taobao.com/item.htm?id=1 " << true;
    QTest::newRow("local file address") << "file:///etc/passwd" << false;
    QTest::newRow("local path") << "/usr/bin/xterm" << false;
    QTest::newRow("program name") << "calc.exe" << false;
    QTest::newRow("script") << "javascript:alert(1)" << false;
    QTest::newRow("other scheme") << "smb://server/share" << false;
    QTest::newRow("no host") << "http:///item.htm" << false;
    QTest::newRow("empty") << "" << false;
  }

  void onlyWebAddressesCountAsLinks() {
    QFETCH(QString, link);
    QFETCH(bool, web);
    QCOMPARE(ItemListView::isWebAddress(link), web);
  }

  void pathChooserAppliesTheCsvRule_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("baseName");
    QTest::addColumn<bool>("refused");
    // Three cases. A name without a dot gets .csv added. The base name stops at the file name's
    // first dot, so "a.b.csv" gives "a". A dot that appears only in the folder's name is refused:
    // the box ends up empty and a message is shown.
    QTest::newRow("no dot gets .csv") << "/srv/out/pack"
                                      << "/srv/out/pack.csv"
                                      << "pack" << false;
    QTest::newRow("name cut at its first dot") << "/srv/out/a.b.csv"
                                               << "/srv/out/a.b.csv"
                                               << "a" << false;
    QTest::newRow("dot only in the folder") << "/srv/my.dir/pack"
                                            << ""
                                            << "" << true;
  }

  void pathChooserAppliesTheCsvRule() {
    QFETCH(QString, chosen);
    QFETCH(QString, shown);
    QFETCH(QString, baseName);
    QFETCH(bool, refused);
    PageFixture fixture;
    fixture.page.setPackagePath("/srv/before.csv");
    FileDialog::setNextFileName(chosen);
    // An Ok is queued only in the refused case, because only that case shows a message box. The
    // count check below relies on this.
    if (refused) MessageBox::setNextAnswer(QMessageBox::Ok);
    click(fixture.page.changePathButton());

    // The box shows the path with the system's own separators.
    QCOMPARE(fixture.page.packagePathBox()->text(), QDir::toNativeSeparators(shown));
    QCOMPARE(fromGbk(fixture.page.packagePath().baseName), baseName);
    const std::vector<FileDialog::Asked> asked = FileDialog::takeAsked();
    QCOMPARE(asked.at(0).filter, QStringLiteral("逗号分隔符文件(*.csv)"));
    QCOMPARE(asked.at(0).defaultSuffix, QStringLiteral("csv"));
    const std::vector<MessageBox::Shown> messages = MessageBox::takeAnswered();
    QCOMPARE(messages.size(), size_t(refused ? 1 : 0));
    if (refused) {
      QCOMPARE(messages[0].title, QStringLiteral("提示"));
      QCOMPARE(messages[0].text, QStringLiteral("请检查文件名是否正确！"));
    }
  }

  void cancellingThePathChooserKeepsThePath() {
    PageFixture fixture;
    fixture.page.setPackagePath("/srv/before.csv");
    FileDialog::setNextFileName(QString());
    click(fixture.page.changePathButton());
    QCOMPARE(fixture.page.packagePathBox()->text(), QStringLiteral("/srv/before.csv"));
  }

  void startingWithoutASavePathAsksForOne() {
    PageFixture fixture;
    fixture.page.listModel()->replaceRows(fixture.storeRows(2));
    // Clearing the box leaves no save path. The start is refused with one message, and the buttons
    // stay as they were before a run.
    fixture.page.packagePathBox()->clear();
    MessageBox::setNextAnswer(QMessageBox::Ok);
    click(fixture.page.startButton());

    const std::vector<MessageBox::Shown> messages = MessageBox::takeAnswered();
    QCOMPARE(messages.size(), size_t{1});
    QCOMPARE(messages[0].title, QStringLiteral("提示"));
    QCOMPARE(messages[0].text, QStringLiteral("请检查保存的文件名是否正确！"));
    QVERIFY(fixture.page.startButton()->isEnabled());
    QVERIFY(!fixture.page.pauseButton()->isEnabled());
    QVERIFY(!fixture.page.stopButton()->isEnabled());
  }

  void runEndsInTheCompletionWindowWithItsCountsAndPackage() {
    PageFixture fixture;
    // The run covers eight store rows. The total, succeeded and failed labels are all derived from
    // these eight, and the progress bar's maximum must equal the row count.
    fixture.page.listModel()->replaceRows(fixture.storeRows(8));
    const std::filesystem::path package = fixture.file("pack.csv");
    fixture.page.setPackagePath(package.string());
    QCOMPARE(fixture.page.startButton()->text(), QStringLiteral("生成数据包"));

    click(fixture.page.startButton());
    QVERIFY(!fixture.page.startButton()->isEnabled());
    QVERIFY(fixture.page.pauseButton()->isEnabled());
    QVERIFY(fixture.page.stopButton()->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(fixture.page.completionWindow() != nullptr,
                             guitest::kBackgroundWorkMs);

    CompletionWindow* completion = fixture.page.completionWindow();
    QCOMPARE(completion->windowTitle(), QStringLiteral("复制完成！"));
    QCOMPARE(completion->totalLabel()->text(), QStringLiteral("下载总数： 8"));
    QCOMPARE(completion->succeededLabel()->text(), QStringLiteral("成功下载： 8"));
    QCOMPARE(completion->failedLabel()->text(), QStringLiteral("下载失败： 0"));
    // The store's fourth item has an empty main picture, its sixth an error page.
    // An empty picture and an error page are both failed pictures.
    QCOMPARE(completion->picturesFailedLabel()->text(), QStringLiteral("图片失败： 2"));
    QCOMPARE(completion->descriptionPicturesFailedLabel()->text(),
             QStringLiteral("描述图片失败： 0"));
    QCOMPARE(completion->headingLabel()->text(), QStringLiteral("复制已经完成："));
    QVERIFY(completion->retryButton() == nullptr);
    QVERIFY(completion->logLabel() != nullptr);
    QCOMPARE(completion->logLabel()->text(), QStringLiteral("采集日志：") +
                                                 QString::fromStdString(package.string()) +
                                                 QStringLiteral(".log"));
    // A finished run leaves three things beside each other: the package, a log named after it with
    // ".log" appended, and a folder named after its base name.
    QVERIFY(std::filesystem::exists(package));
    QVERIFY(std::filesystem::exists(fixture.file("pack.csv.log")));
    QVERIFY(std::filesystem::is_directory(fixture.file("pack")));
    QVERIFY(fixture.page.startButton()->isEnabled());
    QVERIFY(!fixture.page.pauseButton()->isEnabled());
    QVERIFY(!fixture.page.stopButton()->isEnabled());
    QCOMPARE(fixture.page.runProgress()->maximum(), 8);
    QCOMPARE(fixture.page.runProgress()->value(), 8);
    QVERIFY(fixture.logText().contains(
        QStringLiteral("下载完成！成功： 8 失败：0 图片失败：2 正在写文件...")));
  }

  void theLogBoxKeepsItsLastLinesAndSaysOnceThatOlderOnesWent() {
    LogBox box;
    // post queues a line and flush applies it. Each batch ends with a flush, so the block counts
    // checked afterward are exact.
    const auto post = [&box](int first, int count) {
      for (int line = first; line < first + count; ++line) {
        box.post("line " + std::to_string(line) + "\r\n");
      }
      box.flush();
    };
    const auto linesSaying = [&box](const QString& text) {
      return static_cast<int>(box.toPlainText().split(QLatin1Char('\n')).filter(text).size());
    };
    const QString notice = QStringLiteral("日志框只保留最近 5000 行");

    post(1, LogBox::kShownLines);
    QCOMPARE(box.document()->blockCount(), LogBox::kShownLines);
    QCOMPARE(linesSaying(notice), 0);
    QCOMPARE(box.document()->firstBlock().text(), QStringLiteral("line 1"));

    post(LogBox::kShownLines + 1, 300);
    QCOMPARE(box.document()->blockCount(), LogBox::kShownLines);
    QCOMPARE(linesSaying(notice), 1);
    QVERIFY(box.document()->lastBlock().text().contains(notice));
    QCOMPARE(box.document()->firstBlock().text(), QStringLiteral("line 302"));

    post(LogBox::kShownLines + 301, 2 * LogBox::kShownLines);
    QCOMPARE(box.document()->blockCount(), LogBox::kShownLines);
    QCOMPARE(linesSaying(notice), 0);
    QCOMPARE(box.document()->lastBlock().text(),
             QStringLiteral("line %1").arg(3 * LogBox::kShownLines + 300));
  }

  // The question names the package that will be replaced: a name that Windows
  // keeps for a device is written with a "_" after it, and it is that
  // package whose old pictures go once the new one is written.
  void replacingAPackageAsksAboutTheFileThatIsWritten_data() {
    QTest::addColumn<QString>("typed");
    // Each case pairs the typed name with the file name that is actually written. A plain name is
    // written as typed, while CON gets a "_" added.
    QTest::addColumn<QString>("written");  // without ".csv"
    QTest::newRow("plain name") << QStringLiteral("pack.csv") << QStringLiteral("pack");
    QTest::newRow("device name") << QStringLiteral("CON.csv") << QStringLiteral("CON_");
  }

  void replacingAPackageAsksAboutTheFileThatIsWritten() {
    QFETCH(QString, typed);
    QFETCH(QString, written);
    PageFixture fixture;
    fixture.page.listModel()->replaceRows(fixture.storeRows(2));
    // An old package and an old picture are planted under the written name. The path that is set
    // is the typed one, so the question must name the written file to pass.
    const std::filesystem::path package = fixture.file((written + ".csv").toUtf8().constData());
    const std::filesystem::path oldPicture = fixture.file(written.toUtf8().constData()) / "1.tbi";
    std::filesystem::create_directories(oldPicture.parent_path());
    writeFileAtomically(package, "old package");
    writeFileAtomically(oldPicture, "old picture");
    fixture.page.setPackagePath(fixture.file(typed.toUtf8().constData()).string());

    // Answering No leaves everything in place. The start button stays enabled and the old picture
    // is still there.
    MessageBox::setNextAnswer(QMessageBox::No);
    click(fixture.page.startButton());
    std::vector<MessageBox::Shown> asked = MessageBox::takeAnswered();
    QCOMPARE(asked.size(), size_t{1});
    QVERIFY(asked[0].text.startsWith(QStringLiteral("数据包已经存在，要覆盖它吗？")));
    // The check looks for the separator, the written name and ".csv\n" in a row. This makes sure
    // the question names the file that will be replaced and not the one that was typed.
    QVERIFY(asked[0].text.contains(QDir::separator() + written + QStringLiteral(".csv\n")));
    QVERIFY(asked[0].text.contains(
        QStringLiteral("新的数据包写好之后，原有的图片中不再用到的才会被删除")));
    QVERIFY(fixture.page.startButton()->isEnabled());
    QVERIFY(std::filesystem::exists(oldPicture));

    MessageBox::setNextAnswer(QMessageBox::Yes);
    click(fixture.page.startButton());
    QCOMPARE(MessageBox::takeAnswered().size(), size_t{1});
    QTRY_VERIFY_WITH_TIMEOUT(fixture.page.completionWindow() != nullptr,
                             guitest::kBackgroundWorkMs);
    // 1.tbi is not part of the new package, so once the package is written it is deleted. The size
    // check confirms that the file now holds more than the planted text.
    QVERIFY(!std::filesystem::exists(oldPicture));
    QVERIFY(std::filesystem::file_size(package) > std::string_view("old package").size());
  }

  void completionAfterAFailedWriteSaysThatNoPackageWasWritten() {
    // The window is built straight from a RunCompletion, with no run behind it. A writeError makes
    // the title and heading report the missing package, and rowsKeptAt says where the collected
    // rows went.
    RunCompletion completion;
    completion.total = 3;
    completion.succeeded = 3;
    completion.packagePath = gbk("/data/店铺.csv");
    completion.writeError = gbk("磁盘空间不足");
    completion.rowsKeptAt = gbk("/tmp/ShopMover-店铺.csv");
    CompletionWindow window(completion);
    QCOMPARE(window.windowTitle(), QStringLiteral("数据包没有写入！"));
    QCOMPARE(window.headingLabel()->text(),
             QStringLiteral("没有写入数据包：/data/店铺.csv（磁盘空间不足）\n"
                            "已采集的宝贝保存在：/tmp/ShopMover-店铺.csv"));
    QCOMPARE(window.succeededLabel()->text(), QStringLiteral("成功下载： 3"));
    // No label anywhere in the window may carry the normal "completed" heading, since the package
    // was not written.
    for (QLabel* label : window.findChildren<QLabel*>()) {
      QVERIFY(!label->text().contains(QStringLiteral("复制已经完成")));
    }

    // Once rowsKeptAt is cleared there is nowhere the rows were kept, and the heading ends with
    // the sentence saying they could not be saved.
    completion.rowsKeptAt.clear();
    CompletionWindow lost(completion);
    QVERIFY(lost.headingLabel()->text().endsWith(QStringLiteral("已采集的宝贝没能保存。")));
  }

  // A run whose second row the gateway does not know: it ends with that item
  // failed and its completion window open.
  void runWithAFailedItem(PageFixture& fixture) {
    std::vector<ItemListRow> rows = fixture.storeRows(2);
    // The made-up row with id 1 is inserted at position 1. It becomes the second of three rows,
    // and it is the one the run reports as failed.
    const ItemListRow gone = row("已下架的宝贝", "1", "9.90", "http://item.test/item.htm?id=1");
    rows.insert(rows.begin() + 1, gone);
    fixture.page.listModel()->replaceRows(rows);
    fixture.page.setPackagePath(fixture.file("pack.csv").string());
    click(fixture.page.startButton());
    QTRY_VERIFY_WITH_TIMEOUT(fixture.page.completionWindow() != nullptr,
                             guitest::kBackgroundWorkMs);
  }

  void retryCollectsTheFailedItemsIntoTheSamePackage_data() {
    // marked means the journal still ends with the mark that the package was written. Without that
    // mark, the retry reads the journal as an unfinished run rather than as a retry of failures.
    QTest::addColumn<bool>("marked");  // the journal says the package was written from it
    QTest::addColumn<QString>("takenUp");
    QTest::newRow("package written")
        << true << QStringLiteral("重新采集失败的宝贝：从采集记录取回 2 个宝贝，重新采集 1 个");
    // As a run whose package could not be written leaves it.
    QTest::newRow("journal unmarked")
        << false << QStringLiteral("接着上次的采集：从采集记录取回 2 个宝贝，还剩 1 个待采集");
  }

  void retryCollectsTheFailedItemsIntoTheSamePackage() {
    QFETCH(bool, marked);
    QFETCH(QString, takenUp);
    PageFixture fixture;
    runWithAFailedItem(fixture);
    CompletionWindow* completion = fixture.page.completionWindow();
    QVERIFY(completion != nullptr);
    // A successful write ends the journal with journalPackageWritten(). Cutting exactly that many
    // bytes off the end reproduces a journal whose package was never written.
    if (!marked) {
      const std::filesystem::path journal = fixture.file("pack.csv.journal");
      std::string bytes;
      QVERIFY(readWholeFile(journal, bytes));
      QVERIFY(bytes.ends_with(journalPackageWritten()));
      bytes.resize(bytes.size() - journalPackageWritten().size());
      QVERIFY(writeFileAtomically(journal, bytes));
    }
    QCOMPARE(completion->windowTitle(), QStringLiteral("复制完成，1 个宝贝失败"));
    QCOMPARE(completion->headingLabel()->text(), QStringLiteral("复制完成，1 个宝贝失败"));
    QCOMPARE(completion->failedLabel()->text(), QStringLiteral("下载失败： 1"));
    QVERIFY(completion->retryButton() != nullptr);
    QCOMPARE(completion->retryButton()->text(), QStringLiteral("重新采集失败的宝贝"));
    QVERIFY(
        fixture.logText().contains(QStringLiteral("个宝贝 采集失败！ID：1 标题：已下架的宝贝")));
    const std::filesystem::path package = fixture.file("pack.csv");
    std::string firstPackage;
    QVERIFY(readWholeFile(package, firstPackage));

    click(completion->retryButton());
    // No question, the list as it was, the same package: only the failed item is asked again.
    QVERIFY(MessageBox::takeAnswered().empty());
    // A retry that has a journal keeps all three rows and the same package path, and asks no
    // question.
    QCOMPARE(fixture.page.listModel()->rowCount(), 3);
    QCOMPARE(fixture.page.packagePathBox()->text(), QString::fromStdString(package.string()));
    // The retry has to produce a new window. Comparing against the old pointer tells it apart from
    // the completion window of the first run.
    QTRY_VERIFY_WITH_TIMEOUT(
        fixture.page.completionWindow() != nullptr && fixture.page.completionWindow() != completion,
        guitest::kBackgroundWorkMs);
    QVERIFY(fixture.logText().contains(takenUp));
    QCOMPARE(fixture.page.completionWindow()->failedLabel()->text(),
             QStringLiteral("下载失败： 1"));
    std::string retriedPackage;
    QVERIFY(readWholeFile(package, retriedPackage));
    // The gateway still does not know the failed item, so it fails again. The package must come
    // out byte for byte the same as after the first run.
    QCOMPARE(retriedPackage, firstPackage);
    // Item 2/3 was started twice and item 1/3 only once. This shows that the retry asked the
    // gateway for the failed row alone.
    QCOMPARE(fixture.logText().count(QStringLiteral("开始下载 第：2/3 个宝贝")), 2);
    QCOMPARE(fixture.logText().count(QStringLiteral("开始下载 第：1/3 个宝贝")), 1);
  }

  void retryWithoutAJournalCollectsIntoANewPackageBesideTheOld() {
    PageFixture fixture;
    runWithAFailedItem(fixture);
    QVERIFY(fixture.page.completionWindow() != nullptr);
    // Once the journal is removed, the retry falls back to a new package. The list is cut down to
    // the failed row, and the path gets a "-重试" number.
    std::filesystem::remove(fixture.file("pack.csv.journal"));
    // The first retry's name is taken by a folder already.
    std::filesystem::create_directories(guitest::pathOf(fixture.home) / pathFromUtf8("pack-重试1"));
    const QString packagePath = fixture.page.packagePathBox()->text();

    click(fixture.page.completionWindow()->retryButton());
    QVERIFY(MessageBox::takeAnswered().empty());
    QCOMPARE(fixture.page.listModel()->rowCount(), 1);
    QCOMPARE(fixture.column(0, 0), QStringLiteral("已下架的宝贝"));
    QCOMPARE(fixture.column(0, 3), QStringLiteral("1"));
    // Since "pack-重试1" already exists as a folder, number 2 is picked. chopped(4) removes ".csv",
    // so ".../pack.csv" becomes ".../pack-重试2.csv".
    const QString retryPath = packagePath.chopped(4) + QStringLiteral("-重试2.csv");
    QCOMPARE(fixture.page.packagePathBox()->text(), retryPath);
    // The old completion window closes, and this retry does not start a run on its own. The log
    // line then reports the new path, and Start stays enabled.
    QTRY_VERIFY(fixture.page.completionWindow() == nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(
        fixture.logText().contains(QStringLiteral("已载入采集失败的 1 个宝贝，保存路径改为：") +
                                   retryPath),
        guitest::kBackgroundWorkMs);
    QVERIFY(fixture.page.startButton()->isEnabled());
  }

  void pauseAndContinueSwapTheCaption() {
    PageFixture fixture(slowStore());
    startRunOfTwentyItems(fixture);

    // The first 400 ms wait lets the workers finish the step they are in. After a flush the count
    // is taken, and after a second 400 ms it must not have grown.
    click(fixture.page.pauseButton());
    QCOMPARE(fixture.page.pauseButton()->text(), QStringLiteral("继续"));
    // Paused workers finish the step they are in, then write nothing more.
    QTest::qWait(400);
    fixture.page.logBox()->flush();
    const int linesWhilePaused = fixture.page.logBox()->blockCount();
    QTest::qWait(400);
    fixture.page.logBox()->flush();
    QCOMPARE(fixture.page.logBox()->blockCount(), linesWhilePaused);

    // Continuing must bring new lines within the timeout. The final stop keeps the run from
    // outliving the fixture.
    click(fixture.page.pauseButton());
    QCOMPARE(fixture.page.pauseButton()->text(), QStringLiteral("暂停"));
    QTRY_VERIFY_WITH_TIMEOUT(fixture.page.logBox()->blockCount() > linesWhilePaused,
                             guitest::kBackgroundWorkMs);
    click(fixture.page.stopButton());
  }

  void stopEndsTheRunAtOnceWithoutPackageOrCompletion() {
    PageFixture fixture(slowStore());
    const std::filesystem::path package = startRunOfTwentyItems(fixture);
    // The stop comes only after at least one item is done, so the message has a count to report.
    QTRY_VERIFY_WITH_TIMEOUT(fixture.page.runProgress()->value() >= 1, guitest::kBackgroundWorkMs);

    // Stop takes effect at once: the buttons switch back before any waiting. The 600 ms wait that
    // follows must add no lines, and the run ends with no completion window and no package.
    click(fixture.page.stopButton());
    QVERIFY(fixture.page.startButton()->isEnabled());
    QVERIFY(!fixture.page.pauseButton()->isEnabled());
    QVERIFY(!fixture.page.stopButton()->isEnabled());
    fixture.page.logBox()->flush();
    const int linesAtStop = fixture.page.logBox()->blockCount();
    QTest::qWait(600);
    fixture.page.logBox()->flush();
    QCOMPARE(fixture.page.logBox()->blockCount(), linesAtStop);
    QVERIFY(fixture.page.completionWindow() == nullptr);
    QVERIFY(!std::filesystem::exists(package));
    // The last non-empty log line is the stop message, which gives the done/20 count. The filter
    // shows that the message was logged exactly once.
    const QStringList lines = fixture.logText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(lines.last().contains(QStringLiteral("  采集已停止：完成了 ")));
    QVERIFY(lines.last().endsWith(QStringLiteral("/20 个宝贝，数据包没有写入")));
    QCOMPARE(lines.filter(QStringLiteral("  采集已停止：")).size(), 1);
  }

  void stoppedRunTakenUpWithContinueWritesTheWholePackage() {
    PageFixture fixture(slowStore());
    const std::filesystem::path package = startRunOfTwentyItems(fixture);
    // The run is stopped after at least three items, so the journal holds done items for the next
    // start to offer.
    QTRY_VERIFY_WITH_TIMEOUT(fixture.page.runProgress()->value() >= 3, guitest::kBackgroundWorkMs);
    click(fixture.page.stopButton());
    QVERIFY(!std::filesystem::exists(package));

    // The queued Yes is the first of the three buttons checked below, which is the continue
    // choice.
    MessageBox::setNextAnswer(QMessageBox::Yes);  // 继续
    click(fixture.page.startButton());
    const std::vector<MessageBox::Shown> asked = MessageBox::takeAnswered();
    QCOMPARE(asked.size(), size_t{1});
    QCOMPARE(asked[0].title, QStringLiteral("提示"));
    QVERIFY2(asked[0].text.startsWith(QStringLiteral("上次的采集没有完成：已完成 ")),
             qPrintable(asked[0].text));
    QVERIFY(asked[0].text.contains(QStringLiteral("/20 个宝贝。\n要接着上次的采集继续吗？")));
    QCOMPARE(asked[0].buttons, (QStringList{QStringLiteral("继续"), QStringLiteral("重新开始"),
                                            QStringLiteral("取消")}));
    QTRY_VERIFY_WITH_TIMEOUT(fixture.page.completionWindow() != nullptr,
                             guitest::kBackgroundWorkMs);

    CompletionWindow* completion = fixture.page.completionWindow();
    QCOMPARE(completion->totalLabel()->text(), QStringLiteral("下载总数： 20"));
    QCOMPARE(completion->succeededLabel()->text(), QStringLiteral("成功下载： 20"));
    QCOMPARE(completion->failedLabel()->text(), QStringLiteral("下载失败： 0"));
    QVERIFY(fixture.logText().contains(QStringLiteral("接着上次的采集：从采集记录取回 ")));
    // After the three header records the package holds one record per item. Index 36 is the
    // item-id column of layout 5, and 20 distinct ids show that items taken from the journal and
    // newly collected ones were not doubled.
    const auto records = readCsvStrictly(package);
    QVERIFY(records.has_value());
    std::set<std::string> ids;
    for (size_t row = 3; row < records->size(); ++row) ids.insert(records->at(row).at(36));
    QCOMPARE(records->size(), size_t{3 + 20});
    QCOMPARE(ids.size(), size_t{20});
    // The journal is removed once the whole package is written.
    QVERIFY(!std::filesystem::exists(
        packageLocation(package.string(), PackageFormat::assistant5).journal.path));
  }

  void journalOfAnotherListOffersOnlyToStartOver() {
    PageFixture fixture;
    fixture.page.listModel()->replaceRows(fixture.storeRows(2));
    const std::filesystem::path package = fixture.file("pack.csv");
    fixture.page.setPackagePath(package.string());
    // The planted journal belongs to a one-item list with id "1", while the page lists two rows.
    // Because the lists differ, only starting over or cancelling is offered.
    QVERIFY(writeFileAtomically(
        packageLocation(package.string(), PackageFormat::assistant5).journal.path,
        journalStart({}, std::vector<ListedItem>{{"", "1"}})));

    MessageBox::setNextAnswer(QMessageBox::Cancel);  // 取消
    click(fixture.page.startButton());
    std::vector<MessageBox::Shown> asked = MessageBox::takeAnswered();
    QCOMPARE(asked.size(), size_t{1});
    QCOMPARE(asked[0].text,
             QStringLiteral("上次的采集没有完成，但无法接着继续：宝贝列表与上次采集时不同（上次 1 "
                            "个宝贝，现在 2 个）\n要重新开始吗？"));
    QCOMPARE(asked[0].buttons, (QStringList{QStringLiteral("重新开始"), QStringLiteral("取消")}));
    QVERIFY(fixture.page.startButton()->isEnabled());

    // The queued No is the first of the two buttons, which starts over. The run then collects both
    // rows fresh and logs no continuation.
    MessageBox::setNextAnswer(QMessageBox::No);  // 重新开始
    click(fixture.page.startButton());
    QCOMPARE(MessageBox::takeAnswered().size(), size_t{1});
    QTRY_VERIFY_WITH_TIMEOUT(fixture.page.completionWindow() != nullptr,
                             guitest::kBackgroundWorkMs);
    QCOMPARE(fixture.page.completionWindow()->succeededLabel()->text(),
             QStringLiteral("成功下载： 2"));
    QVERIFY(!fixture.logText().contains(QStringLiteral("接着上次的采集")));
  }

  void nextStartOffersTheUnfinishedRunOfTheLastPackage() {
    PageFixture fixture(slowStore());
    const std::filesystem::path package = startRunOfTwentyItems(fixture);
    QTRY_VERIFY_WITH_TIMEOUT(fixture.page.runProgress()->value() >= 3, guitest::kBackgroundWorkMs);
    click(fixture.page.stopButton());
    // keepListNow saves the list and the last package path to the home folder, so a second page
    // set up on the same home can find the unfinished run.
    fixture.page.keepListNow();
    QCOMPARE(loadLastPackagePath(guitest::pathOf(fixture.home)), package.string());

    // The next start: the same run directory, the path it kept.
    CollectPage next;
    next.setUp({servicesOf(fixture.sim), loadPresetKeys(fixture.sim.baseUrl()),
                guitest::pathOf(fixture.home), [] { return Settings{}; }});
    next.setPackagePath(loadLastPackagePath(guitest::pathOf(fixture.home)));
    // The second page, set up on the same home folder, shows the twenty rows of the stopped run
    // before anything else is asked.
    QCOMPARE(next.listModel()->rowCount(), 20);
    MessageBox::setNextAnswer(QMessageBox::Yes);  // 继续
    next.offerUnfinishedRun();
    const std::vector<MessageBox::Shown> asked = MessageBox::takeAnswered();
    QCOMPARE(asked.size(), size_t{1});
    QVERIFY(asked[0].text.contains(QStringLiteral("/20 个宝贝。\n要接着上次的采集继续吗？")));
    QTRY_VERIFY_WITH_TIMEOUT(next.completionWindow() != nullptr, guitest::kBackgroundWorkMs);
    QCOMPARE(next.completionWindow()->succeededLabel()->text(), QStringLiteral("成功下载： 20"));
    QVERIFY(
        next.logBox()->toPlainText().contains(QStringLiteral("接着上次的采集：从采集记录取回 ")));
  }

  void startWithoutAnUnfinishedRunAsksNothing() {
    PageFixture fixture;
    fixture.page.listModel()->replaceRows(fixture.storeRows(2));
    fixture.page.setPackagePath(fixture.file("pack.csv").string());
    // With no journal there is nothing to offer. A journal that cannot be continued is not offered
    // either; it waits until the user starts a run.
    fixture.page.offerUnfinishedRun();
    QVERIFY(MessageBox::takeAnswered().empty());
    // A journal that cannot go on waits for 生成数据包.
    QVERIFY(writeFileAtomically(
        packageLocation(fixture.file("pack.csv").string(), PackageFormat::assistant5).journal.path,
        journalStart({}, std::vector<ListedItem>{{"", "1"}})));
    fixture.page.offerUnfinishedRun();
    QVERIFY(MessageBox::takeAnswered().empty());
    QVERIFY(fixture.page.startButton()->isEnabled());
  }

  void logFollowsItsLastLineUntilTheUserScrollsUp() {
    LogBox box;
    box.resize(300, 120);
    QScrollBar* bar = box.verticalScrollBar();
    const auto postLines = [&box](int count) {
      for (int line = 0; line < count; ++line) box.post("line " + std::to_string(line) + "\r\n");
      box.flush();
    };
    // Hidden, as on another page or in the tray, and then shown.
    postLines(100);
    box.show();
    postLines(100);
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());

    // Once the user scrolls to the middle, new lines leave the view where it is. Scrolling back to
    // the bottom makes it follow new lines again.
    bar->setValue(bar->maximum() / 2);
    const int readingAt = bar->value();
    postLines(100);
    QCOMPARE(bar->value(), readingAt);

    bar->setValue(bar->maximum());
    postLines(100);
    QCOMPARE(bar->value(), bar->maximum());
  }

  void logKeepsEveryLineInEachThreadsOrder() {
    LogBox box;
    constexpr int kThreads = 5;
    // Within the lines the box keeps.
    constexpr int kLines = 900;
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
      threads.emplace_back([&box, thread] {
        for (int line = 0; line < kLines; ++line) {
          box.post("t" + std::to_string(thread) + " " + std::to_string(line) + "\r\n");
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    QTRY_COMPARE_WITH_TIMEOUT(box.blockCount(), kThreads * kLines, guitest::kBackgroundWorkMs);

    // Each line is "t<thread> <n>". next holds the number each thread is expected to show next, so
    // any reorder or loss within a thread fails the comparison.
    std::vector<int> next(kThreads, 0);
    const QStringList lines = box.toPlainText().split(QLatin1Char('\n'));
    for (const QString& line : lines) {
      const QStringList parts = line.split(QLatin1Char(' '));
      const int thread = parts[0].mid(1).toInt();
      QCOMPARE(parts[1].toInt(), next[thread]);
      ++next[thread];
    }
  }
};

// QTEST_MAIN builds the application and runs the test slots. The moc include is needed because the
// Q_OBJECT classes are declared in this .cpp.
QTEST_MAIN(CollectPageTest)
#include "collectPageTest.moc"
