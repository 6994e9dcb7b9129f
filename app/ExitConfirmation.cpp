#include "app/ExitConfirmation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/artwork.h"

namespace shopmover {

ExitConfirmation::ExitConfirmation(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint),
      confirm_(new QPushButton(QStringLiteral("确 定"), this)),
      cancel_(new QPushButton(QStringLiteral("取 消"), this)) {
  setWindowTitle(QStringLiteral("退出程序？"));
  setFixedSize(273, 163);
  setModal(true);

  auto* icon = new QLabel(this);
  icon->setPixmap(artworkPixmap(QStringLiteral("exitQuestion"), devicePixelRatioF()));
  icon->setFixedSize(48, 48);
  auto* question = new QLabel(QStringLiteral("你是否确定退出程序！"), this);
  QFont font = question->font();
  font.setPixelSize(14);
  question->setFont(font);

  auto* message = new QHBoxLayout;
  message->setSpacing(14);
  message->addStretch();
  message->addWidget(icon);
  message->addWidget(question);
  message->addStretch();

  for (QPushButton* button : {confirm_, cancel_}) button->setFixedSize(80, 28);
  confirm_->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(16);
  buttons->addStretch();
  buttons->addWidget(confirm_);
  buttons->addWidget(cancel_);
  buttons->addStretch();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 20, 12, 18);
  layout->addLayout(message);
  layout->addStretch();
  layout->addLayout(buttons);

  connect(confirm_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

}  // namespace shopmover
