#include "app/ToolBar.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

#include "app/artwork.h"

namespace shopmover {

namespace {

constexpr int kIconSize = 32;
constexpr int kIconTop = 5;
constexpr int kCaptionTop = 39;
constexpr int kCaptionHeight = 17;

}  // namespace

ToolBar::ToolBar(QWidget* parent) : QWidget(parent) {
  // Every pixel is painted in paintEvent; skipping the background erase is
  // what keeps hover changes free of flicker.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
}

void ToolBar::addItem(const QString& caption, const QString& picture) {
  items_.push_back({caption, picture, {}});
  iconPixelRatio_ = 0;
  if (selected_ == 0) selected_ = 1;
  update();
}

void ToolBar::addSeparatorAfter(int item) {
  separatorsAfter_.push_back(item);
  update();
}

QString ToolBar::caption(int item) const {
  return item >= 1 && item <= itemCount() ? items_[item - 1].caption : QString();
}

QRect ToolBar::itemRect(int item) {
  return QRect((item - 1) * kItemWidth + kGap * item, 0, kItemWidth, kItemHeight);
}

int ToolBar::itemAtX(int x) const {
  for (int item = 1; item <= itemCount(); ++item) {
    const QRect span = itemRect(item);
    if (x > span.left() && x < span.left() + kItemWidth) return item;
  }
  return 0;
}

QSize ToolBar::sizeHint() const {
  return {itemRect(std::max(itemCount(), 1)).right() + kGap + 1, kItemHeight + 6};
}

void ToolBar::loadIconsFor(qreal pixelRatio) {
  for (Item& item : items_) item.icon = artworkPixmap(item.picture, pixelRatio);
  iconPixelRatio_ = pixelRatio;
}

void ToolBar::paintEvent(QPaintEvent* event) {
  if (iconPixelRatio_ != devicePixelRatioF()) loadIconsFor(devicePixelRatioF());
  QPainter painter(this);
  painter.fillRect(event->rect(), kBackground);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  for (int item = 1; item <= itemCount(); ++item) {
    if (itemRect(item).intersects(event->rect())) paintItem(painter, item);
  }
  painter.setRenderHint(QPainter::Antialiasing, false);
  for (int after : separatorsAfter_) {
    const int x = separatorX(after);
    painter.setPen(QColor(0, 0, 0, 60));
    painter.drawLine(x, 4, x, kItemHeight);
    painter.setPen(QColor(255, 255, 255, 70));
    painter.drawLine(x + 1, 4, x + 1, kItemHeight);
  }
}

void ToolBar::paintItem(QPainter& painter, int item) {
  const QRectF frame = QRectF(itemRect(item)).adjusted(0.5, 2.5, -0.5, -0.5);
  QColor fill = Qt::transparent;
  QColor border = Qt::transparent;
  if (item == pressed_) {
    fill = QColor(0, 0, 0, 45);
    border = QColor(0, 0, 0, 50);
  } else if (item == selected_) {
    fill = QColor(255, 255, 255, 48);
    border = QColor(255, 255, 255, 110);
  } else if (item == hovered_) {
    fill = QColor(255, 255, 255, 26);
    border = QColor(255, 255, 255, 60);
  }
  painter.setPen(border);
  painter.setBrush(fill);
  painter.drawRoundedRect(frame, 4, 4);

  const QRect span = itemRect(item);
  const QPoint pressShift = item == pressed_ ? QPoint(0, 1) : QPoint();
  painter.drawPixmap(QPoint(span.left() + (kItemWidth - kIconSize) / 2, kIconTop) + pressShift,
                     items_[item - 1].icon);
  QFont font = painter.font();
  font.setPixelSize(12);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(
      QRect(span.left(), kCaptionTop, kItemWidth, kCaptionHeight).translated(pressShift),
      Qt::AlignCenter, items_[item - 1].caption);
}

void ToolBar::repaintItem(int item) {
  if (item >= 1 && item <= itemCount()) update(itemRect(item));
}

void ToolBar::setHovered(int item) {
  if (item == hovered_) return;
  repaintItem(hovered_);
  hovered_ = item;
  repaintItem(hovered_);
}

void ToolBar::setPressed(int item) {
  if (item == pressed_) return;
  repaintItem(pressed_);
  pressed_ = item;
  repaintItem(pressed_);
}

void ToolBar::mouseMoveEvent(QMouseEvent* event) {
  const int item = itemAtX(qFloor(event->position().x()));
  setHovered(item);
  if (event->buttons() & Qt::LeftButton) setPressed(item);
}

void ToolBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) setPressed(itemAtX(qFloor(event->position().x())));
}

void ToolBar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  setPressed(0);
  const int item = itemAtX(qFloor(event->position().x()));
  if (item == 0 || item == selected_) return;
  select(item);
  emit itemClicked(item);
}

void ToolBar::select(int item) {
  if (item < 1 || item > itemCount() || item == selected_) return;
  const int previous = selected_;
  selected_ = item;
  repaintItem(previous);
  repaintItem(selected_);
}

void ToolBar::leaveEvent(QEvent*) {
  setHovered(0);
  setPressed(0);
}

}  // namespace shopmover
