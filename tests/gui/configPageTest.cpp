// The configuration page over options.ini: what a load shows, what a save
// writes and tells, and what a collection run starting takes.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/ConfigPage.h"
#include "app/MessageBox.h"
#include "guiTestSupport.h"
#include "platform/codePage.h"
#include "text/IniFile.h"

using namespace shopmover;

Q_DECLARE_METATYPE(PictureFailurePolicy)

namespace {

// Each test builds a fresh fixture with its own temporary home. The options folder under that home
// does not exist yet, so a load finds no file and a save has to create the folder. The members
// must stay in this order, because `optionsFile` is built from `home` and the page is built from
// `optionsFile`.
struct PageFixture {
  QTemporaryDir home;
  std::filesystem::path optionsFile = guitest::pathOf(home) / "options" / "options.ini";
  std::unique_ptr<ConfigPage> page = std::make_unique<ConfigPage>(optionsFile);

  template <typename Control>
  Control* control(const char* name) const {
    // `findChild` searches every descendant of the page by object name. `qFatal` stops the whole
    // run and names the control, so a renamed control shows up as a clear abort rather than a null
    // dereference in a later check.
    auto* found = page->findChild<Control*>(QString::fromLatin1(name));
    if (found == nullptr) qFatal("no control %s", name);
    return found;
  }
  // These shorthands look up controls by type; a wrong type fails the same way a missing name
  // does.
  QCheckBox* box(const char* name) const { return control<QCheckBox>(name); }
  QLineEdit* edit(const char* name) const { return control<QLineEdit>(name); }
  QComboBox* policy() const { return control<QComboBox>("pictureFailurePolicy"); }

  // The value options.ini holds, as UTF-8.
  QString stored(std::string_view section, std::string_view key) const {
    // The file is read as stored and converted from GBK. Without the conversion, comparisons
    // against the Chinese literals would fail. A key that is absent comes back empty, which is
    // what the `isEmpty` checks rely on.
    return QString::fromStdString(gbkToUtf8(readIniValue(optionsFile, section, key)));
  }

  // The answer is queued before the click because the save shows its box while the click is being
  // handled. The recorded box is then read back with `savedMessage`.
  void save() {
    MessageBox::setNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(control<QPushButton>("saveSettings"), Qt::LeftButton);
  }
};

QString savedMessage() {
  const std::vector<MessageBox::Shown> boxes = MessageBox::takeAnswered();
  if (boxes.size() != 1 || boxes[0].title != QStringLiteral("提示"))
    return QStringLiteral("<none>");
  return boxes[0].text;
}

}  // namespace

class ConfigPageTest : public QObject {
  Q_OBJECT

 private slots:
  // An empty `file` skips writing options.ini. `policyText` is what the combo box shows, while
  // `policy` is what a run would get from `currentSettings`.
  void loadShowsFileValues_data() {
    QTest::addColumn<QString>("file");  // empty: no options.ini at all
    QTest::addColumn<bool>("download");
    QTest::addColumn<bool>("spaceOnlyEnabled");
    QTest::addColumn<QString>("policyText");
    QTest::addColumn<PictureFailurePolicy>("policy");
    QTest::addColumn<bool>("format4");

    // This is the text of the `retryThenRemove` choice, which the page shows whenever `fall` is
    // absent. A default save writes it as `fall=3`, as `saveCreatesMissingOptionsFolder` checks.
    const QString retry = QStringLiteral("重新下载 仍失败删除");
    QTest::newRow("no file") << QString() << false << false << retry
                             << PictureFailurePolicy::retryThenRemove << false;
    QTest::newRow("only download=真")
        << QStringLiteral("[DL_PIC]\r\ndownload=真\r\n") << true << true << retry
        << PictureFailurePolicy::retryThenRemove << false;
    // Only 真 turns the download box on; any other value, "1" included, leaves it off, and the
    // picture-space box with it.
    QTest::newRow("download=1 is not true")
        << QStringLiteral("[DL_PIC]\r\ndownload=1\r\n") << false << false << retry
        << PictureFailurePolicy::retryThenRemove << false;
    QTest::newRow("fall=1") << QStringLiteral("[DL_PIC]\r\nfall=1\r\n") << false << false
                            << QStringLiteral("保持不变") << PictureFailurePolicy::keep << false;
    QTest::newRow("fall=2") << QStringLiteral("[DL_PIC]\r\nfall=2\r\n") << false << false
                            << QStringLiteral("删除图片") << PictureFailurePolicy::remove << false;
    // A `fall` value with no matching choice leaves the combo box unselected (empty text), and the
    // run sees `unset` rather than a fallback.
    QTest::newRow("fall=7 keeps the empty box and no policy")
        << QStringLiteral("[DL_PIC]\r\nfall=7\r\n") << false << false << QString()
        << PictureFailurePolicy::unset << false;
    // Only `type=4` checks the format-4 button. A value of 5, a non-number or no key at all leaves
    // format 5 checked.
    QTest::newRow("type=4") << QStringLiteral("[SAVE]\r\ntype=4\r\n") << false << false << retry
                            << PictureFailurePolicy::retryThenRemove << true;
    QTest::newRow("type=5") << QStringLiteral("[SAVE]\r\ntype=5\r\n") << false << false << retry
                            << PictureFailurePolicy::retryThenRemove << false;
    QTest::newRow("type=abc") << QStringLiteral("[SAVE]\r\ntype=abc\r\n") << false << false << retry
                              << PictureFailurePolicy::retryThenRemove << false;
  }

