#include "app/CompletionWindow.h"

#include <QFileInfo>
#include <QVBoxLayout>

#include "app/desktopOpen.h"
#include "app/textBridge.h"

namespace shopmover {

CompletionWindow::CompletionWindow(const RunCompletion& completion, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      total_(new QLabel(QStringLiteral("下载总数： %1").arg(completion.total), this)),
      succeeded_(new QLabel(QStringLiteral("成功下载： %1").arg(completion.succeeded), this)),
      failed_(new QLabel(QStringLiteral("下载失败： %1").arg(completion.failed), this)),
      buttons_(new QHBoxLayout),
      openFolder_(new QPushButton(QStringLiteral("打开文件夹"), this)),
      ok_(new QPushButton(QStringLiteral("确定"), this)) {
  setWindowTitle(QStringLiteral("复制完成！"));
  setAttribute(Qt::WA_DeleteOnClose);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(18, 14, 18, 12);
  layout->setSpacing(8);
  layout->addWidget(new QLabel(QStringLiteral("复制已经完成："), this));
  for (QLabel* count : {total_, succeeded_, failed_}) {
    count->setIndent(16);
    layout->addWidget(count);
  }
  layout->addSpacing(6);
  buttons_->setSpacing(8);
  buttons_->addStretch();
  buttons_->addWidget(openFolder_);
  buttons_->addWidget(ok_);
  layout->addLayout(buttons_);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  ok_->setDefault(true);

  const QString folder = QFileInfo(fromGbk(completion.packagePath)).absolutePath();
  connect(openFolder_, &QPushButton::clicked, this,
          [this, folder] { openLocalPath(this, folder, QStringLiteral("文件夹")); });
  connect(ok_, &QPushButton::clicked, this, &QWidget::close);
}

QPushButton* CompletionWindow::addButton(const QString& caption) {
  auto* button = new QPushButton(caption, this);
  buttons_->insertWidget(buttons_->indexOf(ok_), button);
  return button;
}

void CompletionWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (const QWidget* owner = parentWidget()) {
    move(owner->window()->frameGeometry().center() - QPoint(width() / 2, height() / 2));
  }
}

}  // namespace shopmover
