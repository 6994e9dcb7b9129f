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
#include <vector>

namespace shopmover {

// The picture files a package names, kept as hashes of their paths (a few
// bytes a picture, whatever the paths' length), so that a package of many
// items can be told apart from the old pictures without its paths in memory.
// Two paths that compare equal hash alike; should two others hash alike, an
// unnamed picture stays, and no named one is ever taken for unnamed.
class NamedPictures {
 public:
  NamedPictures() = default;
  // The files of `named`, ready to be asked.
  NamedPictures(const std::set<std::filesystem::path>& named);  // NOLINT: a set is named pictures
  void add(const std::filesystem::path& file);
  // Call once every file was added, before contains.
  void seal();
  bool contains(const std::filesystem::path& file) const;

 private:
  std::vector<size_t> hashes_;
};

// Removes from `folder` the pictures a run puts there that are not among
// `named` (the picture files the package names), and the description folders
// that are left empty. Returns how many files and folders it removed; a
// missing folder removes nothing. Entries that cannot be removed are left
// without complaint.
size_t removeUnnamedPictures(const std::filesystem::path& folder, const NamedPictures& named);

}  // namespace shopmover
