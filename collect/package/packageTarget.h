#pragma once
// Where a run's package goes, checked before the run reads anything, and the
// rows kept elsewhere when the package still cannot be written at the end.
// Paths are GBK texts; thread-safe.

#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "collect/options/Settings.h"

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
std::optional<PackageTargetFailure> preparePackageTarget(const std::string& packagePath);

// The message that refuses a run for `failure` (GBK).
std::string packageTargetRefusal(const PackageTargetFailure& failure);

}  // namespace shopmover
