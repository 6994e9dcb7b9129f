/*
 * Keeps one path under "package/path" in options/window.ini, the same file the main window keeps
 * its placement in, converting between GBK and QString at the boundary.
 */
#include "app/LastPackage.h"

#include <QSettings>
#include <QString>

#include "app/textBridge.h"

namespace shopmover {

namespace {

const QString kPathKey = QStringLiteral("package/path");

// The file the main window keeps its place in.
QString settingsName(const std::filesystem::path& runDirectory) {
  return QString::fromStdU16String((runDirectory / "options" / "window.ini").u16string());
}

}  // namespace

std::string loadLastPackagePath(const std::filesystem::path& runDirectory) {
  const QSettings stored(settingsName(runDirectory), QSettings::IniFormat);
  // A missing key reads as an empty QString, which comes back as an empty path.
  return toGbk(stored.value(kPathKey).toString());
}

void keepLastPackagePath(const std::filesystem::path& runDirectory, const std::string& path) {
  QSettings stored(settingsName(runDirectory), QSettings::IniFormat);
  stored.setValue(kPathKey, fromGbk(path));
  // Flushed before returning, so the path is on disk even if the process ends at once.
  stored.sync();
}

}  // namespace shopmover
