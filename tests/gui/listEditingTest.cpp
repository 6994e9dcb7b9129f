// The item list on the collect page: kept across starts, questions before
// rows go, the keys, imports of every kind of file, and the export to a text
// file or a workbook.

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/FileDialog.h"
#include "app/MessageBox.h"
#include "app/textBridge.h"
#include "collectPageFixture.h"
#include "net/curlGlobal.h"
#include "platform/atomicFile.h"
#include "platform/codePage.h"

using namespace shopmover;
using guitest::click;
using guitest::PageFixture;
using guitest::row;

namespace {

// The bytes are written exactly as given, with no GBK conversion (unlike `writeGbkFile`), so tests
// can supply UTF-8, binary data or a broken workbook. The path is returned so the call can be used
// inline.
std::filesystem::path writeBytes(const std::filesystem::path& file, const std::string& bytes) {
  writeFileAtomically(file, bytes);
  return file;
}

// The bytes of a literal that holds NULs, without the terminating one.
template <size_t N>
QByteArray literalBytes(const char (&text)[N]) {
  // `N` counts the terminating NUL. The size constructor keeps embedded NULs that a plain `const
  // char*` constructor would stop at. For example, "a\x00b" has `N` = 4 and gives 3 bytes.
  return QByteArray(text, N - 1);
}

// A path as messages show it: with the system's own separators.
QString name(const std::filesystem::path& file) {
  // `generic_u16string` always uses '/'. The conversion to native separators makes the text match
  // how the page names files in its messages, and it is also the name handed to the file dialog.
  return QDir::toNativeSeparators(QString::fromStdU16String(file.generic_u16string()));
}

// Imports `file` through the dialog, giving `answers` to the boxes on the
// way, and waits until the import has ended.
void importFile(PageFixture& fixture, const std::filesystem::path& file,
                std::initializer_list<QMessageBox::StandardButton> answers) {
  // The answers are queued in the order the boxes will appear: first the add-or-replace question
  // when the list is not empty, then the result box.
  FileDialog::setNextFileName(name(file));
  for (QMessageBox::StandardButton answer : answers) MessageBox::setNextAnswer(answer);
  click(fixture.page.importButton());
  // The import is read off the UI thread, so the test waits for `importing()` to turn false.
  // `processEvents` then delivers the events queued when the import ended, before any checks run.
  QTRY_VERIFY_WITH_TIMEOUT(!fixture.page.listView()->importing(), guitest::kBackgroundWorkMs);
  QApplication::processEvents();
}

QStringList idsOf(const PageFixture& fixture) {
  QStringList ids;
  // Column 3 holds the item id. For `row("a", "1")` it reads "1", so the result lists the ids in
  // view order.
  for (int r = 0; r < fixture.page.listModel()->rowCount(); ++r) ids << fixture.column(r, 3);
  return ids;
}

}  // namespace

class ListEditingTest : public QObject {
  Q_OBJECT

 private slots:
  // Networking is set up once, before any test builds a page.
  void initTestCase() { initNetworking(); }

  // Boxes and dialogs recorded by one test are discarded here, so they cannot appear in the next
  // test's `takeAnswered` or `takeAsked` checks.
  void cleanup() {
    MessageBox::takeAnswered();
    FileDialog::takeAsked();
  }

