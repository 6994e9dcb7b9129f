#include "app/KeysDialog.h"

#include <QHBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <utility>

#include "app/textBridge.h"
#include "collect/item/keyCheck.h"

namespace shopmover {
namespace {

constexpr int kBoxWidth = 220;
// The width the wrapped texts are laid out for: the two boxes of a row.
constexpr int kTextWidth = 2 * kBoxWidth + 6;

// A wrapped label gets the height its text needs at the dialog's width; a
// top-level dialog does not work that out by itself.
void fitHeight(QLabel* label) {
  label->setMinimumHeight(label->text().isEmpty() ? 0 : label->heightForWidth(kTextWidth));
}

}  // namespace

KeysDialog::KeysDialog(std::filesystem::path runDirectory, ServiceConfig services,
                       const AppKeyList& current, QWidget* parent)
    : QDialog(parent), runDirectory_(std::move(runDirectory)), services_(std::move(services)) {
  setWindowTitle(QStringLiteral("应用密钥"));
  auto* layout = new QVBoxLayout(this);
  auto* explanation = new QLabel(
      QStringLiteral("应用密钥是淘宝开放平台发给每个应用的编号（App Key）和密钥（App Secret），"
                     "本程序凭它向开放平台读取宝贝。请填写自己的一对或几对："),
      this);
  explanation->setWordWrap(true);
  fitHeight(explanation);
  layout->addWidget(explanation);

  addRow_ = new QPushButton(QStringLiteral("再加一对"), this);
  showSecrets_ = new QCheckBox(QStringLiteral("显示密钥"), this);
  rowsLayout_ = new QVBoxLayout;
  layout->addLayout(rowsLayout_);
  for (const AppKeyPair& pair : current) addPairRow(pair);
  if (current.empty()) addPairRow({});

  auto* rowButtons = new QHBoxLayout;
  rowButtons->addWidget(addRow_);
  rowButtons->addWidget(showSecrets_);
  rowButtons->addStretch();
  layout->addLayout(rowButtons);

  auto* serverLine = new QHBoxLayout;
  serverLine->addWidget(new QLabel(QStringLiteral("或者，配置服务器地址："), this));
  configServer_ = new QLineEdit(this);
  configServer_->setPlaceholderText(QStringLiteral("http://… （不填应用密钥时使用）"));
  serverLine->addWidget(configServer_, 1);
  layout->addLayout(serverLine);

  status_ = new QLabel(this);
  status_->setWordWrap(true);
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(status_);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  save_ = new QPushButton(QStringLiteral("保存"), this);
  save_->setDefault(true);
  cancel_ = new QPushButton(QStringLiteral("取消"), this);
  buttons->addWidget(save_);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);

  connect(addRow_, &QPushButton::clicked, this, [this] {
    addPairRow({});
    adjustSize();
  });
  connect(showSecrets_, &QCheckBox::toggled, this, [this](bool shown) {
    for (const PairRow& row : rows_)
      row.secret->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
  });
  connect(save_, &QPushButton::clicked, this, &KeysDialog::startCheck);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(&check_, &QFutureWatcher<CheckResult>::finished, this,
          [this] { finishCheck(check_.result()); });
}

KeysDialog::~KeysDialog() { check_.waitForFinished(); }

void KeysDialog::showStatus(const QString& text) {
  status_->setText(text);
  fitHeight(status_);
  adjustSize();
}

void KeysDialog::addPairRow(const AppKeyPair& pair) {
  auto* line = new QHBoxLayout;
  PairRow row{new QLineEdit(fromGbk(pair.appKey), this),
              new QLineEdit(fromGbk(pair.appSecret), this)};
  row.key->setPlaceholderText(QStringLiteral("应用编号 App Key"));
  row.secret->setPlaceholderText(QStringLiteral("密钥 App Secret"));
  row.key->setMinimumWidth(kBoxWidth);
  row.secret->setMinimumWidth(kBoxWidth);
  row.secret->setEchoMode(showSecrets_->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
  line->addWidget(row.key);
  line->addWidget(row.secret);
  rowsLayout_->addLayout(line);
  rows_.push_back(row);
}

void KeysDialog::startCheck() {
  if (check_.isRunning()) return;
  AppKeyList pairs;
  for (const PairRow& row : rows_) {
    const AppKeyPair pair{toGbk(row.key->text().trimmed()), toGbk(row.secret->text().trimmed())};
    if (pair.appKey.empty() && pair.appSecret.empty()) continue;
    if (const std::optional<std::string> problem = keyPairProblem(pair)) {
      showStatus(QStringLiteral("应用编号“%1”：%2").arg(fromGbk(pair.appKey), fromGbk(*problem)));
      emit checkFinished();
      return;
    }
    pairs.push_back(pair);
  }
  const std::string server = toGbk(configServer_->text().trimmed());
  // The seller's own keys stand before any server: with a [keys] section
  // in the file, a server address would never be asked.
  if (pairs.empty() && !server.empty() && loadServiceConfig(runDirectory_).keys) {
    showStatus(QStringLiteral(
        "options/services.ini 里有 [keys] 一节，配置服务器不会被使用：请填写应用编号和密钥。"));
    emit checkFinished();
    return;
  }
  if (pairs.empty() && server.empty()) {
    showStatus(QStringLiteral("请填写至少一对应用编号和密钥，或者配置服务器地址。"));
    emit checkFinished();
    return;
  }
  save_->setEnabled(false);
  showStatus(QStringLiteral("正在向开放平台检查……"));
  check_.setFuture(QtConcurrent::run([services = services_, pairs, server] {
    return pairs.empty() ? checkConfigServer(services, server) : checkPairs(services, pairs);
  }));
}

KeysDialog::CheckResult KeysDialog::checkPairs(const ServiceConfig& services,
                                               const AppKeyList& pairs) {
  CheckResult result{{pairs, true}, {}};
  for (const AppKeyPair& pair : pairs) {
    const KeyCheck check = checkAppKey(services, pair);
    if (check.verdict == KeyVerdict::accepted) continue;
    result.refusal += (check.verdict == KeyVerdict::refused
                           ? QStringLiteral("应用编号“%1”未被开放平台接受：%2\n")
                           : QStringLiteral("应用编号“%1”无法检查（开放平台没有回答）：%2\n"))
                          .arg(fromGbk(pair.appKey), fromGbk(check.said));
  }
  return result;
}

KeysDialog::CheckResult KeysDialog::checkConfigServer(const ServiceConfig& services,
                                                      const std::string& address) {
  CheckResult result{{loadPresetKeys(address, services.caFile), false}, {}};
  if (result.keys.keys.empty())
    result.refusal = QStringLiteral("配置服务器“%1”没有给出应用密钥。").arg(fromGbk(address));
  return result;
}

void KeysDialog::finishCheck(const CheckResult& result) {
  save_->setEnabled(true);
  const bool saved =
      result.refusal.isEmpty() &&
      (result.keys.fromServicesFile
           ? saveServiceKeys(runDirectory_, result.keys.keys)
           : saveConfigServer(runDirectory_, toGbk(configServer_->text().trimmed())));
  if (!saved) {
    showStatus(result.refusal.isEmpty()
                   ? QStringLiteral("无法写入 options/services.ini，密钥没有保存。")
                   : result.refusal + QStringLiteral("密钥没有保存。"));
    emit checkFinished();
    return;
  }
  saved_ = result.keys;
  showStatus({});
  emit checkFinished();
  accept();
}

}  // namespace shopmover
