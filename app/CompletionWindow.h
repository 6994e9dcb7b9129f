#pragma once
// The window "复制完成！" that a collection run opens when it ends: the total,
// the items collected and the items that failed, with the buttons "打开文件夹"
// (the package's folder) and "确定" (closes it). Modeless; it opens centred
// over the window it belongs to. UI thread only.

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

  QLabel* totalLabel() const { return total_; }
  QLabel* succeededLabel() const { return succeeded_; }
  QLabel* failedLabel() const { return failed_; }
  QPushButton* okButton() const { return ok_; }
  QPushButton* openFolderButton() const { return openFolder_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLabel* total_;
  QLabel* succeeded_;
  QLabel* failed_;
  QHBoxLayout* buttons_;
  QPushButton* openFolder_;
  QPushButton* ok_;
};

}  // namespace shopmover
