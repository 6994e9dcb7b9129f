#include "app/MessageBox.h"

#include <QPushButton>
#include <algorithm>
#include <utility>

namespace shopmover {

std::optional<QMessageBox::StandardButton> MessageBox::nextAnswer_;
std::optional<QString> MessageBox::nextChoice_;
std::vector<MessageBox::Shown> MessageBox::answered_;

QMessageBox::StandardButton MessageBox::information(QWidget* parent, const QString& title,
                                                    const QString& text) {
  if (nextAnswer_) {
    const QMessageBox::StandardButton answer = *nextAnswer_;
    nextAnswer_.reset();
    answered_.push_back({title, text});
    return answer;
  }
  return QMessageBox::information(parent, title, text);
}

int MessageBox::choose(QWidget* parent, const QString& title, const QString& text,
                       const QStringList& choices) {
  if (nextChoice_) {
    const int answer = static_cast<int>(choices.indexOf(*nextChoice_));
    nextChoice_.reset();
    answered_.push_back({title, text, choices});
    return answer;
  }
  QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
  std::vector<QAbstractButton*> buttons;
  for (const QString& choice : choices) {
    buttons.push_back(box.addButton(choice, QMessageBox::AcceptRole));
  }
  box.setEscapeButton(buttons.back());
  box.setDefaultButton(static_cast<QPushButton*>(buttons.front()));
  box.exec();
  const auto chosen = std::find(buttons.begin(), buttons.end(), box.clickedButton());
  return chosen == buttons.end() ? static_cast<int>(buttons.size()) - 1
                                 : static_cast<int>(chosen - buttons.begin());
}

void MessageBox::setNextChoice(const QString& choice) { nextChoice_ = choice; }

void MessageBox::setNextAnswer(QMessageBox::StandardButton answer) { nextAnswer_ = answer; }

std::vector<MessageBox::Shown> MessageBox::takeAnswered() { return std::exchange(answered_, {}); }

}  // namespace shopmover
