// The ShopMover window program.
//   shopmover [--home DIR]
// DIR is the run directory holding options/ (default: the executable's folder).

#include <QApplication>
#include <QCommandLineParser>
#include <cstdlib>

#include "app/qtChinese.h"
#include "app/shell.h"
#include "net/curlGlobal.h"
#include "platform/memoryTrim.h"
#include "platform/runDirectory.h"

int main(int argc, char* argv[]) {
  // Before any thread starts: curl's global set-up is not thread-safe.
  shopmover::keepHeapsCompact();
  shopmover::initNetworking();

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("ShopMover"));
  QApplication::setApplicationVersion(QStringLiteral(SHOPMOVER_VERSION));
  shopmover::installQtChinese(app);

  QCommandLineParser arguments;
  arguments.setApplicationDescription(QStringLiteral("店铺搬家助手 ShopMover"));
  arguments.addHelpOption();
  arguments.addVersionOption();
  const QCommandLineOption home(QStringLiteral("home"),
                                QStringLiteral("Run directory holding options/ (default: the "
                                               "program's folder)."),
                                QStringLiteral("DIR"));
  arguments.addOption(home);
  arguments.process(app);

  const std::filesystem::path runDirectory =
      arguments.isSet(home)
          ? std::filesystem::absolute(std::filesystem::path(arguments.value(home).toStdU16String()))
          : shopmover::executableDirectory();

  // A confirmed exit ends the process at once, whatever runs: workers and
  // request threads are not waited for.
  return shopmover::runShell(app, runDirectory, [] { std::_Exit(0); });
}
