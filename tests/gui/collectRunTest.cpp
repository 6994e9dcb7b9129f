// The collect page around a run: which buttons work while it goes, the
// empty list, the progress of a new run, the completion window, the question
// before a package is overwritten, adding with Enter, and the layout the
// configuration page chose.

#include <QAction>
#include <QApplication>
#include <QLayout>
#include <QRadioButton>
#include <QTest>
#include <filesystem>
#include <set>

#include "app/ConfigPage.h"
#include "app/MainWindow.h"
#include "app/MessageBox.h"
#include "collectPageFixture.h"
#include "net/curlGlobal.h"
#include "platform/atomicFile.h"
#include "tests/support/strictCsv.h"

using namespace shopmover;
using guitest::click;
using guitest::PageFixture;

namespace {

namespace fs = std::filesystem;

sim::SimOptions slowSim() {
  sim::SimOptions options;
  options.latencyMs = 40;
  return options;
}

void touch(const fs::path& file) {
  fs::create_directories(file.parent_path());
  writeFileAtomically(file, "x");
}

QAction* menuEntry(const PageFixture& fixture, const QString& text) {
  for (QAction* action : fixture.page.listView()->listMenu()->actions()) {
    if (action->text() == text) return action;
  }
  return nullptr;
}

}  // namespace

class CollectRunTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { initNetworking(); }

  void cleanup() { MessageBox::takeAnswered(); }

  void listButtonsRestWhileARunGoes() {
    PageFixture fixture(slowSim());
    fixture.page.listModel()->replaceRows(fixture.storeRows(20));
    fixture.page.setPackagePath(fixture.file("pack.csv").string());
    CollectPage& page = fixture.page;
    QVERIFY(page.addButton()->isEnabled());
    click(page.startButton());

    for (QPushButton* button :
         {page.addButton(), page.deleteButton(), page.clearButton(), page.importButton()}) {
      QVERIFY2(!button->isEnabled(), qPrintable(button->text()));
    }
    QVERIFY(page.exportButton()->isEnabled());
    QVERIFY(!menuEntry(fixture, QStringLiteral("删除选中宝贝"))->isEnabled());
    // Neither the Delete key nor Enter in the address box gets round it.
    fixture.selectOnly(0);
    QTest::keyClick(page.listView(), Qt::Key_Delete);
    page.addressBox()->setText(QString::fromStdString(fixture.sim.storeAddress()));
    QTest::keyClick(page.addressBox(), Qt::Key_Return);
    QCOMPARE(page.listModel()->rowCount(), 20);

    click(page.stopButton());
    for (QPushButton* button :
         {page.addButton(), page.deleteButton(), page.clearButton(), page.importButton()}) {
      QVERIFY2(button->isEnabled(), qPrintable(button->text()));
    }
    QVERIFY(menuEntry(fixture, QStringLiteral("删除选中宝贝"))->isEnabled());
  }

  void startOnAnEmptyListSaysSo() {
    PageFixture fixture;
    MessageBox::setNextAnswer(QMessageBox::Ok);
    click(fixture.page.startButton());
    const std::vector<MessageBox::Shown> shown = MessageBox::takeAnswered();
    QCOMPARE(shown.size(), size_t{1});
    QCOMPARE(shown[0].title, QStringLiteral("提示"));
    QCOMPARE(shown[0].text, QStringLiteral("列表为空"));
    QVERIFY(fixture.page.startButton()->isEnabled());
  }

  void aRunStartsOnlyWhenItsGateLetsIt() {
    PageFixture fixture;
    fixture.page.listModel()->replaceRows(fixture.storeRows(2));
    fixture.page.setPackagePath(fixture.file("pack.csv").string());
    int asked = 0;
    fixture.page.setRunGate([&asked] { return ++asked > 1; });
    click(fixture.page.startButton());
    QCOMPARE(asked, 1);
    QVERIFY(fixture.page.startButton()->isEnabled());
    QVERIFY(!fixture.page.stopButton()->isEnabled());
    click(fixture.page.startButton());
    QVERIFY(!fixture.page.startButton()->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(fixture.page.completionWindow() != nullptr,
                             guitest::kBackgroundWorkMs);
  }

  void aNewRunStartsItsProgressAfresh_data() {
    QTest::addColumn<bool>("stopFirst");
    QTest::newRow("after a finished run") << false;
    QTest::newRow("after a stopped run") << true;
  }

  void aNewRunStartsItsProgressAfresh() {
    QFETCH(bool, stopFirst);
    PageFixture fixture(slowSim());
    CollectPage& page = fixture.page;
    page.listModel()->replaceRows(fixture.storeRows(stopFirst ? 12 : 3));
    page.setPackagePath(fixture.file("pack.csv").string());
    click(page.startButton());
    if (stopFirst) {
      QTRY_VERIFY_WITH_TIMEOUT(page.runProgress()->value() >= 1, guitest::kBackgroundWorkMs);
      click(page.stopButton());
    } else {
      QTRY_VERIFY_WITH_TIMEOUT(page.completionWindow() != nullptr, guitest::kBackgroundWorkMs);
      QCOMPARE(page.runProgress()->value(), 3);
    }

    page.listModel()->replaceRows(fixture.storeRows(5));
    fixture.page.setPackagePath(fixture.file("second.csv").string());
    click(page.startButton());
    QCOMPARE(page.runProgress()->maximum(), 5);
    QCOMPARE(page.runProgress()->value(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(page.runProgress()->value() == 5, guitest::kBackgroundWorkMs);
  }

  void completionWindowOpensCentredWithItsButtonsOneAtATime() {
    PageFixture fixture;
    CollectPage& page = fixture.page;
    page.move(120, 90);
    page.resize(900, 640);
    page.listModel()->replaceRows(fixture.storeRows(2));
    page.setPackagePath(fixture.file("pack.csv").string());
    click(page.startButton());
    QTRY_VERIFY_WITH_TIMEOUT(page.completionWindow() != nullptr, guitest::kBackgroundWorkMs);
    QPointer<CompletionWindow> first = page.completionWindow();
    QTRY_VERIFY(first->isVisible());
    QCOMPARE(first->okButton()->text(), QStringLiteral("确定"));
    QCOMPARE(first->openFolderButton()->text(), QStringLiteral("打开文件夹"));
    const QPoint centre = first->frameGeometry().center();
    const QPoint pageCentre = page.frameGeometry().center();
    QVERIFY2((centre - pageCentre).manhattanLength() <= 4,
             qPrintable(QStringLiteral("%1,%2 vs %3,%4")
                            .arg(centre.x())
                            .arg(centre.y())
                            .arg(pageCentre.x())
                            .arg(pageCentre.y())));

    // Another button goes before "确定".
    QPushButton* more = first->addButton(QStringLiteral("重新采集失败的宝贝"));
    QTRY_VERIFY(more->isVisible());
    first->layout()->activate();
    const QList<QPushButton*> buttons = first->findChildren<QPushButton*>();
    QVERIFY(buttons.contains(more));
    QVERIFY(more->x() < first->okButton()->x());
    QVERIFY(more->x() > first->openFolderButton()->x());

    // Without a program for folders, the window names the folder.
    MessageBox::setNextAnswer(QMessageBox::Ok);
    click(first->openFolderButton());
    const std::vector<MessageBox::Shown> shown = MessageBox::takeAnswered();
    QCOMPARE(shown.size(), size_t{1});
    QVERIFY(shown[0].text.contains(
        QDir::toNativeSeparators(QString::fromStdString(fixture.file("").parent_path().string()))));

    page.setPackagePath(fixture.file("again.csv").string());
    click(page.startButton());
    QTRY_VERIFY_WITH_TIMEOUT(page.completionWindow() != first, guitest::kBackgroundWorkMs);
    QTRY_VERIFY(first.isNull());
    QPointer<CompletionWindow> second = page.completionWindow();
    QVERIFY(second);
    click(second->okButton());
    QTRY_VERIFY(second.isNull());
  }

  void overwritingAPackageAsksAndRemovesOnlyItsOldPicturesOnceWritten() {
    PageFixture fixture;
    CollectPage& page = fixture.page;
    page.listModel()->replaceRows(fixture.storeRows(1));
    const fs::path package = fixture.file("pack.csv");
    page.setPackagePath(package.string());
    touch(package);
    const fs::path pictures = fixture.file("pack");
    const fs::path oldMain = pictures / "0123456789abcdef0123456789abcdef.tbi";
    const fs::path oldDescription = pictures / "红色杯子";
    touch(oldMain);
    touch(oldDescription / "0123456789abcdef.jpg");
    touch(oldDescription / "fedcba9876543210.gif");
    const fs::path sellersNote = pictures / "readme.txt";
    const fs::path sellersFolder = pictures / "mine";
    touch(sellersNote);
    touch(sellersFolder / "0123456789abcdef.jpg");
    touch(sellersFolder / "photo.jpg");

    MessageBox::setNextAnswer(QMessageBox::No);
    click(page.startButton());
    std::vector<MessageBox::Shown> shown = MessageBox::takeAnswered();
    QCOMPARE(shown.size(), size_t{1});
    QCOMPARE(shown[0].buttons, QStringList({"是", "否"}));
    QVERIFY(shown[0].text.contains(QString::fromStdString(package.string())));
    QVERIFY(page.startButton()->isEnabled());
    QVERIFY(fs::exists(oldMain));

    MessageBox::setNextAnswer(QMessageBox::Yes);
    click(page.startButton());
    QVERIFY(!page.startButton()->isEnabled());
    // Once the new package is written the old pictures go.
    QTRY_VERIFY_WITH_TIMEOUT(page.completionWindow() != nullptr, guitest::kBackgroundWorkMs);
    QVERIFY(!fs::exists(oldMain));
    QVERIFY(!fs::exists(oldDescription));
    QVERIFY(fs::exists(sellersNote));
    QVERIFY(fs::exists(sellersFolder / "photo.jpg"));
    QVERIFY(fs::exists(sellersFolder / "0123456789abcdef.jpg"));
  }

  void tabGoesRoundThePageAndBack() {
    PageFixture fixture;
    CollectPage& page = fixture.page;
    page.activateWindow();
    page.addressBox()->setFocus();
    QTRY_VERIFY(page.addressBox()->hasFocus());
    QList<QWidget*> visited;
    for (int step = 0; step < 40 && (visited.isEmpty() || visited.last() != page.addressBox());
         ++step) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      visited << QApplication::focusWidget();
    }
    // Reading order, skipping the pause and stop buttons that rest between
    // runs, and back to the start.
    const QList<QWidget*> expected = {
        page.addButton(),        page.listView(),     page.deleteButton(), page.clearButton(),
        page.importButton(),     page.exportButton(), page.startButton(),  page.packagePathBox(),
        page.changePathButton(), page.logBox(),       page.addressBox()};
    QCOMPARE(visited, expected);
  }

  void enterInTheAddressBoxAdds() {
    PageFixture fixture;
    const sim::SimItem& item = fixture.sim.catalogue().items.at(2);
    fixture.page.chooseSourceMode(SourceMode::singleItem);
    fixture.page.addressBox()->setText(
        QString::fromStdString(fixture.sim.itemPageAddress(item.id)));
    QTest::keyClick(fixture.page.addressBox(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(fixture.page.listModel()->rowCount(), 1, guitest::kBackgroundWorkMs);
    QCOMPARE(fixture.column(0, 3), QString::fromStdString(item.id));
  }

  // The window's pages wired as the program wires them: the run takes its
  // layout from what the configuration page saved.
  void windowsRunWritesTheLayoutChosenOnTheConfigurationPage() {
    sim::SimServer sim;
    QTemporaryDir home;
    MainWindow window(QString(), guitest::pathOf(home) / "options" / "options.ini", [] {});
    ConfigPage* options = window.configPage();
    options->loadFromFile();
    CollectPage* page = window.collectPage();
    page->setUp({servicesOf(sim), loadPresetKeys(sim.baseUrl()), guitest::pathOf(home),
                 [options] { return options->currentSettings(); }});
    window.show();

    options->findChild<QRadioButton*>(QStringLiteral("packageFormat67"))->setChecked(true);
    MessageBox::setNextAnswer(QMessageBox::Ok);
    click(options->findChild<QPushButton*>(QStringLiteral("saveSettings")));
    QCOMPARE(MessageBox::takeAnswered().size(), size_t{1});

    std::vector<ItemListRow> rows;
    for (size_t i = 0; i < 3; ++i) {
      const sim::SimItem& item = sim.catalogue().items.at(i);
      rows.push_back({item.title, item.price, sim.itemPageAddress(item.id), item.id});
    }
    page->listModel()->replaceRows(rows);
    const std::filesystem::path package = guitest::pathOf(home) / "pack.csv";
    page->setPackagePath(package.string());
    click(page->startButton());
    QTRY_VERIFY_WITH_TIMEOUT(page->completionWindow() != nullptr, guitest::kBackgroundWorkMs);

    const auto records = readUtf16TabStrictly(package);
    QVERIFY(records.has_value());
    QCOMPARE(records->size(), size_t{3 + 3});
    QCOMPARE(records->at(0), std::vector<std::string>{"version 1.00"});
    for (size_t row = 1; row < records->size(); ++row) {
      QCOMPARE(records->at(row).size(), size_t{67});
    }
    QCOMPARE(records->at(1).at(53), std::string("wireless_desc"));
    // The rows stand in the order the items finished.
    std::set<std::string> ids;
    for (size_t row = 3; row < records->size(); ++row) ids.insert(records->at(row).at(36));
    std::set<std::string> listed;
    for (const ItemListRow& row : rows) listed.insert(row.id);
    QCOMPARE(ids, listed);
  }
};

QTEST_MAIN(CollectRunTest)
#include "collectRunTest.moc"