  void loadShowsFileValues() {
    QFETCH(QString, file);
    QFETCH(bool, download);
    QFETCH(bool, spaceOnlyEnabled);
    QFETCH(QString, policyText);
    QFETCH(PictureFailurePolicy, policy);
    QFETCH(bool, format4);
    PageFixture fixture;
    if (!file.isEmpty()) guitest::writeGbkFile(fixture.optionsFile, file.toStdString());

    // The load alone has to set every control. The checks below read the controls and
    // `currentSettings` without any other call in between.
    fixture.page->loadFromFile();
    QCOMPARE(fixture.box("downloadDescPictures")->isChecked(), download);
    QCOMPARE(fixture.box("taobaoSpaceOnly")->isEnabled(), spaceOnlyEnabled);
    QCOMPARE(fixture.policy()->currentText(), policyText);
    QCOMPARE(fixture.control<QRadioButton>("packageFormat4")->isChecked(), format4);
    QCOMPARE(fixture.control<QRadioButton>("packageFormat5")->isChecked(), !format4);
    const Settings current = fixture.page->currentSettings();
    QCOMPARE(current.pictureFailurePolicy, policy);
    QCOMPARE(current.packageFormat,
             format4 ? PackageFormat::assistant4 : PackageFormat::assistant5);
    // Absent keys empty the boxes, form texts included.
    for (const char* name :
         {"pricePercent", "priceDecimals", "stockCount", "replaceFrom1", "replaceTo3"}) {
      QVERIFY2(fixture.edit(name)->text().isEmpty(), name);
    }
  }

  // The picture-space box stays enabled only while the download box is checked. This has to hold
  // for clicks made after the load, not just for the state the load sets up.
  void pictureSpaceBoxFollowsDownloadBoxOnLaterClicks() {
    PageFixture fixture;
    fixture.page->loadFromFile();
    QCheckBox* download = fixture.box("downloadDescPictures");
    QCheckBox* spaceOnly = fixture.box("taobaoSpaceOnly");
    QVERIFY(!spaceOnly->isEnabled());
    QTest::mouseClick(download, Qt::LeftButton);
    QVERIFY(download->isChecked());
    QVERIFY(spaceOnly->isEnabled());
    QTest::mouseClick(download, Qt::LeftButton);
    QVERIFY(!spaceOnly->isEnabled());
  }