  void theListIsKeptAfterEveryChangeAndBackAtTheNextStart() {
    QTemporaryDir home;
    // The page keeps its list in this file as GBK lines of the form name||id||price||url, each
    // ending in CRLF.
    const std::filesystem::path kept = guitest::pathOf(home) / "options" / "itemList.txt";
    sim::SimServer sim;
    const CollectPageSetup setup{servicesOf(sim), loadPresetKeys(sim.baseUrl()),
                                 guitest::pathOf(home), [] { return Settings{}; }};
    {
      // The page lives only inside this block. Its destruction at the closing brace is what has to
      // write the last, still unwritten change.
      CollectPage page;
      page.setUp(setup);
      page.listModel()->replaceRows({row("红色杯子", "77", "9.90", "http://item/77"),
                                     row("碗", "78", "1.00", "http://item/78")});
      // The list keeper writes its file on another thread, so the test polls until the file shows
      // both rows.
      QTRY_COMPARE_WITH_TIMEOUT(
          guitest::readGbkFile(kept),
          std::string("红色杯子||77||9.90||http://item/77\r\n碗||78||1.00||http://item/78\r\n"),
          guitest::kBackgroundWorkMs);
      // Only one row is selected, so the delete goes through without a question and without a
      // queued answer.
      page.listView()->setCurrentIndex(page.listModel()->index(0, 0));
      page.listView()->deleteSelectedRows();
      // A change not yet written when the page goes is written then.
      page.listModel()->appendRows({row("盘", "79", "2", "http://item/79")});
    }
    // The file now holds the row that remained after the delete plus the row appended just before
    // the page went, and the appended price "2" is kept as typed.
    QCOMPARE(guitest::readGbkFile(kept),
             std::string("碗||78||1.00||http://item/78\r\n盘||79||2||http://item/79\r\n"));

    // A new page with the same setup reads the kept file, so both the rows and the count label
    // come back.
    CollectPage again;
    again.setUp(setup);
    QCOMPARE(again.listModel()->rowCount(), 2);
    QCOMPARE(again.countLabel()->text(), QStringLiteral("2"));
    QCOMPARE(again.listModel()->index(1, 0).data().toString(), QStringLiteral("盘"));
  }

  // Few runs of rows go run by run, many at once: either way exactly the
  // selected rows go, and the view stays on the first row it showed.
  void deletingScatteredRowsRemovesExactlyThemWhereverTheViewIs_data() {
    // With `every` = 500, rows 0, 500, 1000 and 1500 are selected: four separate runs. With
    // `every` = 3, 667 rows are selected, each a run of its own, leaving 1333.
    QTest::addColumn<int>("every");
    QTest::newRow("a few runs") << 500;
    QTest::newRow("hundreds of runs") << 3;
  }

  void deletingScatteredRowsRemovesExactlyThemWhereverTheViewIs() {
    QFETCH(int, every);
    constexpr int kRows = 2000;
    // 1201 is not a multiple of 3 or of 500, so this row survives in both cases. The final check
    // relies on that, because it expects the same id at the top after the delete.
    constexpr int kTopRow = 1201;
    PageFixture fixture;
    fixture.page.resize(800, 600);
    fixture.page.show();
    std::vector<ItemListRow> rows;
    for (int r = 0; r < kRows; ++r) {
      const std::string id = std::to_string(1000 + r);
      // Each row carries its number in both the first and the last field, so both the top index's
      // text and column 3 read as that number.
      rows.push_back({id, "", "", id});
    }
    ItemListModel& model = *fixture.page.listModel();
    ItemListView& view = *fixture.page.listView();
    model.replaceRows(rows);
    QItemSelection selected;
    QStringList kept;
    for (int r = 0; r < kRows; ++r) {
      if (r % every == 0) {
        // The selection spans every column of the row, so it is a whole-row selection like one the
        // user makes.
        selected.select(model.index(r, 0), model.index(r, ItemListModel::kColumnCount - 1));
      } else {
        kept << QString::number(1000 + r);
      }
    }
    view.selectionModel()->select(selected, QItemSelectionModel::ClearAndSelect);
    view.scrollTo(model.index(kTopRow, 0), QAbstractItemView::PositionAtTop);
    // `processEvents` lets the view lay out after the scroll. Without it, `indexAt(0, 0)` could
    // still report the old top row.
    QApplication::processEvents();
    QCOMPARE(view.indexAt(QPoint(0, 0)).row(), kTopRow);

    // More than one row is selected, so the delete asks first. The queued Yes answers that
    // question.
    MessageBox::setNextAnswer(QMessageBox::Yes);
    view.deleteSelectedRows();
    QApplication::processEvents();
    QCOMPARE(idsOf(fixture), kept);
    QCOMPARE(fixture.page.countLabel()->text(), QString::number(kept.size()));
    QCOMPARE(view.indexAt(QPoint(0, 0)).data().toString(), QString::number(1000 + kTopRow));
  }

