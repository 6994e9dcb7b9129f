#include "app/MessageBox.h"

#include <QGridLayout>
#include <QPushButton>
#include <QSpacerItem>
#include <utility>

namespace shopmover {

std::deque<QMessageBox::StandardButton> MessageBox::nextAnswers_;
std::vector<MessageBox::Shown> MessageBox::answered_;

namespace {
const QString kOk = QStringLiteral("确定");
// Room for the icon and the minimise and close buttons of a title bar.
constexpr int kTitleBarButtonsWidth = 160;
}  // namespace

QMessageBox::StandardButton MessageBox::information(QWidget* parent, const QString& title,
                                                    const QString& text) {
  return show(parent, QMessageBox::Information, title, text, {{QMessageBox::Ok, kOk}});
}

QMessageBox::StandardButton MessageBox::warning(QWidget* parent, const QString& title,
                                                const QString& text) {
  return show(parent, QMessageBox::Warning, title, text, {{QMessageBox::Ok, kOk}});
}

QMessageBox::StandardButton MessageBox::ask(QWidget* parent, const QString& title,
                                            const QString& text,
                                            const std::vector<Choice>& choices) {
  return show(parent, QMessageBox::Question, title, text, choices);
}

bool MessageBox::confirm(QWidget* parent, const QString& title, const QString& text) {
  return ask(parent, title, text,
             {{QMessageBox::Yes, QStringLiteral("是")}, {QMessageBox::No, QStringLiteral("否")}}) ==
         QMessageBox::Yes;
}

QMessageBox::StandardButton MessageBox::show(QWidget* parent, QMessageBox::Icon icon,
                                             const QString& title, const QString& text,
                                             const std::vector<Choice>& choices) {
  if (!nextAnswers_.empty()) {
    Shown shown{title, text, icon, {}};
    for (const Choice& choice : choices) shown.buttons << choice.caption;
    answered_.push_back(std::move(shown));
    const QMessageBox::StandardButton answer = nextAnswers_.front();
    nextAnswers_.pop_front();
    return answer;
  }
  QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
  // A short text makes a box narrower than its title bar needs, and the
  // window manager then shows "…" for the title: the box is kept wide enough
  // for the title and the title bar's buttons.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    const int titleWidth = box.fontMetrics().horizontalAdvance(title) + kTitleBarButtonsWidth;
    grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
  }
  // Addresses and file names in the text can be selected and copied.
  box.setTextInteractionFlags(Qt::TextSelectableByMouse);
  for (const Choice& choice : choices) {
    box.addButton(choice.answer)->setText(choice.caption);
  }
  if (!choices.empty()) box.setDefaultButton(choices.front().answer);
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  return clicked ? box.standardButton(clicked) : QMessageBox::Cancel;
}

void MessageBox::setNextAnswer(QMessageBox::StandardButton answer) {
  nextAnswers_.push_back(answer);
}

std::vector<MessageBox::Shown> MessageBox::takeAnswered() { return std::exchange(answered_, {}); }

}  // namespace shopmover
