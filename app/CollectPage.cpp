#include "app/CollectPage.h"

#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <utility>

#include "app/FileDialog.h"
#include "app/LastPackage.h"
#include "app/MessageBox.h"
#include "app/ResumeQuestion.h"
#include "app/textBridge.h"
#include "collect/package/packageTarget.h"
#include "sources/addSource.h"
#include "text/gbkText.h"

namespace shopmover {

namespace {

constexpr int kButtonWidth = 96;
// The share of the page's height the list and the log get as it grows.
constexpr int kListStretch = 3;
constexpr int kLogStretch = 2;

struct ModeTexts {
  const char* caption;
  const char* prompt;
};

ModeTexts textsOf(SourceMode mode) {
  switch (mode) {
    case SourceMode::singleItem:
      return {"宝贝地址：", "请输入宝贝地址"};
    case SourceMode::list:
      return {"列表地址：", "请输入列表地址"};
    case SourceMode::store:
      return {"店铺地址：", "请输入店铺地址"};
    case SourceMode::none:
      break;
  }
  return {"宝贝地址：", ""};
}

QPushButton* button(const QString& caption, const QString& name, QWidget* parent) {
  auto* made = new QPushButton(caption, parent);
  made->setObjectName(name);
  return made;
}

}  // namespace

CollectPage::CollectPage(QWidget* parent)
    : QWidget(parent),
      model_(new ItemListModel(this)),
      logBox_(new LogBox(this)),
      addressCaption_(new QLabel(QString::fromUtf8(textsOf(SourceMode::none).caption), this)),
      addressBox_(new QLineEdit(this)),
      addButton_(button(QStringLiteral("添加到列表"), QStringLiteral("添加到列表"), this)),
      listView_(new ItemListView(*model_, this)),
      countLabel_(new QLabel(QStringLiteral("0"), this)),
      deleteButton_(button(QStringLiteral("删除"), QStringLiteral("删除"), this)),
      clearButton_(button(QStringLiteral("清空"), QStringLiteral("清空"), this)),
      importButton_(button(QStringLiteral("导入列表"), QStringLiteral("导入列表"), this)),
      exportButton_(button(QStringLiteral("导出列表"), QStringLiteral("导出列表"), this)),
      startButton_(button(QStringLiteral("生成数据包"), QStringLiteral("开始"), this)),
      pauseButton_(button(QStringLiteral("暂停"), QStringLiteral("暂停按钮"), this)),
      stopButton_(button(QStringLiteral("停止"), QStringLiteral("停止按钮"), this)),
      runProgress_(new QProgressBar(this)),
      crawlProgress_(new QLabel(this)),
      packagePathBox_(new QLineEdit(this)),
      changePathButton_(button(QStringLiteral("更改"), QStringLiteral("更改"), this)),
      listKeeper_(*model_),
      listHost_(*model_, *logBox_) {
  addressCaption_->setObjectName(QStringLiteral("透明标签1"));
  addressBox_->setObjectName(QStringLiteral("编辑框1"));
  countLabel_->setObjectName(QStringLiteral("透明标签4"));
  packagePathBox_->setObjectName(QStringLiteral("编辑框3"));
  // Empty until a run gives it a total.
  runProgress_->setFormat(QString());
  runProgress_->setRange(0, 1);
  runProgress_->setValue(0);
  runProgress_->setFixedWidth(180);
  crawlProgress_->setStyleSheet(QStringLiteral("color: #606060;"));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 8, 10, 8);
  layout->setSpacing(5);
  layout->addLayout(buildAddressRow());
  layout->addLayout(buildListArea(), kListStretch);
  layout->addLayout(buildProgressRow());
  layout->addLayout(buildPathRow());
  layout->addWidget(logBox_, kLogStretch);
  logBox_->setMinimumHeight(60);
  logBox_->setTabChangesFocus(true);
  // Tab goes round the page in reading order.
  QWidget* tabOrder[] = {addressBox_,  addButton_,    listView_,       deleteButton_,
                         clearButton_, importButton_, exportButton_,   startButton_,
                         pauseButton_, stopButton_,   packagePathBox_, changePathButton_,
                         logBox_};
  for (size_t i = 1; i < std::size(tabOrder); ++i) setTabOrder(tabOrder[i - 1], tabOrder[i]);

