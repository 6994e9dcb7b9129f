#include "app/SplashWindow.h"

#include <QPainter>
#include <QScreen>

#include "app/artwork.h"

namespace shopmover {

namespace {

// The picture box: our artwork with the product name set over it.
class SplashPicture : public QWidget {
 public:
  SplashPicture(const QString& version, QWidget* parent)
      : QWidget(parent), version_(version) {
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect(), artworkPixmap(QStringLiteral("splash"), devicePixelRatioF()));

    QFont title = font();
    title.setPixelSize(30);
    title.setBold(true);
    title.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    painter.setFont(title);
    painter.setPen(QColor(0, 0, 0, 60));
    painter.drawText(QRect(0, 171, width(), 42), Qt::AlignHCenter | Qt::AlignVCenter,
                     QStringLiteral("店铺搬家助手"));
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 169, width(), 42), Qt::AlignHCenter | Qt::AlignVCenter,
                     QStringLiteral("店铺搬家助手"));

    QFont subtitle = font();
    subtitle.setPixelSize(14);
    subtitle.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    painter.setFont(subtitle);
    painter.setPen(QColor(255, 255, 255, 220));
    painter.drawText(QRect(0, 214, width(), 20), Qt::AlignHCenter | Qt::AlignVCenter,
                     QStringLiteral("ShopMover  ") + version_);
  }

 private:
  QString version_;
};

}  // namespace

SplashWindow::SplashWindow(const QString& version, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint),
      status_(new QLabel(this)),
      progress_(new QProgressBar(this)) {
  setFixedSize(460, 334);
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, QColor(0xfb, 0xf4, 0xee));
  setPalette(colours);

  auto* picture = new SplashPicture(version, this);
  picture->setGeometry(0, 0, 460, 280);

  status_->setGeometry(70, 285, 320, 16);
  status_->setAlignment(Qt::AlignCenter);
  status_->setStyleSheet(QStringLiteral("color: #6b3216; font-size: 12px;"));

  progress_->setGeometry(16, 304, 427, 24);
  progress_->setRange(0, 100);
  progress_->setValue(0);
  progress_->setTextVisible(false);
  progress_->setStyleSheet(QStringLiteral(
      "QProgressBar { border: 1px solid #d9b59f; border-radius: 3px; background: #ffffff; }"
      "QProgressBar::chunk { border-radius: 2px; background: qlineargradient(x1:0, y1:0, x2:0, "
      "y2:1, stop:0 #d2602f, stop:1 #a63f14); }"));

  if (const QScreen* screen = this->screen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

void SplashWindow::setStatus(const QString& text) { status_->setText(text); }

void SplashWindow::setProgress(int percent) { progress_->setValue(percent); }

}  // namespace shopmover
