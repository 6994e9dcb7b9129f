#pragma once
// The window's message boxes. Tests queue the answer the next box gives; that
// box is then not shown at all and its title and text are recorded, so no
// test ever waits on a modal. UI thread only.

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace shopmover {

class MessageBox {
 public:
  struct Shown {
    QString title;
    QString text;
    QStringList choices;  // the buttons of a choice box
  };

  // A modal box with an OK button and the information icon.
  static QMessageBox::StandardButton information(QWidget* parent, const QString& title,
                                                 const QString& text);

  // A modal box with the question icon and one button per choice, in this
  // order; the last choice is the one Escape takes. Returns the index of the
  // chosen button.
  static int choose(QWidget* parent, const QString& title, const QString& text,
                    const QStringList& choices);

  // Test seam: the next box answers `answer` without being shown.
  static void setNextAnswer(QMessageBox::StandardButton answer);
  // Test seam: the next choice box answers the button captioned `choice`.
  static void setNextChoice(const QString& choice);
  // The boxes answered through the seam since the last call, oldest first.
  static std::vector<Shown> takeAnswered();

 private:
  static std::optional<QMessageBox::StandardButton> nextAnswer_;
  static std::optional<QString> nextChoice_;
  static std::vector<Shown> answered_;
};

}  // namespace shopmover