  void saveWritesRowsCrosswiseAndReloadsThemUnchanged() {
    PageFixture fixture;
    fixture.page->loadFromFile();
    fixture.box("downloadDescPictures")->setChecked(true);
    fixture.box("taobaoSpaceOnly")->setChecked(true);
    fixture.box("adjustPrice")->setChecked(true);
    // These fields are filled even though only a few of them are checked, so the reload
    // comparisons below cover a page with every row in use.
    fixture.edit("pricePercent")->setText(QStringLiteral("120"));
    fixture.edit("priceDecimals")->setText(QStringLiteral("2"));
    fixture.edit("stockCount")->setText(QStringLiteral("九十"));
    fixture.edit("replaceFrom2")->setText(QStringLiteral("旧店"));
    fixture.edit("replaceTo2")->setText(QStringLiteral("新店"));
    fixture.edit("replaceFrom3")->setText(QStringLiteral("QQ123"));
    fixture.edit("replaceTo3")->setText(QStringLiteral("旺旺"));
    // Index 1 is 删除图片, the `remove` policy, which is stored as `fall=2`.
    fixture.policy()->setCurrentIndex(1);
    fixture.control<QRadioButton>("packageFormat4")->setChecked(true);

    fixture.save();
    QCOMPARE(savedMessage(), QStringLiteral("已经保存！"));
    QCOMPARE(fixture.stored("DL_PIC", "download"), QStringLiteral("真"));
    // `n_type` follows the uniform-stock box, which is left unchecked here, so it is written as 假.
    // The stock text 九十 is still stored as typed, because with uniform stock off the save does not
    // check it.
    QCOMPARE(fixture.stored("PR_INFO", "n_type"), QStringLiteral("假"));
    QCOMPARE(fixture.stored("DL_PIC", "fall"), QStringLiteral("2"));
    QCOMPARE(fixture.stored("PR_INFO", "num"), QStringLiteral("九十"));
    // The replace rows are written crosswise: the page's second "to" text is stored under `to3`
    // and the third under `to2`. A reload undoes the swap, so the comparisons below see the same
    // rows the page had.
    QCOMPARE(fixture.stored("REPLACE", "to3"), QStringLiteral("新店"));
    QCOMPARE(fixture.stored("REPLACE", "to2"), QStringLiteral("旺旺"));
    QCOMPARE(fixture.stored("SAVE", "type"), QStringLiteral("4"));

    ConfigPage reloaded(fixture.optionsFile);
    reloaded.loadFromFile();
    // `pageSettings` reflects the controls of each page. Comparing the saved page with the
    // reloaded one shows that the load reverses exactly what the save wrote.
    const Settings saved = fixture.page->pageSettings();
    const Settings restored = reloaded.pageSettings();
    QCOMPARE(restored.replaceFrom, saved.replaceFrom);
    QCOMPARE(restored.replaceTo, saved.replaceTo);
    QCOMPARE(restored.stockCount, saved.stockCount);
    QCOMPARE(restored.pictureFailurePolicy, PictureFailurePolicy::remove);
    QCOMPARE(restored.packageFormat, PackageFormat::assistant4);
    QVERIFY(restored.taobaoSpaceOnly);
  }

  // With no policy chosen, the save shows a message asking for one. It still writes the boolean
  // keys, such as `n_type` and `download`, but it leaves `fall` as it was and writes neither `num`
  // nor `type`, so none of the other edits reach the file.
  void saveWithoutPolicyWritesOnlyTheFourBooleans() {
    PageFixture fixture;
    guitest::writeGbkFile(fixture.optionsFile, "[DL_PIC]\r\nfall=7\r\n");
    fixture.page->loadFromFile();
    // `fall=7` leaves the combo box with no selection, index -1. That is the state in which the
    // save refuses the policy-dependent keys.
    QCOMPARE(fixture.policy()->currentIndex(), -1);
    fixture.box("uniformStock")->setChecked(true);
    fixture.edit("stockCount")->setText(QStringLiteral("50"));
    fixture.control<QRadioButton>("packageFormat4")->setChecked(true);

    fixture.save();
    QCOMPARE(savedMessage(), QStringLiteral("请设置图片下载失败处理方式"));
    QCOMPARE(fixture.stored("PR_INFO", "n_type"), QStringLiteral("真"));
    QCOMPARE(fixture.stored("DL_PIC", "download"), QStringLiteral("假"));
    QCOMPARE(fixture.stored("DL_PIC", "fall"), QStringLiteral("7"));
    QVERIFY(fixture.stored("PR_INFO", "num").isEmpty());
    QVERIFY(fixture.stored("SAVE", "type").isEmpty());
    // Nothing took effect: the run still sees no policy and layout 5.
    QCOMPARE(fixture.page->currentSettings().pictureFailurePolicy, PictureFailurePolicy::unset);
    QCOMPARE(fixture.page->currentSettings().packageFormat, PackageFormat::assistant5);
  }

