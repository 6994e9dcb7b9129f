#pragma once
// The picture toolbar across the top of the main window: items of 65×58 with
// a 5-px gap before each, one of them selected, a separator after item 5.
// A click is the release of the left button; the item is found by the
// pointer's x alone, and the gaps hit nothing. Clicking the selected item does
// nothing; clicking another selects it and emits itemClicked. UI thread only.

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <vector>

namespace shopmover {

class ToolBar : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kItemWidth = 65;
  static constexpr int kItemHeight = 58;
  static constexpr int kGap = 5;
  static constexpr QColor kBackground{179, 71, 24};

  explicit ToolBar(QWidget* parent = nullptr);

  // Appends an item; `picture` names its icon (see app/artwork.h). The first
  // item added becomes the selected one.
  void addItem(const QString& caption, const QString& picture);
  // A vertical rule in the gap after item `item` (1-based).
  void addSeparatorAfter(int item);

  int itemCount() const { return static_cast<int>(items_.size()); }
  QString caption(int item) const;
  int selectedItem() const { return selected_; }
  // Marks `item` selected without running it: a choice the window took back
  // (a cancelled exit or page change) or made itself (F1).
  void select(int item);
  // The horizontal span of item `item` (1-based), y from 0 to the item height.
  static QRect itemRect(int item);
  // The item whose span strictly contains x, or 0 (a gap, or beyond the items).
  int itemAtX(int x) const;
  // The x of the rule after `item`: the middle of the following gap.
  static int separatorX(int item) { return item * (kItemWidth + kGap) + kGap / 2; }

  QSize sizeHint() const override;

 signals:
  void itemClicked(int item);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  struct Item {
    QString caption;
    QString picture;
    QPixmap icon;  // the picture's rendering for iconPixelRatio_
  };

  void loadIconsFor(qreal pixelRatio);
  void setHovered(int item);
  void setPressed(int item);
  void repaintItem(int item);
  void paintItem(QPainter& painter, int item);

  std::vector<Item> items_;
  std::vector<int> separatorsAfter_;
  int selected_ = 0;
  int hovered_ = 0;
  int pressed_ = 0;
  qreal iconPixelRatio_ = 0;
};

}  // namespace shopmover
