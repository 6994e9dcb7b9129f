/*
 * Turns the journal check for a run into a choice, asking the seller only when an unfinished run
 * could be resumed or must restart. Returns none when there is nothing to ask about, and no value
 * when the seller cancels or the journal is busy.
 */
#include "app/ResumeQuestion.h"

#include "app/MessageBox.h"
#include "app/textBridge.h"

namespace shopmover {

std::optional<JournalChoice> askAboutUnfinishedRun(QWidget* parent, const CollectionRun& run,
                                                   const RunPlan& plan) {
  // The journal is checked against the plan about to run.
  const JournalCheck check = run.checkJournal(plan);
  const QString title = QStringLiteral("提示");
  switch (check.state) {
    case JournalCheck::State::none:
    // A finished run's journal is replaced with its package, after the
    // question about replacing the package.
    case JournalCheck::State::retryable:
    case JournalCheck::State::notRetryable:
      return JournalChoice::none;
    // A busy journal is only reported; no choice is returned.
    case JournalCheck::State::busy:
      MessageBox::information(parent, title, fromGbk(check.reason));
      return std::nullopt;
    // Shows progress such as 12/40 and offers resume, restart or cancel; closing the box counts as
    // cancel.
    case JournalCheck::State::resumable: {
      const QString text = QStringLiteral(
                               "上次的采集没有完成：已完成 %1/%2 个宝贝。\n"
                               "要接着上次的采集继续吗？")
                               .arg(check.done)
                               .arg(check.total);
      const QMessageBox::StandardButton chosen =
          MessageBox::ask(parent, title, text,
                          {{QMessageBox::Yes, QStringLiteral("继续")},
                           {QMessageBox::No, QStringLiteral("重新开始")},
                           {QMessageBox::Cancel, QStringLiteral("取消")}});
      if (chosen == QMessageBox::Yes) return JournalChoice::resume;
      if (chosen == QMessageBox::No) return JournalChoice::restart;
      return std::nullopt;
    }
    // Resuming is not offered here, only restarting or cancelling, with the reason shown.
    case JournalCheck::State::notResumable: {
      const QString text = QStringLiteral("上次的采集没有完成，但无法接着继续：%1\n要重新开始吗？")
                               .arg(fromGbk(check.reason));
      const QMessageBox::StandardButton chosen =
          MessageBox::ask(parent, title, text,
                          {{QMessageBox::No, QStringLiteral("重新开始")},
                           {QMessageBox::Cancel, QStringLiteral("取消")}});
      if (chosen == QMessageBox::No) return JournalChoice::restart;
      return std::nullopt;
    }
  }
  // Reached only for a state outside those listed, which gives no choice.
  return std::nullopt;
}

}  // namespace shopmover
