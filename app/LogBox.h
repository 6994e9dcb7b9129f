#pragma once
// The operation log box ("编辑框2"): LogLines from every thread, shown in the
// order each thread posted them. Posting never waits for the UI thread: lines
// queue up and the box takes all that are waiting in one append, at most one
// per turn of the event loop and one per 50 ms, so a burst of lines costs the
// window a paint, not one per line, and nothing is lost however fast they
// come.
//
// The box keeps the last kShownLines lines: older ones drop off the top, and
// the first time they do the box says so in a line of its own. A run's whole
// log is kept in its file beside the package (collect/RunLogFile.h).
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
  static constexpr int kShownLines = 5000;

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
  qint64 linesShown_ = 0;  // every line the box was given, dropped or not
  bool toldOfDropping_ = false;
  std::mutex lock_;
  QStringList waiting_;
  CoalescedCall flushCall_;
};

}  // namespace shopmover
