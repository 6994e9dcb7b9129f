#include "collect/pictures/pictureFolder.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

namespace shopmover {

namespace {

namespace fs = std::filesystem;

constexpr size_t kDescriptionNameDigits = 16;

bool isDescriptionPicture(const fs::directory_entry& entry) {
  std::error_code error;
  if (!entry.is_regular_file(error)) return false;
  const std::string name = entry.path().filename().string();
  const size_t dot = name.find('.');
  return dot == kDescriptionNameDigits && dot + 1 < name.size() &&
         std::all_of(name.begin(), name.begin() + kDescriptionNameDigits,
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

bool isDescriptionFolder(const fs::directory_entry& entry) {
  std::error_code error;
  if (!entry.is_directory(error) || entry.is_symlink(error)) return false;
  fs::directory_iterator pictures(entry.path(), error);
  if (error) return false;
  return std::all_of(fs::begin(pictures), fs::end(pictures), isDescriptionPicture);
}

bool isMainPicture(const fs::directory_entry& entry) {
  std::error_code error;
  return entry.is_regular_file(error) && entry.path().extension() == ".tbi";
}

}  // namespace

NamedPictures::NamedPictures(const std::set<fs::path>& named) {
  for (const fs::path& file : named) add(file);
  seal();
}

void NamedPictures::add(const fs::path& file) { hashes_.push_back(fs::hash_value(file)); }

void NamedPictures::seal() { std::ranges::sort(hashes_); }

bool NamedPictures::contains(const fs::path& file) const {
  return std::ranges::binary_search(hashes_, fs::hash_value(file));
}

size_t removeUnnamedPictures(const fs::path& folder, const NamedPictures& named) {
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return 0;
  // Chosen first and removed afterwards, so the listing never sees its
  // folder change under it.
  std::vector<fs::path> doomed;
  std::vector<fs::path> descriptionFolders;
  for (const fs::directory_entry& entry : entries) {
    if (isMainPicture(entry)) {
      if (!named.contains(entry.path())) doomed.push_back(entry.path());
    } else if (isDescriptionFolder(entry)) {
      descriptionFolders.push_back(entry.path());
      for (const fs::directory_entry& picture : fs::directory_iterator(entry.path(), error)) {
        if (!named.contains(picture.path())) doomed.push_back(picture.path());
      }
    }
  }
  size_t removed = 0;
  for (const fs::path& path : doomed) {
    std::error_code ignored;
    if (fs::remove(path, ignored)) ++removed;
  }
  for (const fs::path& path : descriptionFolders) {
    std::error_code ignored;
    if (fs::is_empty(path, ignored) && fs::remove(path, ignored)) ++removed;
  }
  return removed;
}

}  // namespace shopmover
