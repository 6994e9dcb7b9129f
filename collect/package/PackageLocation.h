#pragma once
// Where one data package lives, made once from the path the seller chose
// when a run is checked and started: the package file, its picture folder,
// the run's journal and the lock on it, the list of failed items, and the
// package's layout. Each place is held as the seller reads it (GBK, for log
// lines and messages) and as the file system takes it. A plain value;
// thread-safe.

#include <filesystem>
#include <string>
#include <string_view>

#include "collect/options/Settings.h"

namespace shopmover {

// One file or folder of a package's location.
struct LocatedPath {
  std::string text;            // GBK
  std::filesystem::path path;  // the same place
};

struct PackageLocation {
  // The CSV file; a name Windows keeps for a device gets a "_" after its base
  // (safePackagePath), so that it is a file on every system.
  LocatedPath package;
  // PackageBaseName: the file name before its first "."; empty when it has
  // no ".", and then no package can be written there.
  std::string baseName;
  LocatedPath pictureFolder;  // PackageDir + PackageBaseName, no closing separator
  LocatedPath journal;        // the package's path + ".journal"
  LocatedPath journalLock;    // the package's path + ".journal.lock"
  LocatedPath failedList;     // PackageDir + PackageBaseName + ".failed.txt"
  PackageFormat format = PackageFormat::assistant5;
};

// The location of a package in layout `format` at `chosenPath` (GBK), the
// path as the seller typed or chose it.
PackageLocation packageLocation(std::string_view chosenPath, PackageFormat format);

}  // namespace shopmover
