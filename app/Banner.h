#pragma once
// The strip under the toolbar: a picture per toolbar item and a one-line
// caption over it, as wide as the window. UI thread only.

#include <QLabel>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace shopmover {

class Banner : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 38;

  explicit Banner(QWidget* parent = nullptr);

  // Shows the picture named `picture` (see app/artwork.h) under `caption`.
  void display(const QString& picture, const QString& caption);
  QString caption() const { return caption_->text(); }
  QString picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString picture_;
  QPixmap artwork_;  // the picture's rendering for artworkRatio_
  qreal artworkRatio_ = 0;
  QLabel* caption_;
};

}  // namespace shopmover
