#pragma once
// The window program from the splash to its end, for the entry point and for
// tests that drive the whole of it. UI thread only.

#include <QApplication>
#include <filesystem>
#include <functional>

namespace shopmover {

// Reads options/services.ini of `runDirectory`, runs the start-up sequence
// and then the event loop. Returns 0 at once when another window runs in
// `runDirectory` (it is brought to the front), and 0 when start-up ends
// without keys. A confirmed exit ends the process through
// `endProcess`, which must not return.
int runShell(QApplication& app, const std::filesystem::path& runDirectory,
             std::function<void()> endProcess);

}  // namespace shopmover
