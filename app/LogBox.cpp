#include "app/LogBox.h"

#include <QScrollBar>
#include <utility>

#include "app/textBridge.h"
#include "text/gbkText.h"

namespace shopmover {

namespace {
// Often enough to read as live, seldom enough that a burst of lines costs a
// few appends and paints a second.
constexpr std::chrono::milliseconds kFlushGap(50);
}  // namespace

LogBox::LogBox(QWidget* parent)
    : QPlainTextEdit(parent),
      flushCall_(
          this, [this] { flush(); }, kFlushGap) {
  setObjectName(QStringLiteral("编辑框2"));
  setReadOnly(true);
  setUndoRedoEnabled(false);
  // Unwrapped lines need no layout until they scroll into view.
  setLineWrapMode(QPlainTextEdit::NoWrap);
  // A run logs some 17 lines an item: a big store's log would fill the
  // memory and slow every append.
  setMaximumBlockCount(kShownLines);
  // Only the user moves the bar away from its end: the box's own appends move
  // only the end itself.
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
          [this](int value) { followsEnd_ = value >= verticalScrollBar()->maximum(); });
}

void LogBox::post(const std::string& gbkLine) {
  // Converted on the posting thread: the UI thread only appends.
  QString line = fromGbk(gbkLine);
  line.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  if (line.endsWith(QLatin1Char('\n'))) line.chop(1);
  {
    const std::lock_guard lock(lock_);
    waiting_.push_back(std::move(line));
  }
  flushCall_.request();
}

void LogBox::flush() {
  QStringList lines;
  {
    const std::lock_guard lock(lock_);
    lines.swap(waiting_);
  }
  if (lines.isEmpty()) return;
  // Each LogLine ends its own line, so every batch starts a new paragraph.
  // Qt's own following holds only while the box is visible and the last
  // line on screen, which a hidden page or a large batch breaks for good.
  const bool follows = followsEnd_;
  linesShown_ += lines.size();
  if (linesShown_ > kShownLines && !toldOfDropping_) {
    toldOfDropping_ = true;
    lines.push_back(fromGbk(logLine({})) +
                    QStringLiteral("  日志框只保留最近 %1 行，更早的行已从上方移出；"
                                   "采集的完整日志保存在数据包旁的 .log 文件里")
                        .arg(kShownLines));
  }
  // Lines that would drop off at once are not laid out at all.
  if (lines.size() > kShownLines) lines.erase(lines.begin(), lines.end() - kShownLines);
  appendPlainText(lines.join(QLatin1Char('\n')));
  if (follows) verticalScrollBar()->setValue(verticalScrollBar()->maximum());
  emit linesShown();
}

}  // namespace shopmover
