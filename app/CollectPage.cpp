#include "app/CollectPage.h"

#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <utility>

#include "app/FileDialog.h"
#include "app/MessageBox.h"
#include "app/textBridge.h"
#include "sources/addSource.h"
#include "text/gbkText.h"

namespace shopmover {

namespace {

constexpr int kButtonWidth = 96;

struct ModeTexts {
  const char* caption;
  const char* prompt;
};

ModeTexts textsOf(SourceMode mode) {
  switch (mode) {
    case SourceMode::SingleItem:
      return {"宝贝地址：", "请输入宝贝地址"};
    case SourceMode::List:
      return {"列表地址：", "请输入列表地址"};
    case SourceMode::Store:
      return {"店铺地址：", "请输入店铺地址"};
    case SourceMode::None:
      break;
  }
  return {"宝贝地址：", ""};
}

bool isAddressPrompt(const QString& text) {
  for (SourceMode mode : {SourceMode::SingleItem, SourceMode::List, SourceMode::Store}) {
    if (text == QString::fromUtf8(textsOf(mode).prompt)) return true;
  }
  return false;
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
      addressCaption_(new QLabel(QString::fromUtf8(textsOf(SourceMode::None).caption), this)),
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
      listHost_(*model_, *logBox_) {
  addressCaption_->setObjectName(QStringLiteral("透明标签1"));
  addressBox_->setObjectName(QStringLiteral("编辑框1"));
  addressBox_->installEventFilter(this);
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
  layout->addLayout(buildListArea());
  layout->addLayout(buildProgressRow());
  layout->addLayout(buildPathRow());
  layout->addWidget(logBox_, 1);

  connect(addButton_, &QPushButton::clicked, this, &CollectPage::addToList);
  connect(&addition_, &QFutureWatcher<void>::finished, this,
          [this] { addButton_->setEnabled(true); });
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
    showCrawlProgress();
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
  area->addWidget(listView_);
  area->addLayout(buttons);
  area->addStretch();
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
  listView_->setRunDirectory(std::move(setup.runDirectory));
  crawl_ = std::make_unique<ListingCrawl>(listHost_, services_.itemHost);
  runHost_ = std::make_unique<GuiRunHost>(
      model_->list(), *logBox_, std::move(setup.settings), this,
      [this](const RunCompletion& completion) { finishRun(completion); });
  run_ = std::make_unique<CollectionRun>(*runHost_, setup.keys, services_);
  addButton_->setEnabled(true);
  showRunIdle();
}

void CollectPage::chooseSourceMode(SourceMode mode) {
  const ModeTexts texts = textsOf(mode);
  addressCaption_->setText(QString::fromUtf8(texts.caption));
  if (mode != sourceMode_) addressBox_->setText(QString::fromUtf8(texts.prompt));
  sourceMode_ = mode;
}

bool CollectPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == addressBox_) {
    if (event->type() == QEvent::FocusOut) {
      restoreAddressPrompt();
    } else if (event->type() == QEvent::MouseButtonPress &&
               static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      clearAddressPrompt();
    }
  }
  return QWidget::eventFilter(watched, event);
}

void CollectPage::restoreAddressPrompt() {
  if (addressBox_->text().isEmpty())
    addressBox_->setText(QString::fromUtf8(textsOf(sourceMode_).prompt));
}

void CollectPage::clearAddressPrompt() {
  if (isAddressPrompt(addressBox_->text())) addressBox_->clear();
}

void CollectPage::addToList() {
  if (!crawl_ || addition_.isRunning()) return;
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
  const std::lock_guard lock(packagePathLock_);
  packagePath_ = splitPackagePath(path);
}

PackagePath CollectPage::packagePath() const {
  const std::lock_guard lock(packagePathLock_);
  return packagePath_;
}

void CollectPage::choosePackagePath() {
  const QString chosen =
      FileDialog::fileName(this, FileDialog::Purpose::save, QStringLiteral("逗号分隔符文件(*.csv)"),
                           QStringLiteral("csv"));
  if (chosen.isEmpty()) return;
  std::string path = toGbk(QDir::toNativeSeparators(chosen));
  if (!containsText(path, ".")) path += ".csv";
  setPackagePath(path);
  if (packagePath().baseName.empty()) {
    MessageBox::information(this, QStringLiteral("提示"), QStringLiteral("请检查文件名是否正确！"));
    packagePathBox_->clear();
  }
}

void CollectPage::startRun() {
  if (!run_) return;
  const RunStart start = run_->startRun(toGbk(packagePathBox_->text()));
  if (!start.started) {
    if (!start.refusal.empty()) {
      MessageBox::information(this, QStringLiteral("提示"), fromGbk(start.refusal));
    }
    return;
  }
  runProgress_->setRange(0, run_->completion().total);
  runProgress_->setValue(0);
  runProgress_->setFormat(QStringLiteral("%v/%m"));
  startButton_->setEnabled(false);
  pauseButton_->setText(QStringLiteral("暂停"));
  pauseButton_->setEnabled(true);
  stopButton_->setEnabled(true);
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
}

void CollectPage::showRunIdle() {
  startButton_->setEnabled(run_ != nullptr);
  pauseButton_->setText(QStringLiteral("暂停"));
  pauseButton_->setEnabled(false);
  stopButton_->setEnabled(false);
}

void CollectPage::showRunProgress() {
  if (run_ && run_->running()) runProgress_->setValue(run_->itemsDone());
}

void CollectPage::showCrawlProgress() {
  if (!crawl_) return;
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
    runProgress_->setValue(runProgress_->maximum());
  }
  logBox_->flush();
  completionWindow_ = new CompletionWindow(completion, window());
  connect(completionWindow_, &CompletionWindow::retryRequested, this,
          &CollectPage::loadFailedItems);
  completionWindow_->show();
}

void CollectPage::loadFailedItems(const QString& failedList) {
  if (run_ && run_->running()) return;
  if (!listView_->loadListFile(failedList)) return;
  logBox_->post(logLine(gbk("  已载入采集失败的 " + formatInteger(model_->rowCount()) +
                            " 个宝贝，点“生成数据包”重新采集\r\n")));
  if (completionWindow_) completionWindow_->close();
}

}  // namespace shopmover
