#pragma once
// Where the main window was and how wide the list's columns were, kept in
// options/window.ini between starts. A missing or unreadable file gives an
// empty placement, and the window starts at its own size. UI thread only.

#include <QByteArray>
#include <QList>
#include <QRect>
#include <filesystem>

namespace shopmover {

struct WindowPlacement {
  QByteArray geometry;      // QWidget::saveGeometry() of the main window
  QList<int> columnWidths;  // the item list's columns, left to right

  bool operator==(const WindowPlacement&) const = default;
};

WindowPlacement loadWindowPlacement(const std::filesystem::path& file);
void saveWindowPlacement(const std::filesystem::path& file, const WindowPlacement& placement);

// `window` as it may be shown on `screens` (their available areas): as it is
// when a screen holds its top-left corner and shows at least half its width
// and height; otherwise moved, at its size, as far onto the screen that shows
// most of it as it fits, or onto the nearest one when none shows any (a screen
// no longer attached). Unchanged without screens.
QRect keptOnScreens(const QRect& window, const QList<QRect>& screens);

}  // namespace shopmover
