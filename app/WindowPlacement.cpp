#include "app/WindowPlacement.h"

#include <QSettings>
#include <QString>
#include <QVariant>

namespace shopmover {

namespace {

const QString kGeometryKey = QStringLiteral("window/geometry");
const QString kColumnsKey = QStringLiteral("list/columnWidths");

QString settingsName(const std::filesystem::path& file) {
  return QString::fromStdU16String(file.u16string());
}

}  // namespace

WindowPlacement loadWindowPlacement(const std::filesystem::path& file) {
  const QSettings stored(settingsName(file), QSettings::IniFormat);
  WindowPlacement placement;
  placement.geometry = stored.value(kGeometryKey).toByteArray();
  for (const QVariant& width : stored.value(kColumnsKey).toList()) {
    placement.columnWidths << width.toInt();
  }
  return placement;
}

void saveWindowPlacement(const std::filesystem::path& file, const WindowPlacement& placement) {
  QSettings stored(settingsName(file), QSettings::IniFormat);
  stored.setValue(kGeometryKey, placement.geometry);
  QVariantList widths;
  for (int width : placement.columnWidths) widths << width;
  stored.setValue(kColumnsKey, widths);
  stored.sync();
}

}  // namespace shopmover