  connect(addButton_, &QPushButton::clicked, this, &CollectPage::addToList);
  connect(addressBox_, &QLineEdit::returnPressed, this, &CollectPage::addToList);
  connect(&addition_, &QFutureWatcher<void>::finished, this, &CollectPage::showListEditable);
  connect(listView_, &ItemListView::importStarted, this, [this] {
    crawlProgress_->setText(QStringLiteral("正在导入列表…"));
    showListEditable();
    showRunIdle();
  });
  connect(listView_, &ItemListView::importProgress, this, [this](int percent) {
    crawlProgress_->setText(QStringLiteral("正在导入列表：%1%").arg(percent));
  });
  connect(listView_, &ItemListView::importFinished, this, [this] {
    crawlProgress_->clear();
    showListEditable();
    showRunIdle();
  });
  connect(deleteButton_, &QPushButton::clicked, listView_, &ItemListView::deleteSelectedRows);
  connect(clearButton_, &QPushButton::clicked, listView_, &ItemListView::clearRows);
  connect(importButton_, &QPushButton::clicked, listView_, &ItemListView::importList);
  connect(exportButton_, &QPushButton::clicked, listView_, &ItemListView::exportList);
  connect(listView_, &ItemListView::lineLogged, logBox_, &LogBox::post);
  connect(startButton_, &QPushButton::clicked, this, &CollectPage::startRun);
  connect(pauseButton_, &QPushButton::clicked, this, &CollectPage::togglePause);
  connect(stopButton_, &QPushButton::clicked, this, &CollectPage::stopRun);
  connect(changePathButton_, &QPushButton::clicked, this, &CollectPage::choosePackagePath);
  // The count always shows the rows in the list, whoever changed them.
  connect(model_, &ItemListModel::rowCountChanged, this, [this](int count) {
    countLabel_->setText(QString::number(count));
    if (count == 0 && !(run_ && run_->running())) {
      showListEmptied();
    } else {
      showCrawlProgress();
    }
  });
  connect(logBox_, &LogBox::linesShown, this, [this] {
    showRunProgress();
    showCrawlProgress();
  });

  addButton_->setEnabled(false);
  showRunIdle();
  startButton_->setEnabled(false);
}

CollectPage::~CollectPage() {
  // The add in flight uses the crawl and the list host: let it end first.
  addition_.waitForFinished();
}

QLayout* CollectPage::buildAddressRow() {
  auto* row = new QHBoxLayout;
  row->addWidget(addressCaption_);
  row->addWidget(addressBox_, 1);
  addButton_->setFixedWidth(kButtonWidth);
  row->addWidget(addButton_);
  return row;
}

QLayout* CollectPage::buildListArea() {
  auto* buttons = new QVBoxLayout;
  buttons->setSpacing(4);
  for (QPushButton* listButton : {deleteButton_, clearButton_, importButton_, exportButton_}) {
    listButton->setFixedWidth(kButtonWidth);
    buttons->addWidget(listButton);
  }
  auto* rule = new QFrame(this);
  rule->setFrameShape(QFrame::HLine);
  rule->setFrameShadow(QFrame::Sunken);
  buttons->addSpacing(4);
  buttons->addWidget(rule);
  buttons->addSpacing(4);
  for (QPushButton* runButton : {startButton_, pauseButton_, stopButton_}) {
    runButton->setFixedWidth(kButtonWidth);
    buttons->addWidget(runButton);
  }
  buttons->addStretch();

  auto* area = new QHBoxLayout;
  area->addWidget(listView_, 1);
  area->addLayout(buttons);
  return area;
}

QLayout* CollectPage::buildProgressRow() {
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("宝贝数："), this));
  row->addWidget(countLabel_);
  row->addSpacing(16);
  row->addWidget(crawlProgress_);
  row->addStretch();
  row->addWidget(new QLabel(QStringLiteral("采集进度："), this));
  row->addWidget(runProgress_);
  return row;
}

QLayout* CollectPage::buildPathRow() {
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("保存路径："), this));
  row->addWidget(packagePathBox_, 1);
  changePathButton_->setFixedWidth(kButtonWidth);
  row->addWidget(changePathButton_);
  return row;
}

