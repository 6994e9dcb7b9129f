#include "app/Banner.h"

#include <QHBoxLayout>
#include <QPainter>

namespace shopmover {

namespace {
// The pictures' right-hand end (their ornament) keeps its width when the
// strip grows; the part left of it stretches.
constexpr int kOrnamentWidth = 135;
}  // namespace

Banner::Banner(QWidget* parent) : QWidget(parent), caption_(new QLabel(this)) {
  setFixedHeight(kHeight);
  setAttribute(Qt::WA_OpaquePaintEvent);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(16, 0, 64, 0);
  layout->addWidget(caption_);
  caption_->setAttribute(Qt::WA_TranslucentBackground);
  caption_->setStyleSheet(QStringLiteral("color: #5a2a12; background: transparent;"));
  QFont font = caption_->font();
  font.setPixelSize(13);
  caption_->setFont(font);
}

void Banner::display(const QString& svgResource, const QString& caption) {
  if (svgResource != picture_) {
    picture_ = svgResource;
    renderer_.load(svgResource);
    update();
  }
  caption_->setText(caption);
}

void Banner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(0xfd, 0xee, 0xe3));
  if (!renderer_.isValid()) return;
  const QSize natural = renderer_.defaultSize();
  const int stretched = width() - kOrnamentWidth;
  const int ornamentLeft = natural.width() - kOrnamentWidth;
  renderer_.setViewBox(QRectF(0, 0, ornamentLeft, natural.height()));
  renderer_.render(&painter, QRectF(0, 0, stretched, height()));
  renderer_.setViewBox(QRectF(ornamentLeft, 0, kOrnamentWidth, natural.height()));
  renderer_.render(&painter, QRectF(stretched, 0, kOrnamentWidth, height()));
  renderer_.setViewBox(QRectF(QPointF(0, 0), natural));
}

}  // namespace shopmover