  void selectAllSelectsEveryRow() {
    PageFixture fixture;
    fixture.page.listModel()->replaceRows({row("a", "1"), row("b", "2"), row("c", "3")});
    // Ctrl+A selects all three rows. Deleting several rows asks first, so a Yes is queued before
    // the delete.
    QTest::keyClick(fixture.page.listView(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(fixture.page.listView()->selectionModel()->selectedRows().size(), 3);
    MessageBox::setNextAnswer(QMessageBox::Yes);
    fixture.page.listView()->deleteSelectedRows();
    QCOMPARE(fixture.page.listModel()->rowCount(), 0);
  }

  void clearingAndDeletingSeveralRowsAskFirst_data() {
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("asks");
    QTest::newRow("one row goes without a question") << 1 << false;
    QTest::newRow("two rows ask") << 2 << true;
  }

  void clearingAndDeletingSeveralRowsAskFirst() {
    QFETCH(int, selected);
    QFETCH(bool, asks);
    PageFixture fixture;
    fixture.page.listModel()->replaceRows({row("a", "1"), row("b", "2"), row("c", "3")});
    // Rows 0 up to `selected` - 1 are selected. One row is deleted silently, while two rows raise
    // a question naming the count.
    fixture.page.listView()->selectionModel()->select(
        QItemSelection(fixture.page.listModel()->index(0, 0),
                       fixture.page.listModel()->index(selected - 1, 0)),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);

    if (asks) {
      // Answering No leaves all three rows and records exactly one box. The Yes queued next is
      // taken by the second click.
      MessageBox::setNextAnswer(QMessageBox::No);
      click(fixture.page.deleteButton());
      QCOMPARE(fixture.page.listModel()->rowCount(), 3);
      const std::vector<MessageBox::Shown> asked = MessageBox::takeAnswered();
      QCOMPARE(asked.size(), size_t{1});
      QCOMPARE(asked[0].text, QStringLiteral("确定要删除选中的 2 个宝贝吗？"));
      QCOMPARE(asked[0].buttons, QStringList({"是", "否"}));
      MessageBox::setNextAnswer(QMessageBox::Yes);
    }
    click(fixture.page.deleteButton());
    QCOMPARE(fixture.page.listModel()->rowCount(), 3 - selected);
    // When a single row is deleted, no box is recorded at all.
    QCOMPARE(MessageBox::takeAnswered().size(), size_t(asks ? 1 : 0));

    // Clearing the list always asks. A No keeps the remaining rows; the following Yes empties the
    // list.
    MessageBox::setNextAnswer(QMessageBox::No);
    click(fixture.page.clearButton());
    QCOMPARE(fixture.page.listModel()->rowCount(), 3 - selected);
    QVERIFY(
        MessageBox::takeAnswered().at(0).text.startsWith(QStringLiteral("确定要清空宝贝列表吗？")));
    MessageBox::setNextAnswer(QMessageBox::Yes);
    click(fixture.page.clearButton());
    QCOMPARE(fixture.page.listModel()->rowCount(), 0);
  }

  void deleteKeyCtrlAAndCtrlCWorkOnTheSelection() {
    PageFixture fixture;
    fixture.page.listModel()->replaceRows(
        {row("红色杯子", "1"), row("碗", "2"), row("盘", "3"), row("勺", "4")});
    ItemListView* view = fixture.page.listView();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(view->selectionModel()->selectedRows().size(), 4);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    // Ctrl+C copies the first column of the selected rows in row order, joined by '\n' with no
    // trailing newline.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("红色杯子\n碗\n盘\n勺"));

    // Rows 1 and 3 are selected, with no row between them. The copy gives 碗 and 勺, and the Delete
    // key, which asks because there are two rows, leaves ids 1 and 3.
    view->selectionModel()->select(fixture.page.listModel()->index(1, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->selectionModel()->select(fixture.page.listModel()->index(3, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("碗\n勺"));
    MessageBox::setNextAnswer(QMessageBox::Yes);
    QTest::keyClick(view, Qt::Key_Delete);
    QCOMPARE(idsOf(fixture), QStringList({"1", "3"}));
  }

  void importIntoAFilledListAsksToAddOrReplace_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QString>("message");
    // Adding to ids 1 and 2 from a file with 2, 3, 4, 3 skips the repeated 2 and the second 3,
    // giving 1, 2, 3, 4 and two skipped. Replacing keeps the file's 2, 3, 4 and skips only the
    // second 3. Cancel leaves 1 and 2 and shows no result box.
    QTest::newRow("add skips repeated ids")
        << int(QMessageBox::Yes) << QStringList({"1", "2", "3", "4"})
        << QStringLiteral("已经成功导入宝贝列表！\n跳过重复宝贝：2 个");
    QTest::newRow("replace keeps each item's first row")
        << int(QMessageBox::No) << QStringList({"2", "3", "4"})
        << QStringLiteral("已经成功导入宝贝列表！\n跳过重复宝贝：1 个");
    QTest::newRow("cancel") << int(QMessageBox::Cancel) << QStringList({"1", "2"}) << QString();
  }

  void importIntoAFilledListAsksToAddOrReplace() {
    QFETCH(int, answer);
    QFETCH(QStringList, ids);
    QFETCH(QString, message);
    PageFixture fixture;
    fixture.page.listModel()->replaceRows({row("a", "1"), row("b", "2")});
    // Id 2 is listed already, and id 3 comes twice.
    const auto file = fixture.file("more.txt");
    guitest::writeGbkFile(file, "b||2||1||L\r\nc||3||1||L\r\nd||4||1||L\r\nc2||3||1||L\r\n");
    const auto reply = static_cast<QMessageBox::StandardButton>(answer);
    // Cancel ends the import without a result box, so only one answer is queued.
    if (reply == QMessageBox::Cancel) {
      importFile(fixture, file, {reply});
    } else {
      importFile(fixture, file, {reply, QMessageBox::Ok});
    }

    QCOMPARE(idsOf(fixture), ids);
    const std::vector<MessageBox::Shown> shown = MessageBox::takeAnswered();
    QCOMPARE(shown.at(0).buttons, QStringList({"添加到列表", "替换列表", "取消"}));
    // The question names the number of items already in the list: two here.
    QVERIFY(shown.at(0).text.contains(QStringLiteral("列表中已有 2 个宝贝")));
    if (message.isEmpty()) {
      QCOMPARE(shown.size(), size_t{1});
    } else {
      QCOMPARE(shown.size(), size_t{2});
      QCOMPARE(shown[1].title, QStringLiteral("温馨提示："));
      QCOMPARE(shown[1].text, message);
    }
  }

  void aFileThatIsNoListLeavesTheListAndNamesTheFile_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("says");
    QTest::newRow("empty file") << QByteArray() << QStringLiteral("文件是空的");
    // None of these is a list. Each keeps the one existing row and gives a warning naming the
    // file. The "binary with a list line" row shows that NUL bytes cause a refusal even after a
    // valid line. The last row has no line that splits into four parts at "||".
    QTest::newRow("workbook") << literalBytes("PK\x03\x04\x14\x00\x06\x00rest of a zip")
                              << QStringLiteral("不是宝贝列表");
    QTest::newRow("old workbook") << literalBytes("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 a||1||2||3")
                                  << QStringLiteral("不是宝贝列表");
    QTest::newRow("binary with a list line")
        << literalBytes("a||1||2||3\r\n\x00\x01\x02") << QStringLiteral("不是宝贝列表");
    QTest::newRow("text without a row")
        << QByteArray("名称,ID,价格\r\nonly||three||pieces\r\n") << QStringLiteral("不是宝贝列表");
  }

  void aFileThatIsNoListLeavesTheListAndNamesTheFile() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, says);
    PageFixture fixture;
    fixture.page.listModel()->replaceRows({row("a", "1")});
    const auto file = writeBytes(fixture.file("picked.xlsx"), bytes.toStdString());
    // The No answers the add-or-replace question as "replace". The list still holds id 1
    // afterwards, so a failed read must not clear the list before replacing it.
    importFile(fixture, file, {QMessageBox::No, QMessageBox::Ok});

    QCOMPARE(idsOf(fixture), QStringList({"1"}));
    const std::vector<MessageBox::Shown> shown = MessageBox::takeAnswered();
    QCOMPARE(shown.size(), size_t{2});
    QCOMPARE(shown[1].icon, QMessageBox::Warning);
    QVERIFY2(shown[1].text.contains(says), qPrintable(shown[1].text));
    QVERIFY(shown[1].text.contains(name(file)));
  }

  void anUnreadableFileLeavesTheListAndNamesTheFile() {
    PageFixture fixture;
    // A folder stands for a file that cannot be read (locked or without rights).
    const auto folder = fixture.file("locked.txt");
    std::filesystem::create_directories(folder);
    // The list is empty, so no add-or-replace question comes. One answer is enough and only one
    // box is recorded.
    importFile(fixture, folder, {QMessageBox::Ok});
    QCOMPARE(fixture.page.listModel()->rowCount(), 0);
    const std::vector<MessageBox::Shown> shown = MessageBox::takeAnswered();
    QCOMPARE(shown.size(), size_t{1});
    QVERIFY(shown[0].text.startsWith(QStringLiteral("无法读取文件")));
    QVERIFY(shown[0].text.contains(name(folder)));
  }

  void listFilesInUtf8OrGbkReadTheSame_data() {
    QTest::addColumn<QByteArray>("bytes");
    // The same two rows are given in GBK, in UTF-8 and in UTF-8 with a BOM. The second line ends
    // in LF only, so both kinds of line end are read.
    const std::string lines =
        "红色 连衣裙||11||9.90||http://item/11\r\n"
        "碗||12||1||http://item/12\n";  // mixed line ends
    QTest::newRow("GBK") << QByteArray::fromStdString(utf8ToGbk(lines));
    QTest::newRow("UTF-8") << QByteArray::fromStdString(lines);
    QTest::newRow("UTF-8 with BOM") << QByteArray::fromStdString("\xEF\xBB\xBF" + lines);
  }

  void listFilesInUtf8OrGbkReadTheSame() {
    QFETCH(QByteArray, bytes);
    PageFixture fixture;
    const auto file = writeBytes(fixture.file("list.txt"), bytes.toStdString());
    importFile(fixture, file, {QMessageBox::Ok});
    QCOMPARE(fixture.page.listModel()->rowCount(), 2);
    // The space inside the name is kept, so fields are split only at "||".
    QCOMPARE(fixture.column(0, 0), QStringLiteral("红色 连衣裙"));
    QCOMPARE(fixture.column(0, 3), QStringLiteral("11"));
    QCOMPARE(fixture.column(1, 0), QStringLiteral("碗"));
    QCOMPARE(fixture.column(1, 2), QStringLiteral("http://item/12"));

    // The export is GBK whatever the import was.
    const auto exported = fixture.file("out.txt");
    FileDialog::setNextFileName(name(exported));
    MessageBox::setNextAnswer(QMessageBox::Ok);
    click(fixture.page.exportButton());
    std::string written;
    QVERIFY(readWholeFile(exported, written));
    // Every exported line ends in CRLF, including the one imported with only LF, and the price "1"
    // is kept as imported.
    QCOMPARE(written,
             utf8ToGbk("红色 连衣裙||11||9.90||http://item/11\r\n碗||12||1||http://item/12\r\n"));
  }

  void aLongImportShowsProgressAndKeepsTheWindowAnswering() {
    PageFixture fixture;
    std::string text;
    constexpr int kLines = 100000;
    for (int line = 0; line < kLines; ++line) {
      const std::string id = std::to_string(500000 + line);
      // Odd lines end in LF and even lines in CRLF, so the long read also handles mixed line ends.
      text += "宝贝 " + id + "||" + id + "||12.50||http://item.taobao.com/item.htm?id=" + id +
              (line % 2 ? "\n" : "\r\n");
    }
    const auto file = writeBytes(fixture.file("long.txt"), utf8ToGbk(text));
    QSignalSpy progress(fixture.page.listView(), &ItemListView::importProgress);
    FileDialog::setNextFileName(name(file));
    MessageBox::setNextAnswer(QMessageBox::Ok);
    click(fixture.page.importButton());
    // The file is read off the UI thread: the page keeps the buttons that
    // would change the list, and the run, disabled meanwhile.
    QVERIFY(fixture.page.listView()->importing());
    QVERIFY(!fixture.page.importButton()->isEnabled());
    QVERIFY(!fixture.page.clearButton()->isEnabled());
    QVERIFY(!fixture.page.startButton()->isEnabled());
    QVERIFY(fixture.page.crawlProgress()->text().startsWith(QStringLiteral("正在导入列表")));
    QTRY_VERIFY_WITH_TIMEOUT(!fixture.page.listView()->importing(), guitest::kBackgroundWorkMs);
    QApplication::processEvents();
    QCOMPARE(fixture.page.listModel()->rowCount(), kLines);
    QCOMPARE(fixture.page.countLabel()->text(), QString::number(kLines));
    // At least two progress signals must arrive during the import, and the last value must not
    // exceed 100, the top of the percentage.
    QVERIFY(progress.count() >= 2);
    QVERIFY(progress.last().front().toInt() <= 100);
    QVERIFY(fixture.page.importButton()->isEnabled());
    QVERIFY(fixture.page.startButton()->isEnabled());
    // The last row has id 500000 + 99999 = 599999, so all the rows arrive and stay in file order.
    QCOMPARE(fixture.column(kLines - 1, 3), QString::number(500000 + kLines - 1));
  }

  void exportOffersTextAndWorkbook_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("workbook");
    QTest::newRow("text file") << QStringLiteral("list.txt") << false;
    QTest::newRow("workbook") << QStringLiteral("list.xlsx") << true;
  }

