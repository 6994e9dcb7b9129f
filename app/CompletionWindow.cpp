#include "app/CompletionWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "app/textBridge.h"

namespace shopmover {

namespace {
constexpr int kRightGap = 10;
constexpr int kBottomGap = 30;

// What the window says above the counts.
QString headingOf(const RunCompletion& completion) {
  if (completion.packageWritten) return QStringLiteral("复制已经完成：");
  QString heading = QStringLiteral("没有写入数据包：%1（%2）\n")
                        .arg(fromGbk(completion.packagePath), fromGbk(completion.writeError));
  heading += completion.rowsKeptAt.empty()
                 ? QStringLiteral("已采集的宝贝没能保存。")
                 : QStringLiteral("已采集的宝贝保存在：%1").arg(fromGbk(completion.rowsKeptAt));
  return heading;
}
}  // namespace

CompletionWindow::CompletionWindow(const RunCompletion& completion, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      heading_(new QLabel(headingOf(completion), this)),
      total_(new QLabel(QStringLiteral("下载总数： %1").arg(completion.total), this)),
      succeeded_(new QLabel(QStringLiteral("成功下载： %1").arg(completion.succeeded), this)),
      failed_(new QLabel(QStringLiteral("下载失败： %1").arg(completion.failed), this)),
      picturesFailed_(
          new QLabel(QStringLiteral("图片失败： %1").arg(completion.picturesFailed), this)) {
  setWindowTitle(completion.packageWritten ? QStringLiteral("复制完成！")
                                           : QStringLiteral("数据包没有写入！"));
  setAttribute(Qt::WA_DeleteOnClose);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(18, 14, 18, 14);
  layout->setSpacing(8);
  heading_->setWordWrap(true);
  heading_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(heading_);
  for (QLabel* count : {total_, succeeded_, failed_, picturesFailed_}) {
    count->setIndent(16);
    layout->addWidget(count);
  }
  if (!completion.failedListPath.empty()) {
    retry_ = new QPushButton(QStringLiteral("重新采集失败的宝贝"), this);
    layout->addWidget(retry_);
    connect(retry_, &QPushButton::clicked, this,
            [this, list = fromGbk(completion.failedListPath)] { emit retryRequested(list); });
  }
  layout->addStretch();
  // A failure's heading wraps within a wider window.
  if (!completion.packageWritten) heading_->setMinimumWidth(2 * kWidth);
  const QSize hint = sizeHint();
  setFixedSize(std::max(kWidth, hint.width()), std::max(kHeight, hint.height()));

  // The lower right corner of the screen the window opens on.
  if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    move(area.x() + area.width() - width() - kRightGap,
         area.y() + area.height() - height() - kBottomGap);
  }
}

}  // namespace shopmover
