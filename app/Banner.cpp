#include "app/Banner.h"

#include <QHBoxLayout>
#include <QPainter>

#include "app/artwork.h"

namespace shopmover {

namespace {
// The pictures' right-hand end (their ornament) keeps its width when the
// strip grows; the part left of it stretches.
constexpr int kOrnamentWidth = 135;
constexpr int kEdgeWidth = 8;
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

void Banner::display(const QString& picture, const QString& caption) {
  if (picture != picture_) {
    picture_ = picture;
    artwork_ = QPixmap();
    update();
  }
  caption_->setText(caption);
}

void Banner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(0xfd, 0xee, 0xe3));
  if (picture_.isEmpty()) return;
  if (artwork_.isNull() || artworkRatio_ != devicePixelRatioF()) {
    artworkRatio_ = devicePixelRatioF();
    artwork_ = artworkPixmap(picture_, artworkRatio_);
  }
  const qreal ratio = artwork_.devicePixelRatio();
  // Smoothing only where the screen's scaling lies between two renderings:
  // it would blur the stretched paper and the ornament's half-pixel edges.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, ratio != artworkRatio_);
  const QSize natural = artwork_.deviceIndependentSize().toSize();
  // The left edge and the ornament at the right keep their size; the plain
  // paper between them stretches with the window.
  const int paperLeft = kEdgeWidth;
  const int paperRight = natural.width() - kOrnamentWidth;
  const auto source = [ratio](int left, int right, int height) {
    return QRectF(left * ratio, 0, (right - left) * ratio, height * ratio);
  };
  painter.drawPixmap(QRectF(0, 0, paperLeft, height()), artwork_,
                     source(0, paperLeft, natural.height()));
  painter.drawPixmap(QRectF(paperLeft, 0, width() - kOrnamentWidth - paperLeft, height()),
                     artwork_, source(paperLeft, paperRight, natural.height()));
  painter.drawPixmap(QRectF(width() - kOrnamentWidth, 0, kOrnamentWidth, height()), artwork_,
                     source(paperRight, natural.width(), natural.height()));
}

}  // namespace shopmover
