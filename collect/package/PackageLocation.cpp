#include "collect/package/PackageLocation.h"

#include "collect/package/packagePath.h"
#include "platform/runDirectory.h"

namespace shopmover {
namespace {

LocatedPath located(std::string text) {
  std::filesystem::path path = pathFromGbk(text);
  return {std::move(text), std::move(path)};
}

}  // namespace

PackageLocation packageLocation(std::string_view chosenPath, PackageFormat format) {
  const std::string package = safePackagePath(chosenPath);
  const PackagePath split = splitPackagePath(package);
  const std::string named = split.dir + split.baseName;
  PackageLocation location;
  location.package = located(package);
  location.baseName = split.baseName;
  location.pictureFolder = located(named);
  location.journal = located(package + ".journal");
  location.journalLock = located(package + ".journal.lock");
  location.failedList = located(named + ".failed.txt");
  location.format = format;
  return location;
}

}  // namespace shopmover
