#pragma once
// The window that a collection run opens when it ends: the total, the items
// collected, the items that failed and the pictures left out, with the
// buttons "打开文件夹" (the package's folder) and "确定" (closes it). Its
// title and heading count the failed items; below the counts it names the
// file that holds the run's whole log. When the package could not be written it
// says so and where the rows were kept, never that the copy has finished; a
// run that collected nothing says why its items failed. When items failed it offers
// "重新采集失败的宝贝". Modeless; it opens centred over the window it belongs
// to and stays above it. Enter presses the button that has the focus, else
// "确定"; Esc closes it. UI thread only.

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "collect/RunHost.h"

namespace shopmover {

class CompletionWindow : public QWidget {
  Q_OBJECT

 public:
  explicit CompletionWindow(const RunCompletion& completion, QWidget* parent = nullptr);

  // Adds a button before "确定"; the caller connects what it does.
  QPushButton* addButton(const QString& caption);

  QLabel* headingLabel() const { return heading_; }
  QLabel* totalLabel() const { return total_; }
  QLabel* succeededLabel() const { return succeeded_; }
  QLabel* failedLabel() const { return failed_; }
  QLabel* picturesFailedLabel() const { return picturesFailed_; }
  QLabel* descriptionPicturesFailedLabel() const { return descriptionPicturesFailed_; }
  // "采集日志：" and the log file, or null when the run left no log.
  QLabel* logLabel() const { return log_; }
  QPushButton* okButton() const { return ok_; }
  QPushButton* openFolderButton() const { return openFolder_; }
  // "重新采集失败的宝贝", or null when no list of failed items was written.
  QPushButton* retryButton() const { return retry_; }

 signals:
  // The user asked to collect the failed items again; `failedList` is the
  // item list file that holds them.
  void retryRequested(const QString& failedList);

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QLabel* heading_;
  QLabel* total_;
  QLabel* succeeded_;
  QLabel* failed_;
  QLabel* picturesFailed_;
  QLabel* descriptionPicturesFailed_;
  QLabel* log_ = nullptr;
  QHBoxLayout* buttons_;
  QPushButton* openFolder_;
  QPushButton* ok_;
  QPushButton* retry_ = nullptr;
};

}  // namespace shopmover