  // With uniform stock on, the stock text must be a whole number from 0 to 999999. "50件" is
  // refused before anything is written; even the options folder is not created, so the file does
  // not exist afterwards.
  void saveRefusesAStockThatIsNoWholeNumber() {
    PageFixture fixture;
    fixture.page->loadFromFile();
    fixture.box("uniformStock")->setChecked(true);
    fixture.edit("stockCount")->setText(QStringLiteral("50件"));
    fixture.control<QRadioButton>("packageFormat4")->setChecked(true);
    fixture.save();
    QCOMPARE(savedMessage(), QStringLiteral("库存统一已开启，但库存数“50件”不是 0 到 999999 "
                                            "之间的整数：请改正后再保存。"));
    QVERIFY(!std::filesystem::exists(fixture.optionsFile));
    // The format-4 button was checked, but a refused save changes nothing a run sees, so the run
    // still gets format 5.
    QCOMPARE(fixture.page->currentSettings().packageFormat, PackageFormat::assistant5);

    // The same page saves successfully once the text is a valid number. `savedMessage` already
    // took the earlier refusal, so the success box is the only one recorded.
    fixture.edit("stockCount")->setText(QStringLiteral("50"));
    fixture.save();
    QCOMPARE(savedMessage(), QStringLiteral("已经保存！"));
    QCOMPARE(fixture.stored("PR_INFO", "num"), QStringLiteral("50"));
  }

  // The rows cover each case a run cannot use: a percent that is not a number, a zero percent (it
  // must be positive), and a decimal count outside 0, 1 and 2.
  void saveRefusesAPriceAdjustmentARunCannotUse_data() {
    QTest::addColumn<QString>("percent");
    QTest::addColumn<QString>("decimals");
    QTest::addColumn<QString>("message");
    QTest::newRow("percent no number")
        << QStringLiteral("abc") << QStringLiteral("1")
        << QStringLiteral("价格调整已开启，但百分比“abc”不是正数：请改正后再保存。");
    QTest::newRow("percent zero") << QStringLiteral("0") << QStringLiteral("1")
                                  << QStringLiteral(
                                         "价格调整已开启，但百分比“0”不是正数：请改正后再保存。");
    QTest::newRow("three decimals")
        << QStringLiteral("120") << QStringLiteral("3")
        << QStringLiteral("价格调整已开启，但保留小数位“3”不是 0、1 或 2：请改正后再保存。");
  }

  void saveRefusesAPriceAdjustmentARunCannotUse() {
    QFETCH(QString, percent);
    QFETCH(QString, decimals);
    QFETCH(QString, message);
    PageFixture fixture;
    fixture.page->loadFromFile();
    fixture.box("adjustPrice")->setChecked(true);
    fixture.edit("pricePercent")->setText(percent);
    fixture.edit("priceDecimals")->setText(decimals);
    fixture.save();
    QCOMPARE(savedMessage(), message);
    QVERIFY(!std::filesystem::exists(fixture.optionsFile));

    // Switched off, the boxes hold no price a run would use.
    fixture.box("adjustPrice")->setChecked(false);
    // The invalid percent and decimals are still in their boxes, but with price adjustment off
    // they are not checked and the save goes through.
    fixture.save();
    QCOMPARE(savedMessage(), QStringLiteral("已经保存！"));
  }

  void saveCreatesMissingOptionsFolder() {
    PageFixture fixture;
    fixture.page->loadFromFile();
    // The folder is confirmed absent first, so the successful save below shows that it creates the
    // folder rather than finding one.
    QVERIFY(!std::filesystem::exists(fixture.optionsFile.parent_path()));
    fixture.save();
    QCOMPARE(savedMessage(), QStringLiteral("已经保存！"));
    // A load with no file followed by a save writes the default policy, retry then remove, as
    // `fall=3`.
    QCOMPARE(fixture.stored("DL_PIC", "fall"), QStringLiteral("3"));
  }

  void saveThatCannotWriteSaysSo() {
    PageFixture fixture;
    // A file where the options folder belongs: nothing can be written.
    guitest::writeGbkFile(fixture.optionsFile.parent_path().parent_path() / "options", "");
    fixture.page->loadFromFile();
    fixture.save();
    const QString message = savedMessage();
    // Any failure box must name the problem: exactly one box titled 提示 must appear, and its text
    // must not be the success text.
    QVERIFY2(message != QStringLiteral("已经保存！") && message != QStringLiteral("<none>"),
             qPrintable(message));
  }

