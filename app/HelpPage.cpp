#include "app/HelpPage.h"

#include <QFile>
#include <QTextDocument>
#include <QVBoxLayout>

namespace shopmover {

HelpPage::HelpPage(QWidget* parent) : QWidget(parent), browser_(new QTextBrowser(this)) {
  browser_->setOpenLinks(false);
  browser_->document()->setDocumentMargin(12);
  QFile text(QStringLiteral(":/shopmover/help.html"));
  if (text.open(QIODevice::ReadOnly)) browser_->setHtml(QString::fromUtf8(text.readAll()));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addWidget(browser_);
}

}  // namespace shopmover
