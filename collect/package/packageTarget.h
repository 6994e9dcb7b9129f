#pragma once
// Where a run's package goes, checked before the run reads anything, whether
// it replaces a package, and where failed items go when they cannot be retried
// into their package. Texts are GBK; thread-safe.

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
// `location` already. A resumed run, or a retry, goes on with the package
// instead. A replaced package stays whole until the new package file takes
// its place; its pictures that the new package does not name go only then.
bool replacesPackage(const PackageLocation& location, JournalChoice choice);

// Where the failed items of the package at `location` are collected when its
// journal cannot take them up: a new package beside it, "shop-重试1.csv",
// "shop-重试2.csv", …, the first whose file and picture folder are both
// missing (GBK). A retry package's own retries are numbered on beside the
// first package: "shop-重试1.csv" leads to "shop-重试2.csv".
std::string retryPackagePath(const PackageLocation& location);

}  // namespace shopmover
