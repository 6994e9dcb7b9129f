#pragma once
// Small helpers the window tests share: a throw-away run directory, files
// written the way the program writes them (GBK text), and the services of a
// simulated marketplace.

#include <QTemporaryDir>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/atomicFile.h"
#include "platform/codePage.h"
#include "sim/SimServer.h"
#include "tests/support/simServices.h"

namespace shopmover::guitest {

// How long a test waits for work the window hands to other threads (a crawl,
// a run, an import, the list keeper's file) to show its result. It only
// stops a hung test from hanging the suite: under Wine on a loaded machine
// such work takes many seconds, and the tests check what the work did, never
// how fast.
constexpr int kBackgroundWorkMs = 60000;

inline std::filesystem::path pathOf(const QTemporaryDir& dir) {
  return std::filesystem::path(dir.path().toStdString());
}

// Writes UTF-8 source text as GBK into `file`, creating its folder.
inline void writeGbkFile(const std::filesystem::path& file, std::string_view utf8Text) {
  std::filesystem::create_directories(file.parent_path());
  writeFileAtomically(file, utf8ToGbk(utf8Text));
}

// The file's bytes as UTF-8 text; empty when it cannot be read.
inline std::string readGbkFile(const std::filesystem::path& file) {
  std::string bytes;
  return readWholeFile(file, bytes) ? gbkToUtf8(bytes) : std::string();
}

}  // namespace shopmover::guitest
