#include "app/StartPage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>
#include <utility>

#include "app/MessageBox.h"
#include "app/desktopOpen.h"

namespace shopmover {

namespace {

QWidget* stepCard(int number, const QString& title, const QString& text, QWidget* parent) {
  auto* card = new QLabel(parent);
  card->setTextFormat(Qt::RichText);
  card->setWordWrap(true);
  card->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  card->setText(
      QStringLiteral("<div style='color:#b34718; font-size:22px; font-weight:bold;'>%1</div>"
                     "<div style='font-size:14px; font-weight:bold; color:#4a2410;'>%2</div>"
                     "<div style='color:#5c5c5c; margin-top:4px;'>%3</div>")
          .arg(number)
          .arg(title, text));
  card->setStyleSheet(
      QStringLiteral("QLabel { background: #fff8f2; border: 1px solid #ecc9b4; border-radius: 6px; "
                     "padding: 10px; }"));
  card->setMinimumSize(196, 138);
  return card;
}

}  // namespace

StartPage::StartPage(QString helpAddress, QWidget* parent)
    : QWidget(parent),
      helpAddress_(std::move(helpAddress)),
      instructions_(new QPushButton(QStringLiteral("使用说明"), this)) {
  auto* title = new QLabel(QStringLiteral("欢迎使用 店铺搬家助手"), this);
  title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold; color: #4a2410;"));
  auto* intro = new QLabel(
      QStringLiteral(
          "把淘宝、天猫上的一个宝贝、一个分类或整个店铺的宝贝，连同标题、价格、描述和图片，"
          "一次整理成淘宝助理可以直接导入的数据包（CSV 文件和图片文件夹）。"),
      this);
  intro->setWordWrap(true);
  intro->setStyleSheet(QStringLiteral("color: #5c5c5c; font-size: 13px;"));

  auto* steps = new QHBoxLayout;
  steps->setSpacing(14);
  steps->addWidget(stepCard(1, QStringLiteral("选择采集方式"),
                            QStringLiteral("在上方工具栏选择“单个采集”“列表采集”或“店铺采集”。"),
                            this));
  steps->addWidget(stepCard(2, QStringLiteral("添加到列表"),
                            QStringLiteral("输入宝贝、分类或店铺的网址，点“添加到列表”，"
                                           "宝贝会出现在列表中，可以删除、导入和导出。"),
                            this));
  steps->addWidget(stepCard(3, QStringLiteral("生成数据包"),
                            QStringLiteral("选好保存路径后点“生成数据包”，完成后在淘宝助理中"
                                           "导入 CSV 文件即可上架。"),
                            this));

  auto* tips = new QLabel(this);
  tips->setTextFormat(Qt::RichText);
  tips->setWordWrap(true);
  tips->setText(
      QStringLiteral("<b style='color:#4a2410;'>温馨提示</b>"
                     "<ul style='margin-left:-20px; color:#5c5c5c;'>"
                     "<li>图片下载、价格调整、库存和文字替换等选项在“下载配置”中设置。</li>"
                     "<li>关闭窗口后程序留在系统托盘，双击托盘图标即可恢复窗口。</li>"
                     "<li>导入淘宝助理时，图片文件夹要和 CSV 文件放在同一个文件夹里。</li>"
                     "</ul>"));
  tips->setStyleSheet(
      QStringLiteral("QLabel { border-top: 1px solid #ecc9b4; padding-top: 8px; }"));

  instructions_->setFixedSize(110, 30);
  auto* buttonRow = new QHBoxLayout;
  buttonRow->addWidget(tips, 1);
  buttonRow->addWidget(instructions_, 0, Qt::AlignBottom);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(22, 20, 22, 18);
  layout->setSpacing(12);
  layout->addWidget(title);
  layout->addWidget(intro);
  layout->addSpacing(6);
  layout->addLayout(steps);
  layout->addStretch();
  layout->addLayout(buttonRow);

  connect(instructions_, &QPushButton::clicked, this, &StartPage::openHelpPage);
}

void StartPage::openHelpPage() {
  // The address comes from a configuration file; only a web address is
  // handed to the desktop, never a local file or a program.
  const QUrl address(helpAddress_, QUrl::StrictMode);
  const QString scheme = address.scheme().toLower();
  if (!address.isValid() || address.host().isEmpty() ||
      (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
    MessageBox::information(this, QStringLiteral("提示"),
                            QStringLiteral("使用说明的网址无效：%1").arg(helpAddress_));
    return;
  }
  openWebAddress(this, address);
}

}  // namespace shopmover
