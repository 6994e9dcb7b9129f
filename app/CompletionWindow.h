#pragma once
// The window that a collection run opens when it ends: the total, the items
// collected, the items that failed and the pictures left out. When the
// package could not be written it says so and where the rows were kept,
// never that the copy has finished. When items failed it offers to collect
// them again. Modeless; it sits in the lower right corner of the screen until
// its close box is clicked. UI thread only.

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "collect/RunHost.h"

namespace shopmover {

class CompletionWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 212;
  static constexpr int kHeight = 148;

  explicit CompletionWindow(const RunCompletion& completion, QWidget* parent = nullptr);

  QLabel* headingLabel() const { return heading_; }
  QLabel* totalLabel() const { return total_; }
  QLabel* succeededLabel() const { return succeeded_; }
  QLabel* failedLabel() const { return failed_; }
  QLabel* picturesFailedLabel() const { return picturesFailed_; }
  // "重新采集失败的宝贝", or null when no list of failed items was written.
  QPushButton* retryButton() const { return retry_; }

 signals:
  // The user asked to collect the failed items again; `failedList` is the
  // item list file that holds them.
  void retryRequested(const QString& failedList);

 private:
  QLabel* heading_;
  QLabel* total_;
  QLabel* succeeded_;
  QLabel* failed_;
  QLabel* picturesFailed_;
  QPushButton* retry_ = nullptr;
};

}  // namespace shopmover
