#pragma once
// Emptying the picture folder of a data package that a new run replaces, so
// old and new pictures do not mix. Only what a run puts there goes: the main
// and property pictures (".tbi" files directly in the folder) and the
// description folders (subfolders holding nothing but description pictures,
// which are named by 16 hexadecimal digits and their type). Every other file
// or folder stays. Thread-safe.

#include <cstddef>
#include <filesystem>

namespace shopmover {

// Returns how many files and folders it removed; a missing folder removes
// nothing. Entries that cannot be removed are left without complaint.
size_t clearPictureFolder(const std::filesystem::path& folder);

}  // namespace shopmover
