#pragma once
// The operation log box ("编辑框2"): LogLines from every thread, shown in the
// order each thread posted them. Posting never waits for the UI thread: lines
// queue up and the box takes all that are waiting in one append, at most one
// per turn of the event loop and one per 50 ms, so a burst of lines costs the
// window a paint, not one per line, and nothing is lost however fast they
// come.
//
// The box follows its last line while the user has not scrolled up from it,
// hidden or not, and follows again once they scroll back to the end.
//
// Threads: post() from any thread; everything else on the UI thread.

#include <QPlainTextEdit>
#include <QStringList>
#include <mutex>
#include <string>

#include "app/CoalescedCall.h"

namespace shopmover {

class LogBox : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit LogBox(QWidget* parent = nullptr);

  // One finished LogLine (GBK, ending in CR LF).
  void post(const std::string& gbkLine);
  // Shows every line posted so far now.
  void flush();

 signals:
  // Lines were added to the box.
  void linesShown();

 private:
  // Whether the view stays on the last line as lines come.
  bool followsEnd_ = true;
  std::mutex lock_;
  QStringList waiting_;
  CoalescedCall flushCall_;
};

}  // namespace shopmover
