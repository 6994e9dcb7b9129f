#pragma once
// The package path the seller last chose or ran into, kept in
// options/window.ini so that the next start proposes the same package (and
// can offer to go on with its unfinished run). UI thread only.

#include <filesystem>
#include <string>

namespace shopmover {

// The path (GBK) kept in the options of `runDirectory`; empty when none is kept.
std::string loadLastPackagePath(const std::filesystem::path& runDirectory);
void keepLastPackagePath(const std::filesystem::path& runDirectory, const std::string& path);

}  // namespace shopmover
