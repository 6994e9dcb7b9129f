#pragma once
// Tidying the picture folder of a data package once a new package file has
// replaced the old one: the pictures that the new package does not name go,
// so that old and new pictures do not mix. Only what a run puts there is
// considered: the main and property pictures (".tbi" files directly in the
// folder) and the description folders (subfolders holding nothing but
// description pictures, which are named by 16 hexadecimal digits and their
// type). Every other file or folder stays. Thread-safe.

#include <cstddef>
#include <filesystem>
#include <set>

namespace shopmover {

// Removes from `folder` the pictures a run puts there that are not among
// `named` (the picture files the package names), and the description folders
// that are left empty. Returns how many files and folders it removed; a
// missing folder removes nothing. Entries that cannot be removed are left
// without complaint.
size_t removeUnnamedPictures(const std::filesystem::path& folder,
                             const std::set<std::filesystem::path>& named);

}  // namespace shopmover
