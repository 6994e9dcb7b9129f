#pragma once
// Where the main window was and how wide the list's columns were, kept in
// options/window.ini between starts. A missing or unreadable file gives an
// empty placement, and the window starts at its own size. UI thread only.

#include <QByteArray>
#include <QList>
#include <filesystem>

namespace shopmover {

struct WindowPlacement {
  QByteArray geometry;      // QWidget::saveGeometry() of the main window
  QList<int> columnWidths;  // the item list's columns, left to right
};

WindowPlacement loadWindowPlacement(const std::filesystem::path& file);
void saveWindowPlacement(const std::filesystem::path& file, const WindowPlacement& placement);

}  // namespace shopmover