void CollectPage::setUp(CollectPageSetup setup) {
  if (run_) return;
  services_ = std::move(setup.services);
  listKeeper_.keepIn(setup.runDirectory / "options" / "itemList.txt");
  runDirectory_ = setup.runDirectory;
  listView_->setRunDirectory(std::move(setup.runDirectory));
  crawl_ = std::make_unique<ListingCrawl>(listHost_, services_);
  runHost_ = std::make_unique<GuiRunHost>(
      model_->list(), *logBox_, std::move(setup.settings), this,
      [this](const RunCompletion& completion) { finishRun(completion); });
  run_ = std::make_unique<CollectionRun>(*runHost_, setup.keys, services_);
  showListEditable();
  showRunIdle();
}

bool CollectPage::useKeys(const AppKeyList& keys) {
  if (!run_ || run_->running()) return false;
  run_ = std::make_unique<CollectionRun>(*runHost_, keys, services_);
  return true;
}

void CollectPage::chooseSourceMode(SourceMode mode) {
  const ModeTexts texts = textsOf(mode);
  addressCaption_->setText(QString::fromUtf8(texts.caption));
  addressBox_->setPlaceholderText(QString::fromUtf8(texts.prompt));
  if (mode != sourceMode_) addressBox_->clear();
  sourceMode_ = mode;
}

void CollectPage::addToList() {
  if (!crawl_ || addition_.isRunning() || (run_ && run_->running())) return;
  crawlProgressShown_ = true;
  // The page fetch may take up to the request time limit: off the UI thread,
  // with the button held until the add has ended.
  addButton_->setEnabled(false);
  addition_.setFuture(
      QtConcurrent::run([this, address = toGbk(addressBox_->text()), mode = sourceMode_] {
        addSourceToList(address, mode, services_, listHost_, *crawl_);
      }));
}

void CollectPage::setPackagePath(const std::string& path) {
  packagePathBox_->setText(fromGbk(path));
  packagePath_ = splitPackagePath(path);
}

void CollectPage::choosePackagePath() {
  const QString chosen = FileDialog::fileName(
      this, FileDialog::Purpose::save, QStringLiteral("逗号分隔符文件(*.csv)"),
      QStringLiteral("csv"), QStringLiteral("选择数据包的保存位置"), packagePathBox_->text());
  if (chosen.isEmpty()) return;
  std::string path = toGbk(QDir::toNativeSeparators(chosen));
  if (!containsText(path, ".")) path += ".csv";
  setPackagePath(path);
  if (packagePath().baseName.empty()) {
    MessageBox::information(this, QStringLiteral("提示"), QStringLiteral("请检查文件名是否正确！"));
    packagePathBox_->clear();
    return;
  }
  if (!runDirectory_.empty()) keepLastPackagePath(runDirectory_, path);
}

bool CollectPage::mayReplacePackage(const PackageLocation& location, JournalChoice choice) {
  if (!replacesPackage(location, choice)) return true;
  return MessageBox::confirm(this, QStringLiteral("提示"),
                             QStringLiteral("数据包已经存在，要覆盖它吗？\n%1\n"
                                            "新的数据包写好之后，原有的图片中不再用到的才会被删除；"
                                            "中途停止或中断时，原有的数据包保持完整。")
                                 .arg(fromGbk(location.package.text)));
}

void CollectPage::startRun() {
  if (!run_ || listView_->importing()) return;
  if (model_->rowCount() == 0) {
    MessageBox::information(this, QStringLiteral("提示"), QStringLiteral("列表为空"));
    return;
  }
  if (runGate_ && !runGate_()) return;
  RunPlan plan = run_->planRun(toGbk(packagePathBox_->text()));
  const std::optional<JournalChoice> choice = askAboutUnfinishedRun(this, *run_, plan);
  if (choice) startPlannedRun(std::move(plan), *choice);
}

void CollectPage::offerUnfinishedRun() {
  if (!run_ || run_->running() || listView_->importing() || model_->rowCount() == 0) return;
  RunPlan plan = run_->planRun(toGbk(packagePathBox_->text()));
  // A journal that cannot go on is for the seller to meet at 生成数据包, not
  // a question before they have asked for anything.
  if (run_->checkJournal(plan).state != JournalCheck::State::resumable) return;
  const std::optional<JournalChoice> choice = askAboutUnfinishedRun(this, *run_, plan);
  if (!choice || (runGate_ && !runGate_())) return;
  startPlannedRun(std::move(plan), *choice);
}

