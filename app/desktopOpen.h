#pragma once
// Handing addresses and files to the desktop. Where the desktop has no
// program for them, the window says so and shows what could not be opened,
// so the seller can copy it. UI thread only.

#include <QString>
#include <QUrl>
#include <QWidget>

namespace shopmover {

// Opens `address` (a web address) in the desktop's browser; without one, a
// message shows the address to copy.
void openWebAddress(QWidget* parent, const QUrl& address);

// Opens the local file or folder `path` with the desktop's program for it;
// without one, a message names the file. `what` says what the path is
// ("电子表格", "文件夹").
void openLocalPath(QWidget* parent, const QString& path, const QString& what);

}  // namespace shopmover