  // A run reads the price edits straight from the controls, even unsaved ones. The policy and the
  // format reach a run only through a save. Before saving, the run still sees the loaded default
  // (retry) even though index 0, keep, is selected, and it still sees format 5.
  void runSeesUnsavedEditsButPolicyAndFormatOnlyAfterSave() {
    PageFixture fixture;
    fixture.page->loadFromFile();
    fixture.box("adjustPrice")->setChecked(true);
    fixture.edit("pricePercent")->setText(QStringLiteral("80"));
    fixture.policy()->setCurrentIndex(0);
    fixture.control<QRadioButton>("packageFormat4")->setChecked(true);

    const Settings seen = fixture.page->currentSettings();
    QVERIFY(seen.adjustPrice);
    QCOMPARE(seen.pricePercent, std::string("80"));
    QCOMPARE(seen.pictureFailurePolicy, PictureFailurePolicy::retryThenRemove);
    QCOMPARE(seen.packageFormat, PackageFormat::assistant5);

    fixture.save();
    QCOMPARE(savedMessage(), QStringLiteral("已经保存！"));
    QCOMPARE(fixture.page->currentSettings().pictureFailurePolicy, PictureFailurePolicy::keep);
    QCOMPARE(fixture.page->currentSettings().packageFormat, PackageFormat::assistant4);
  }

  // The 67-column button shares the group with the format-4 and format-5 buttons, so checking it
  // unchecks format 5. It is saved as `type=67` and is the only format button checked after a
  // reload. A page freshly loaded from the file reports no unsaved changes.
  void layout67IsOfferedBesideTheOthersAndKeptAsType67() {
    PageFixture fixture;
    fixture.page->loadFromFile();
    auto* layout67 = fixture.control<QRadioButton>("packageFormat67");
    QCOMPARE(layout67->text(), QStringLiteral("生成淘宝助理新版数据（67列）"));
    fixture.policy()->setCurrentIndex(0);
    layout67->setChecked(true);
    QVERIFY(!fixture.control<QRadioButton>("packageFormat5")->isChecked());
    fixture.save();
    QCOMPARE(savedMessage(), QStringLiteral("已经保存！"));
    QCOMPARE(fixture.stored("SAVE", "type"), QStringLiteral("67"));
    QCOMPARE(fixture.page->currentSettings().packageFormat, PackageFormat::assistant67);

    ConfigPage reloaded(fixture.optionsFile);
    reloaded.loadFromFile();
    QVERIFY(reloaded.findChild<QRadioButton*>(QStringLiteral("packageFormat67"))->isChecked());
    QVERIFY(!reloaded.findChild<QRadioButton*>(QStringLiteral("packageFormat4"))->isChecked());
    QVERIFY(!reloaded.findChild<QRadioButton*>(QStringLiteral("packageFormat5"))->isChecked());
    QCOMPARE(reloaded.currentSettings().packageFormat, PackageFormat::assistant67);
    QVERIFY(!reloaded.hasUnsavedChanges());
  }

  // No load happens here. The combo box order gives the index meanings used in the other tests: 0
  // is keep, 1 is remove and 2 is retry. The edits start as 100, 0 and 100; `loadShowsFileValues`
  // shows that a load empties them when the keys are absent.
  void pageListsEveryChoiceInOrder() {
    PageFixture fixture;
    QComboBox* policy = fixture.policy();
    QCOMPARE(policy->count(), 3);
    QCOMPARE(policy->itemText(0), QStringLiteral("保持不变"));
    QCOMPARE(policy->itemText(1), QStringLiteral("删除图片"));
    QCOMPARE(policy->itemText(2), QStringLiteral("重新下载 仍失败删除"));
    // The form texts before any load.
    QCOMPARE(fixture.edit("pricePercent")->text(), QStringLiteral("100"));
    QCOMPARE(fixture.edit("priceDecimals")->text(), QStringLiteral("0"));
    QCOMPARE(fixture.edit("stockCount")->text(), QStringLiteral("100"));
  }
};

// `QTEST_MAIN` creates the application object the widgets need. The moc include is required
// because the `Q_OBJECT` test class is declared in this .cpp file.
QTEST_MAIN(ConfigPageTest)
#include "configPageTest.moc"