void CollectPage::startPlannedRun(RunPlan plan, JournalChoice choice) {
  if (!mayReplacePackage(plan.location, choice)) return;
  const std::string chosenPath = toGbk(packagePathBox_->text());
  const RunStart start = run_->startRun(std::move(plan), choice);
  if (!start.started) {
    if (!start.refusal.empty()) {
      MessageBox::information(this, QStringLiteral("提示"), fromGbk(start.refusal));
    }
    return;
  }
  keepLastPackagePath(runDirectory_, chosenPath);
  runProgress_->setRange(0, run_->completion().total);
  runProgress_->setValue(0);
  runProgress_->setFormat(QStringLiteral("%v/%m"));
  startButton_->setEnabled(false);
  pauseButton_->setText(QStringLiteral("暂停"));
  pauseButton_->setEnabled(true);
  stopButton_->setEnabled(true);
  showListEditable();
}

void CollectPage::togglePause() {
  if (!run_) return;
  const bool paused = run_->togglePause();
  pauseButton_->setText(paused ? QStringLiteral("继续") : QStringLiteral("暂停"));
}

void CollectPage::stopRun() {
  if (!run_) return;
  run_->stopRun();
  showRunIdle();
  showListEditable();
}

void CollectPage::showListEditable() {
  const bool running = run_ && run_->running();
  const bool importing = listView_->importing();
  listView_->setEditingLocked(running);
  addButton_->setEnabled(crawl_ && !running && !addition_.isRunning());
  for (QPushButton* listButton : {deleteButton_, clearButton_, importButton_}) {
    listButton->setEnabled(!running && !importing);
  }
}

void CollectPage::showRunIdle() {
  startButton_->setEnabled(run_ != nullptr && !listView_->importing());
  pauseButton_->setText(QStringLiteral("暂停"));
  pauseButton_->setEnabled(false);
  stopButton_->setEnabled(false);
}

void CollectPage::showRunProgress() {
  if (run_ && run_->running()) runProgress_->setValue(run_->itemsDone());
}

void CollectPage::showListEmptied() {
  crawlProgressShown_ = false;
  crawlProgress_->clear();
  runProgress_->setFormat(QString());
  runProgress_->setRange(0, 1);
  runProgress_->setValue(0);
}

void CollectPage::showCrawlProgress() {
  if (!crawl_ || !crawlProgressShown_) return;
  const CrawlSettings crawl = crawl_->settings();
  if (crawl.pageTotal <= 0) return;
  crawlProgress_->setText(
      QStringLiteral("列表页：%1/%2").arg(crawl.pagesClaimed).arg(crawl.pageTotal));
}

void CollectPage::finishRun(const RunCompletion& completion) {
  // A new run may have started before this notice of the last one arrived;
  // its buttons and progress stay.
  if (!run_->running()) {
    showRunIdle();
    showListEditable();
    runProgress_->setValue(runProgress_->maximum());
  }
  logBox_->flush();
  // One completion window at a time: the last run's gives way.
  if (completionWindow_) completionWindow_->close();
  completionWindow_ = new CompletionWindow(completion, window());
  connect(completionWindow_, &CompletionWindow::retryRequested, this,
          &CollectPage::retryFailedItems);
  completionWindow_->show();
}

void CollectPage::retryFailedItems(const QString& failedList) {
  if (!run_ || run_->running() || listView_->importing()) return;
  if (runGate_ && !runGate_()) return;
  RunPlan plan = run_->planRun(toGbk(packagePathBox_->text()));
  // A run whose package could not be written kept its journal unmarked:
  // taking that up retries the failed items all the same.
  const JournalCheck::State journal = run_->checkJournal(plan).state;
  if (journal == JournalCheck::State::retryable || journal == JournalCheck::State::resumable) {
    if (completionWindow_) completionWindow_->close();
    startPlannedRun(std::move(plan), JournalChoice::resume);
    return;
  }
  // Without a journal that can take them up, the failed items are collected
  // into a new package beside the good one, which no run then replaces.
  const std::string retryPath = retryPackagePath(plan.location);
  if (!listView_->replaceWithListFile(failedList)) return;
  setPackagePath(retryPath);
  logBox_->post(logLine(
      gbk("  已载入采集失败的 " + formatInteger(model_->rowCount()) + " 个宝贝，保存路径改为：") +
      retryPath + gbk("，点“生成数据包”重新采集\r\n")));
  if (completionWindow_) completionWindow_->close();
}

}  // namespace shopmover