  void exportOffersTextAndWorkbook() {
    QFETCH(QString, fileName);
    QFETCH(bool, workbook);
    PageFixture fixture;
    fixture.page.listModel()->replaceRows({row("杯子", "77", "9.90", "http://item/77")});
    const auto file = fixture.file(fileName.toUtf8().constData());
    FileDialog::setNextFileName(name(file));
    MessageBox::setNextAnswer(QMessageBox::Ok);
    click(fixture.page.exportButton());
    const std::vector<FileDialog::Asked> asked = FileDialog::takeAsked();
    QCOMPARE(asked.at(0).filter, QStringLiteral("宝贝列表文件(*.txt);;Excel 工作簿(*.xlsx)"));
    QCOMPARE(MessageBox::takeAnswered().at(0).text, QStringLiteral("宝贝列表已经成功导出！"));
    std::string bytes;
    QVERIFY(readWholeFile(file, bytes));
    // A workbook is a zip file and begins with the zip local-header signature; the text export
    // must not.
    QCOMPARE(bytes.starts_with("PK\x03\x04"), workbook);
  }

  void exportedWorkbookImportsBack() {
    PageFixture fixture;
    // The round trip has to keep the leading zeros of "00078" and the empty price, both of which a
    // workbook could easily change.
    const std::vector<ItemListRow> rows{row("红色杯子", "77", "9.90", "http://item/77"),
                                        row("Mug", "00078", "", "http://item/78")};
    fixture.page.listModel()->replaceRows(rows);
    const auto file = fixture.file("list.xlsx");
    FileDialog::setNextFileName(name(file));
    MessageBox::setNextAnswer(QMessageBox::Ok);
    click(fixture.page.exportButton());
    // The list is emptied before the import, so no add-or-replace question comes and one Ok is
    // enough. The export's records are taken first so that the checks below see only the import's.
    fixture.page.listModel()->replaceRows({});
    FileDialog::takeAsked();
    MessageBox::takeAnswered();

    FileDialog::setNextFileName(name(file));
    MessageBox::setNextAnswer(QMessageBox::Ok);
    click(fixture.page.importButton());
    QTRY_COMPARE_WITH_TIMEOUT(fixture.page.listModel()->rowCount(), 2, guitest::kBackgroundWorkMs);
    QTRY_VERIFY_WITH_TIMEOUT(!fixture.page.listView()->importing(), guitest::kBackgroundWorkMs);
    QCOMPARE(fixture.page.listModel()->rows(), rows);
    QCOMPARE(FileDialog::takeAsked().at(0).filter,
             QStringLiteral("宝贝列表(*.txt *.xlsx);;宝贝列表文件(*.txt);;Excel 工作簿(*.xlsx)"));
    QCOMPARE(MessageBox::takeAnswered().at(0).text, QStringLiteral("已经成功导入宝贝列表！"));
    // The log line may arrive after the import ends, so the test polls for it.
    QTRY_VERIFY_WITH_TIMEOUT(fixture.logText().contains(QStringLiteral(
                                 "本次添加：2 个宝贝，跳过重复：0 个，列表共：2 个")),
                             guitest::kBackgroundWorkMs);
  }

