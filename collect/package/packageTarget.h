#pragma once
// Where a run's package goes, checked before the run reads anything, and
// what becomes of the pictures of a package that a new run replaces. Texts
// are GBK; thread-safe.

#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "collect/journal/journalOpening.h"
#include "collect/package/PackageLocation.h"

namespace shopmover {

// A file-system failure in words a seller reads (GBK), such as "没有写入权限".
std::string systemReasonText(const std::error_code& error);

// Why the package cannot go where it should: the path that failed (the
// package's folder, the package itself or its picture folder) and the
// system's reason as systemReasonText gives it. GBK texts.
struct PackageTargetFailure {
  std::string path;
  std::string reason;
};

// Makes the package's folder and its picture folder when they are missing and
// probes the folder with a temporary file. Nothing when the package can be
// written.
std::optional<PackageTargetFailure> preparePackageTarget(const PackageLocation& location);

// The message that refuses a run for `failure` (GBK).
std::string packageTargetRefusal(const PackageTargetFailure& failure);

// Whether a run started with `choice` replaces a package file that stands at
// `location` already. A resumed run goes on with the package instead.
bool replacesPackage(const PackageLocation& location, JournalChoice choice);

// Readies `location` for a run started with `choice`: when the run replaces a
// package, that package's picture folder is emptied of the pictures a run
// puts there (clearPictureFolder), so that old and new pictures do not mix.
// Both front ends call it just before startRun, after the journal check (and,
// in the window, once the seller agreed to replace the package).
void clearReplacedPictures(const PackageLocation& location, JournalChoice choice);

}  // namespace shopmover
