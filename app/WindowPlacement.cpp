#include "app/WindowPlacement.h"

#include <QSettings>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <limits>

namespace shopmover {

namespace {

const QString kGeometryKey = QStringLiteral("window/geometry");
const QString kColumnsKey = QStringLiteral("list/columnWidths");

QString settingsName(const std::filesystem::path& file) {
  return QString::fromStdU16String(file.u16string());
}

long long areaOf(const QRect& rect) {
  return rect.isEmpty() ? 0 : static_cast<long long>(rect.width()) * rect.height();
}

// How far apart two rectangles are, squared: 0 when they touch or overlap.
long long distanceSquared(const QRect& a, const QRect& b) {
  const long long dx = std::max({0, b.left() - a.right(), a.left() - b.right()});
  const long long dy = std::max({0, b.top() - a.bottom(), a.top() - b.bottom()});
  return dx * dx + dy * dy;
}

// Whether `screen` holds the window's top-left corner (its title bar can be
// reached) and shows at least half its width and half its height, or half of
// what the screen can hold of a window larger than it.
bool showsEnoughOf(const QRect& screen, const QRect& window) {
  if (!screen.contains(window.topLeft())) return false;
  const QRect shown = screen.intersected(window);
  return shown.width() * 2 >= std::min(window.width(), screen.width()) &&
         shown.height() * 2 >= std::min(window.height(), screen.height());
}

}  // namespace

QRect keptOnScreens(const QRect& window, const QList<QRect>& screens) {
  if (screens.isEmpty()) return window;
  for (const QRect& screen : screens) {
    if (showsEnoughOf(screen, window)) return window;
  }
  const QRect* best = &screens.front();
  for (const QRect& screen : screens) {
    const long long shown = areaOf(screen.intersected(window));
    const long long bestShown = areaOf(best->intersected(window));
    if (shown > bestShown ||
        (shown == bestShown && distanceSquared(screen, window) < distanceSquared(*best, window))) {
      best = &screen;
    }
  }
  // As far in as it fits; one larger than the screen starts at its corner.
  QRect kept = window;
  kept.moveLeft(std::clamp(window.left(), best->left(),
                           std::max(best->left(), best->right() - window.width() + 1)));
  kept.moveTop(std::clamp(window.top(), best->top(),
                          std::max(best->top(), best->bottom() - window.height() + 1)));
  return kept;
}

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
