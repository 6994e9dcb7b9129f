#include "app/ConfigPage.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <utility>

#include "app/MessageBox.h"
#include "app/textBridge.h"
#include "collect/options/RunOptions.h"
#include "collect/options/priceDecimals.h"

namespace shopmover {

namespace {

// A group heading: its text followed by a thin rule to the right edge.
QLayout* heading(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setStyleSheet(QStringLiteral("color: #b34718; font-weight: bold;"));
  auto* rule = new QFrame(parent);
  rule->setFrameShape(QFrame::HLine);
  rule->setFrameShadow(QFrame::Sunken);
  auto* row = new QHBoxLayout;
  row->addWidget(label);
  row->addWidget(rule, 1);
  return row;
}

QLabel* note(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setStyleSheet(QStringLiteral("color: #808080;"));
  return label;
}

QLineEdit* shortBox(const QString& formText, QWidget* parent) {
  auto* box = new QLineEdit(formText, parent);
  box->setFixedWidth(60);
  return box;
}

QHBoxLayout* row(std::initializer_list<QWidget*> widgets) {
  auto* layout = new QHBoxLayout;
  layout->setSpacing(6);
  for (QWidget* widget : widgets) layout->addWidget(widget);
  layout->addStretch();
  return layout;
}

}  // namespace

ConfigPage::ConfigPage(std::filesystem::path optionsFile, QWidget* parent)
    : QWidget(parent),
      optionsFile_(std::move(optionsFile)),
      downloadDescPictures_(new QCheckBox(QStringLiteral("下载描述图片"), this)),
      taobaoSpaceOnly_(new QCheckBox(QStringLiteral("只下载淘宝空间图片"), this)),
      pictureFailurePolicy_(new QComboBox(this)),
      adjustPrice_(new QCheckBox(QStringLiteral("价格调整"), this)),
      pricePercent_(shortBox(QStringLiteral("100"), this)),
      priceDecimals_(shortBox(QStringLiteral("0"), this)),
      uniformStock_(new QCheckBox(QStringLiteral("库存统一为"), this)),
      stockCount_(shortBox(QStringLiteral("100"), this)),
      assistant4_(new QRadioButton(QStringLiteral("生成淘宝助理4.X数据"), this)),
      assistant5_(new QRadioButton(QStringLiteral("生成淘宝助理5.X数据"), this)),
      assistant67_(new QRadioButton(QStringLiteral("生成淘宝助理新版数据（67列）"), this)),
      saveButton_(new QPushButton(QStringLiteral("保存配置"), this)),
      keysButton_(new QPushButton(QStringLiteral("应用密钥…"), this)) {
  // Object names follow the Settings fields, so tests and tools can find the
  // controls by what they hold.
  downloadDescPictures_->setObjectName(QStringLiteral("downloadDescPictures"));
  taobaoSpaceOnly_->setObjectName(QStringLiteral("taobaoSpaceOnly"));
  pictureFailurePolicy_->setObjectName(QStringLiteral("pictureFailurePolicy"));
  adjustPrice_->setObjectName(QStringLiteral("adjustPrice"));
  pricePercent_->setObjectName(QStringLiteral("pricePercent"));
  priceDecimals_->setObjectName(QStringLiteral("priceDecimals"));
  uniformStock_->setObjectName(QStringLiteral("uniformStock"));
  stockCount_->setObjectName(QStringLiteral("stockCount"));
  assistant4_->setObjectName(QStringLiteral("packageFormat4"));
  assistant5_->setObjectName(QStringLiteral("packageFormat5"));
  assistant67_->setObjectName(QStringLiteral("packageFormat67"));
  saveButton_->setObjectName(QStringLiteral("saveSettings"));

  pictureFailurePolicy_->addItem(QStringLiteral("保持不变"),
                                 static_cast<int>(PictureFailurePolicy::keep));
  pictureFailurePolicy_->addItem(QStringLiteral("删除图片"),
                                 static_cast<int>(PictureFailurePolicy::remove));
  pictureFailurePolicy_->addItem(QStringLiteral("重新下载 仍失败删除"),
                                 static_cast<int>(PictureFailurePolicy::retryThenRemove));
  pictureFailurePolicy_->setCurrentIndex(-1);
  pictureFailurePolicy_->setMinimumWidth(170);

  packageFormatChoice_.addButton(assistant4_, static_cast<int>(PackageFormat::assistant4));
  packageFormatChoice_.addButton(assistant5_, static_cast<int>(PackageFormat::assistant5));
  packageFormatChoice_.addButton(assistant67_, static_cast<int>(PackageFormat::assistant67));
  assistant5_->setChecked(true);

  auto* panel = new QGroupBox(QStringLiteral("宝贝采集设置"), this);
  auto* panelLayout = new QVBoxLayout(panel);
  panelLayout->setSpacing(5);
  panelLayout->setContentsMargins(14, 8, 14, 8);

  panelLayout->addLayout(heading(QStringLiteral("宝贝图片选项"), panel));
  panelLayout->addLayout(row({downloadDescPictures_, taobaoSpaceOnly_,
                              note(QStringLiteral("（只有“下载描述图片”选择时才有效）"), panel)}));
  panelLayout->addLayout(
      row({new QLabel(QStringLiteral("描述图片下载失败处理方式："), panel), pictureFailurePolicy_,
           note(QStringLiteral("（建议选择带删除的选项）"), panel)}));

  panelLayout->addSpacing(6);
  panelLayout->addLayout(heading(QStringLiteral("宝贝信息选项"), panel));
  panelLayout->addLayout(
      row({new QLabel(QStringLiteral("宝贝价格："), panel), adjustPrice_, pricePercent_,
           new QLabel(QStringLiteral("％ 保留小数位"), panel), priceDecimals_}));
  panelLayout->addLayout(
      row({new QLabel(QStringLiteral("宝贝库存："), panel), uniformStock_, stockCount_}));

  panelLayout->addSpacing(6);
  panelLayout->addLayout(heading(QStringLiteral("替换设置"), panel));
  auto* replacements = new QGridLayout;
  replacements->setHorizontalSpacing(6);
  replacements->setVerticalSpacing(5);
  const QString rowCaptions[3] = {QStringLiteral("替换一："), QStringLiteral("替换二："),
                                  QStringLiteral("替换三：")};
  for (int i = 0; i < 3; ++i) {
    replaceFrom_[i] = new QLineEdit(panel);
    replaceTo_[i] = new QLineEdit(panel);
    replaceFrom_[i]->setObjectName(QStringLiteral("replaceFrom%1").arg(i + 1));
    replaceTo_[i]->setObjectName(QStringLiteral("replaceTo%1").arg(i + 1));
    replaceFrom_[i]->setFixedWidth(200);
    replaceTo_[i]->setFixedWidth(200);
    replacements->addWidget(new QLabel(rowCaptions[i], panel), i, 0);
    replacements->addWidget(replaceFrom_[i], i, 1);
    replacements->addWidget(new QLabel(QStringLiteral("-->"), panel), i, 2);
    replacements->addWidget(replaceTo_[i], i, 3);
  }
  auto* explanation =
      new QLabel(QStringLiteral("说明： 替换只是简单的替换，比如QQ、手机号等\n"
                                "       替换的对象是 宝贝标题跟宝贝描述信息里面的内容"),
                 panel);
  explanation->setTextFormat(Qt::PlainText);
  explanation->setFrameShape(QFrame::StyledPanel);
  explanation->setStyleSheet(QStringLiteral(
      "QLabel { color: #6b3216; background: #fff8f2; border: 1px solid #e2b193; padding: 4px; }"));
  replacements->setColumnStretch(4, 1);
  panelLayout->addLayout(replacements);
  auto* explanationRow = new QHBoxLayout;
  explanationRow->setContentsMargins(0, 2, 0, 0);
  explanationRow->addWidget(explanation);
  explanationRow->addStretch();
  panelLayout->addLayout(explanationRow);

  panelLayout->addSpacing(6);
  panelLayout->addLayout(heading(QStringLiteral("生成选项"), panel));
  auto* formats = row({assistant4_, assistant5_, assistant67_});
  formats->setSpacing(30);
  panelLayout->addLayout(formats);

  saveButton_->setFixedSize(96, 28);
  keysButton_->setFixedSize(96, 28);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(keysButton_);
  bottom->addStretch();
  bottom->addWidget(saveButton_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 6, 10, 8);
  layout->setSpacing(6);
  layout->addWidget(panel);
  layout->addStretch();
  layout->addLayout(bottom);

  connect(saveButton_, &QPushButton::clicked, this, &ConfigPage::save);
  connect(keysButton_, &QPushButton::clicked, this, &ConfigPage::keysEditRequested);

  for (QCheckBox* box : {downloadDescPictures_, adjustPrice_, uniformStock_}) {
    connect(box, &QCheckBox::toggled, this, &ConfigPage::enableWhatApplies);
  }
  enableWhatApplies();
  kept_ = pageSettings();
}

std::array<std::pair<QCheckBox*, bool*>, 4> ConfigPage::checkBoxes(Settings& settings) const {
  return {{{downloadDescPictures_, &settings.downloadDescPictures},
           {taobaoSpaceOnly_, &settings.taobaoSpaceOnly},
           {adjustPrice_, &settings.adjustPrice},
           {uniformStock_, &settings.uniformStock}}};
}

std::array<std::pair<QLineEdit*, std::string*>, 9> ConfigPage::textBoxes(Settings& settings) const {
  return {{{pricePercent_, &settings.pricePercent},
           {priceDecimals_, &settings.priceDecimals},
           {stockCount_, &settings.stockCount},
           {replaceFrom_[0], &settings.replaceFrom[0]},
           {replaceTo_[0], &settings.replaceTo[0]},
           {replaceFrom_[1], &settings.replaceFrom[1]},
           {replaceTo_[1], &settings.replaceTo[1]},
           {replaceFrom_[2], &settings.replaceFrom[2]},
           {replaceTo_[2], &settings.replaceTo[2]}}};
}

void ConfigPage::enableWhatApplies() {
  // The picture options only mean something while description pictures are
  // downloaded, the figures only while their own box is checked.
  const bool pictures = downloadDescPictures_->isChecked();
  taobaoSpaceOnly_->setEnabled(pictures);
  pictureFailurePolicy_->setEnabled(pictures);
  pricePercent_->setEnabled(adjustPrice_->isChecked());
  priceDecimals_->setEnabled(adjustPrice_->isChecked());
  stockCount_->setEnabled(uniformStock_->isChecked());
}

bool ConfigPage::hasUnsavedChanges() const { return pageSettings() != kept_; }

bool ConfigPage::settleUnsavedChanges() {
  if (!hasUnsavedChanges()) return true;
  const QMessageBox::StandardButton answer =
      MessageBox::ask(this, QStringLiteral("提示"),
                      QStringLiteral("下载配置已经修改，还没有保存。要保存这些修改吗？"),
                      {{QMessageBox::Save, QStringLiteral("保存")},
                       {QMessageBox::Discard, QStringLiteral("放弃")},
                       {QMessageBox::Cancel, QStringLiteral("取消")}});
  if (answer == QMessageBox::Save) {
    save();
    return !hasUnsavedChanges();
  }
  if (answer == QMessageBox::Discard) {
    showSettings(kept_);
    return true;
  }
  return false;
}

Settings ConfigPage::pageSettings() const {
  Settings settings;
  for (const auto& [box, flag] : checkBoxes(settings)) *flag = box->isChecked();
  for (const auto& [box, text] : textBoxes(settings)) *text = toGbk(box->text());
  const QVariant policy = pictureFailurePolicy_->currentData();
  settings.pictureFailurePolicy = policy.isValid()
                                      ? static_cast<PictureFailurePolicy>(policy.toInt())
                                      : PictureFailurePolicy::unset;
  settings.packageFormat = static_cast<PackageFormat>(packageFormatChoice_.checkedId());
  return settings;
}

void ConfigPage::showSettings(const Settings& settings) {
  Settings shown = settings;
  for (const auto& [box, flag] : checkBoxes(shown)) box->setChecked(*flag);
  for (const auto& [box, text] : textBoxes(shown)) box->setText(fromGbk(*text));
  pictureFailurePolicy_->setCurrentIndex(
      pictureFailurePolicy_->findData(static_cast<int>(settings.pictureFailurePolicy)));
  packageFormatChoice_.button(static_cast<int>(settings.packageFormat))->setChecked(true);
  enableWhatApplies();
}

void ConfigPage::loadFromFile() {
  // Starting from what the page shows keeps the policy box as it was when
  // the file holds a policy value the program does not know.
  Settings settings = pageSettings();
  loadSettings(optionsFile_, settings);
  showSettings(settings);
  effectivePolicy_ = settings.pictureFailurePolicy;
  effectiveFormat_ = settings.packageFormat;
  kept_ = pageSettings();
}

namespace {

// What is wrong with the price adjustment the page shows, as the seller is
// told when saving; empty when it is off or both of its boxes name numbers a
// run can use. A bad stock is refused by saveSettings in the same words. A box
// left empty (as a missing key loads it) is saved as it is; a run refuses it.
QString priceAdjustmentProblem(const Settings& settings) {
  if (!settings.adjustPrice) return {};
  const auto refusal = [](const QString& what, const std::string& typed, const QString& why) {
    return QStringLiteral("价格调整已开启，但%1“%2”%3：请改正后再保存。")
        .arg(what, fromGbk(typed), why);
  };
  if (!settings.pricePercent.empty() && !pricePercentOf(settings.pricePercent)) {
    return refusal(QStringLiteral("百分比"), settings.pricePercent, QStringLiteral("不是正数"));
  }
  if (!settings.priceDecimals.empty() && !priceDecimalsOf(settings.priceDecimals)) {
    return refusal(QStringLiteral("保留小数位"), settings.priceDecimals,
                   QStringLiteral("不是 0、1 或 2"));
  }
  return {};
}

}  // namespace

void ConfigPage::save() {
  const Settings settings = pageSettings();
  // Refused like a bad stock, before anything is written.
  if (const QString problem = priceAdjustmentProblem(settings); !problem.isEmpty()) {
    MessageBox::information(this, QStringLiteral("提示"), problem);
    return;
  }
  const SettingsSaveResult result = saveSettings(optionsFile_, settings);
  if (result.outcome == SettingsSaveOutcome::saved ||
      result.outcome == SettingsSaveOutcome::writeFailed) {
    // The choice on the page applies to this session even when the file
    // could not keep it; the message says so.
    if (settings.pictureFailurePolicy != PictureFailurePolicy::unset) {
      effectivePolicy_ = settings.pictureFailurePolicy;
    }
    effectiveFormat_ = settings.packageFormat;
    kept_ = settings;
  }
  MessageBox::information(this, QStringLiteral("提示"), fromGbk(result.message));
}

Settings ConfigPage::currentSettings() const {
  Settings settings = pageSettings();
  settings.pictureFailurePolicy = effectivePolicy_;
  settings.packageFormat = effectiveFormat_;
  return settings;
}

}  // namespace shopmover
