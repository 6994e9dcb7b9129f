#pragma once
// The window's pictures. The build renders each one from its SVG source at
// the size the window draws it, for 100 %, 150 % and 200 % scaling
// (app/CMakeLists.txt lists them); these pick the rendering a screen needs.
// A picture is named after its source file without ".svg" ("banner1").

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace shopmover {

// The rendering of `name` (a picture of one size) for a screen of
// `devicePixelRatio`, its own ratio set so that it draws at the picture's
// logical size: the coarsest one at least as fine as the screen (scaled down
// where the ratio lies between two), else the finest there is.
QPixmap artworkPixmap(const QString& name, qreal devicePixelRatio);

// Every rendering of `name` at every size, for Qt to choose from by the
// pixel size it needs (the window's and the tray's icon).
QIcon artworkIcon(const QString& name);

}  // namespace shopmover
