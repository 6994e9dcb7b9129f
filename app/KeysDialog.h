#pragma once
// The dialog that takes the seller's own application keys, or the address of
// a configuration server that hands keys out, and keeps them in
// options/services.ini. Start-up opens it when no keys can be had; the
// configuration page opens it to change them. "保存" checks every pair with
// one gateway call (on a worker thread; the dialog stays responsive and
// refuses a second press meanwhile); only when every pair is accepted are
// they saved and the dialog accepted. A refused pair is named by its key and
// what the gateway said, and nothing is saved. Secrets are shown as dots
// unless "显示密钥" is ticked and appear in no message. UI thread only.

#include <QCheckBox>
#include <QDialog>
#include <QFutureWatcher>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>
#include <vector>

#include "collect/presetKeys.h"
#include "net/ServiceConfig.h"

namespace shopmover {

class KeysDialog : public QDialog {
  Q_OBJECT

 public:
  // `current` fills the rows (one empty row when there is none).
  KeysDialog(std::filesystem::path runDirectory, ServiceConfig services, const AppKeyList& current,
             QWidget* parent = nullptr);
  ~KeysDialog() override;

  // Once accepted: the keys saved and where they came from.
  const StartupKeys& savedKeys() const { return saved_; }

  // One key row: the key and its secret.
  struct PairRow {
    QLineEdit* key;
    QLineEdit* secret;
  };
  const std::vector<PairRow>& pairRows() const { return rows_; }
  QPushButton* addRowButton() const { return addRow_; }
  QLineEdit* configServerBox() const { return configServer_; }
  QCheckBox* showSecretsBox() const { return showSecrets_; }
  QPushButton* saveButton() const { return save_; }
  QPushButton* cancelButton() const { return cancel_; }
  // What the last check found wrong, or what is being done.
  QLabel* statusLabel() const { return status_; }

 signals:
  // A press of "保存" has been answered: saved (and accepted) or refused.
  void checkFinished();

 private:
  // What a check round found, computed off the UI thread.
  struct CheckResult {
    StartupKeys keys;
    QString refusal;  // empty: every pair is good
  };

  void addPairRow(const AppKeyPair& pair);
  void showStatus(const QString& text);
  void startCheck();
  void finishCheck(const CheckResult& result);
  static CheckResult checkPairs(const ServiceConfig& services, const AppKeyList& pairs);
  static CheckResult checkConfigServer(const ServiceConfig& services, const std::string& address);

  std::filesystem::path runDirectory_;
  ServiceConfig services_;
  std::vector<PairRow> rows_;
  QVBoxLayout* rowsLayout_;
  QPushButton* addRow_;
  QLineEdit* configServer_;
  QCheckBox* showSecrets_;
  QLabel* status_;
  QPushButton* save_;
  QPushButton* cancel_;
  QFutureWatcher<CheckResult> check_;
  StartupKeys saved_;
};

}  // namespace shopmover
