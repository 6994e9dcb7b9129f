#pragma once
// Qt's own texts in Chinese: the file dialogs, the standard buttons and the
// context menus of edit boxes. UI thread, before the first window is made.

#include <QCoreApplication>

namespace shopmover {

// Loads Qt's zh_CN translation (qtbase_zh_CN.qm) from the folder
// "translations" beside the program, where the Windows package carries it,
// or else from Qt's own translation folder, and installs it in `app`. False
// when neither holds it; Qt then speaks English. Either way the default
// locale becomes Chinese (China), so dates in Qt's dialogs read in Chinese.
bool installQtChinese(QCoreApplication& app);

}  // namespace shopmover
