#pragma once
// The one QApplication of a window benchmark, on the offscreen platform
// unless QT_QPA_PLATFORM names another.

#include <QApplication>

namespace shopmover {

inline QApplication& offscreenApplication() {
  static int argc = 1;
  static char name[] = "shopmover_bench";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Left to the end of the process: Qt's own globals are gone by the time
  // a static QApplication would be destroyed.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

}  // namespace shopmover