  void damagedWorkbookIsRefusedWithItsReason() {
    PageFixture fixture;
    fixture.page.listModel()->replaceRows({row("杯子", "77", "9.90", "http://item/77")});
    // The data starts with a zip signature and is then cut short, so the file passes as a workbook
    // until its sheets are read.
    const auto file =
        writeBytes(fixture.file("damaged.xlsx"), std::string("PK\x03\x04", 4) + "cut short");
    FileDialog::setNextFileName(name(file));
    // The list has one row, so the add-or-replace question comes first. The failure box then takes
    // the Ok.
    MessageBox::setNextAnswer(QMessageBox::Yes);  // add to the list
    MessageBox::setNextAnswer(QMessageBox::Ok);
    // The test waits on the `importFinished` signal, which shows that the signal is sent even when
    // a workbook fails to read.
    QSignalSpy finished(fixture.page.listView(), &ItemListView::importFinished);
    click(fixture.page.importButton());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, guitest::kBackgroundWorkMs);
    const std::vector<MessageBox::Shown> shown = MessageBox::takeAnswered();
    QCOMPARE(shown.size(), size_t{2});
    QVERIFY2(shown[1].text.startsWith(QStringLiteral("这个工作簿不是宝贝列表，宝贝列表没有改变：")),
             qPrintable(shown[1].text));
    // The message begins with the refusal and ends with the reason the workbook could not be read,
    // and the list keeps its one row.
    QVERIFY(shown[1].text.endsWith(QStringLiteral("文件已经损坏，读不出里面的工作表。")));
    QCOMPARE(fixture.page.listModel()->rowCount(), 1);
  }

  void spreadsheetWithoutAProgramNamesItsFile() {
    PageFixture fixture;
    fixture.page.listModel()->replaceRows({row("杯子", "77", "9.90", "http://item/77")});
    MessageBox::setNextAnswer(QMessageBox::Ok);
    // The offscreen platform has no program for workbooks.
    fixture.page.listView()->openInSpreadsheet();
    // The page writes the workbook to `temp.xlsx` in the fixture's folder before trying to open
    // it, so the file exists even though opening fails, and the message gives its path.
    const auto workbook = fixture.file("temp.xlsx");
    QVERIFY(std::filesystem::exists(workbook));
    const std::vector<MessageBox::Shown> shown = MessageBox::takeAnswered();
    QCOMPARE(shown.size(), size_t{1});
    QVERIFY(shown[0].text.contains(QStringLiteral("没有找到可以打开电子表格的程序")));
    QVERIFY(shown[0].text.contains(name(workbook)));
  }
};

// `QTEST_MAIN` creates the application object the clipboard and widgets need. The moc include is
// required for the `Q_OBJECT` class declared in this file.
QTEST_MAIN(ListEditingTest)
#include "listEditingTest.moc"
