#include "app/StartupSequence.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <utility>

#include "app/LastPackage.h"
#include "platform/processorAffinity.h"
#include "platform/runDirectory.h"
#include "text/gbkText.h"

namespace shopmover {

namespace {
constexpr int kSplashLingerMs = 300;

// Where a seller keeps files: Documents\ShopMover (on Linux the XDG
// documents folder, or the home folder), never the program's folder, which
// a normal user may not write under C:\Program Files. The run makes the
// folder when it writes the first package there.
std::filesystem::path firstPackageFolder() {
  QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (documents.isEmpty()) documents = QDir::homePath();
  // Qt names folders with "/"; the seller reads the path with "\" on Windows.
  return std::filesystem::path(QDir::toNativeSeparators(documents).toStdU16String()) /
         "ShopMover";
}
}  // namespace

StartupSequence::StartupSequence(std::filesystem::path runDirectory, ServiceConfig services,
                                 MainWindow& window)
    : runDirectory_(std::move(runDirectory)),
      services_(std::move(services)),
      window_(window),
      splash_(std::make_unique<SplashWindow>(QStringLiteral(SHOPMOVER_VERSION))) {
  connect(&keyFetch_, &QFutureWatcher<StartupKeys>::finished, this,
          [this] { continueWithKeys(keyFetch_.result()); });
}

StartupSequence::~StartupSequence() { keyFetch_.waitForFinished(); }

void StartupSequence::start() {
  splash_->show();
  splash_->setStatus(QStringLiteral("正在连接服务器--"));
  QCoreApplication::processEvents();

  window_.hide();
  splash_->setProgress(50);
  splash_->setStatus(QStringLiteral("正在加载软件功能模块--"));

  splash_->setStatus(QStringLiteral("正在加载预定信息--"));
  splash_->setProgress(65);
  // The fetch may take up to the request time limit; on its own thread the
  // splash keeps painting meanwhile.
  keyFetch_.setFuture(
      QtConcurrent::run([services = services_] { return loadStartupKeys(services); }));
}

void StartupSequence::askForKeys() {
  splash_->setStatus(QStringLiteral("没有可用的应用密钥，请填写--"));
  keysDialog_ = std::make_unique<KeysDialog>(runDirectory_, services_, AppKeyList{});
  connect(keysDialog_.get(), &QDialog::finished, this, [this](int result) {
    // The dialog goes once this handler has returned: it is its sender.
    KeysDialog* dialog = keysDialog_.release();
    dialog->deleteLater();
    if (result == QDialog::Accepted) {
      continueWithKeys(dialog->savedKeys());
    } else {
      emit failed();
    }
  });
  keysDialog_->show();
  keysDialog_->raise();
  keysDialog_->activateWindow();
}

void StartupSequence::continueWithKeys(StartupKeys keys) {
  if (keys.keys.empty()) {
    askForKeys();
    return;
  }
  window_.collectPage()->logBox()->post(logLine(keySourceMessage(keys)));
  window_.setAppKeys(std::move(keys.keys));
  // The package of the last start comes back; a fresh name only the first time.
  const std::string lastPackage = loadLastPackagePath(runDirectory_);
  window_.collectPage()->setPackagePath(
      lastPackage.empty() ? defaultPackagePath(gbkFromPath(firstPackageFolder())) : lastPackage);
  splash_->setProgress(85);
  window_.configPage()->loadFromFile();
  window_.addTrayIcon();
  window_.pages()->setCurrentIndex(0);
  splash_->setProgress(100);
  QTimer::singleShot(kSplashLingerMs, this, &StartupSequence::finish);
}

void StartupSequence::finish() {
  splash_.reset();
  window_.show();
  window_.startMemoryTrim();
  bindProcessToOneProcessor();
  emit started();
}

}  // namespace shopmover
