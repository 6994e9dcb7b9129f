#include "app/CompletionWindow.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "app/desktopOpen.h"
#include "app/textBridge.h"
#include "collect/package/failedItems.h"

namespace shopmover {
namespace {

// What the window says above the counts.
QString titleOf(const RunCompletion& completion) {
  if (!completion.packageWritten) return QStringLiteral("数据包没有写入！");
  if (completion.failed > 0) return fromGbk(failedRunTitle(completion.failed));
  return QStringLiteral("复制完成！");
}

QString headingOf(const RunCompletion& completion) {
  if (completion.packageWritten) {
    // A run with failed items has not copied everything.
    return completion.failed > 0 ? fromGbk(failedRunTitle(completion.failed))
                                 : QStringLiteral("复制已经完成：");
  }
  if (!completion.failureReasons.empty()) {
    return fromGbk(completion.writeError) + QStringLiteral("：") +
           fromGbk(completion.failureReasons) +
           QStringLiteral("\n采集记录保存在：%1").arg(fromGbk(completion.rowsKeptAt));
  }
  QString heading = QStringLiteral("没有写入数据包：%1（%2）\n")
                        .arg(fromGbk(completion.packagePath), fromGbk(completion.writeError));
  heading += completion.rowsKeptAt.empty()
                 ? QStringLiteral("已采集的宝贝没能保存。")
                 : QStringLiteral("已采集的宝贝保存在：%1").arg(fromGbk(completion.rowsKeptAt));
  return heading;
}

}  // namespace

CompletionWindow::CompletionWindow(const RunCompletion& completion, QWidget* parent)
    // A dialog window: the window manager keeps it above the window it belongs to.
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      heading_(new QLabel(headingOf(completion), this)),
      total_(new QLabel(QStringLiteral("下载总数： %1").arg(completion.total), this)),
      succeeded_(new QLabel(QStringLiteral("成功下载： %1").arg(completion.succeeded), this)),
      failed_(new QLabel(QStringLiteral("下载失败： %1").arg(completion.failed), this)),
      picturesFailed_(
          new QLabel(QStringLiteral("图片失败： %1").arg(completion.picturesFailed), this)),
      descriptionPicturesFailed_(new QLabel(
          QStringLiteral("描述图片失败： %1").arg(completion.descriptionPicturesFailed), this)),
      buttons_(new QHBoxLayout),
      openFolder_(new QPushButton(QStringLiteral("打开文件夹"), this)),
      ok_(new QPushButton(QStringLiteral("确定"), this)) {
  setWindowTitle(titleOf(completion));
  setAttribute(Qt::WA_DeleteOnClose);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(18, 14, 18, 12);
  layout->setSpacing(8);
  heading_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(heading_);
  for (QLabel* count : {total_, succeeded_, failed_, picturesFailed_, descriptionPicturesFailed_}) {
    count->setIndent(16);
    layout->addWidget(count);
  }
  if (!completion.logPath.empty()) {
    log_ = new QLabel(QStringLiteral("采集日志：%1").arg(fromGbk(completion.logPath)), this);
    log_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(log_);
  }
  layout->addSpacing(6);
  buttons_->setSpacing(8);
  buttons_->addStretch();
  buttons_->addWidget(openFolder_);
  buttons_->addWidget(ok_);
  layout->addLayout(buttons_);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  ok_->setDefault(true);
  // Enter presses the focused button: at first that is 确定.
  ok_->setFocus();

  const QString folder = QFileInfo(fromGbk(completion.packagePath)).absolutePath();
  connect(openFolder_, &QPushButton::clicked, this,
          [this, folder] { openLocalPath(this, folder, QStringLiteral("文件夹")); });
  connect(ok_, &QPushButton::clicked, this, &QWidget::close);
  if (!completion.failedListPath.empty()) {
    retry_ = addButton(QStringLiteral("重新采集失败的宝贝"));
    connect(retry_, &QPushButton::clicked, this,
            [this, list = fromGbk(completion.failedListPath)] { emit retryRequested(list); });
  }
}

QPushButton* CompletionWindow::addButton(const QString& caption) {
  auto* button = new QPushButton(caption, this);
  buttons_->insertWidget(buttons_->indexOf(ok_), button);
  return button;
}

void CompletionWindow::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Outside a QDialog no button is the default one: Enter is given its meaning here.
      if (auto* focused = qobject_cast<QPushButton*>(focusWidget())) {
        focused->click();
      } else {
        ok_->click();
      }
      return;
    case Qt::Key_Escape:
      close();
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

void CompletionWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (const QWidget* owner = parentWidget()) {
    move(owner->window()->frameGeometry().center() - QPoint(width() / 2, height() / 2));
  }
}

}  // namespace shopmover
