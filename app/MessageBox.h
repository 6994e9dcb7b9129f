#pragma once
// The window's message boxes. Tests queue the answer the next box gives; that
// box is then not shown at all and its title, text, icon and button captions
// are recorded, so no test ever waits on a modal. UI thread only.

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

namespace shopmover {

class MessageBox {
 public:
  struct Shown {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::Information;
    QStringList buttons;  // captions, in the order they were offered
  };

  // One button of a question: what it answers and the caption it shows.
  struct Choice {
    QMessageBox::StandardButton answer;
    QString caption;
  };

  // A modal box with an OK button and the information icon.
  static QMessageBox::StandardButton information(QWidget* parent, const QString& title,
                                                 const QString& text);
  // A modal box with an OK button and the warning icon.
  static QMessageBox::StandardButton warning(QWidget* parent, const QString& title,
                                             const QString& text);
  // A modal question offering `choices`, the first of them the default. Esc
  // and the close box answer the choice whose role is reject (Cancel or No).
  static QMessageBox::StandardButton ask(QWidget* parent, const QString& title, const QString& text,
                                         const std::vector<Choice>& choices);
  // "是" / "否", defaulting to "是".
  static bool confirm(QWidget* parent, const QString& title, const QString& text);

  // Test seam: the next box not yet answered answers `answer` without being
  // shown; answers queue up in the order they are set.
  static void setNextAnswer(QMessageBox::StandardButton answer);
  // The boxes answered through the seam since the last call, oldest first.
  static std::vector<Shown> takeAnswered();

 private:
  static QMessageBox::StandardButton show(QWidget* parent, QMessageBox::Icon icon,
                                          const QString& title, const QString& text,
                                          const std::vector<Choice>& choices);

  static std::deque<QMessageBox::StandardButton> nextAnswers_;
  static std::vector<Shown> answered_;
};

}  // namespace shopmover
