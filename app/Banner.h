#pragma once
// The strip under the toolbar: a picture per toolbar item and a one-line
// caption over it, as wide as the window. UI thread only.

#include <QLabel>
#include <QPixmap>
#include <QString>
#include <QSvgRenderer>
#include <QWidget>

namespace shopmover {

class Banner : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 38;

  explicit Banner(QWidget* parent = nullptr);

  void display(const QString& svgResource, const QString& caption);
  QString caption() const { return caption_->text(); }
  QString picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString picture_;
  QSvgRenderer renderer_;
  QPixmap artwork_;  // the picture at its own size, for the current pixel ratio
  QLabel* caption_;
};

}  // namespace shopmover
