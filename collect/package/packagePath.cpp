/*
 * Builds the default package path from the local clock and splits a package path into its folder
 * and base name at the last separator. It also guards file names that Windows reserves for
 * devices. safePackagePath reuses splitPackagePath for the folder length and isReservedDeviceName
 * for the test.
 */
#include "collect/package/packagePath.h"

#include <algorithm>
#include <filesystem>

#include "platform/localClock.h"
#include "text/gbkText.h"

namespace shopmover {

namespace {

// The base of the package's seconds count: 1970-01-01 08:00:00 local time,
// which is the Unix epoch on the users' machines in UTC+8.
constexpr long long kBaseSecondsPastEpoch = 8 * 3600;

// The last "\" or "/" at a character boundary (a GBK trail byte may be 0x5C).
size_t lastSeparator(std::string_view path) {
  // Both separators are searched because a path may mix them; the later position wins, and npos
  // results only when neither occurs.
  const size_t backslash = findLastText(path, "\\");
  const size_t slash = findLastText(path, "/");
  if (backslash == npos) return slash;
  if (slash == npos) return backslash;
  return std::max(backslash, slash);
}

constexpr std::string_view kDeviceNames[] = {"CON", "PRN", "AUX", "NUL"};
constexpr std::string_view kNumberedDeviceNames[] = {"COM", "LPT"};

}  // namespace

std::string_view pathSeparator() {
  return std::filesystem::path::preferred_separator == '\\' ? "\\" : "/";
}

std::string defaultPackagePath(std::string_view folder, std::time_t now) {
  const long long localSeconds = localWallClockSeconds(now);
  std::string path(folder);
  // An empty folder gets no separator, giving the relative "csv<n>.csv"; "D:\out" and "D:\out\"
  // both give "D:\out\csv<n>.csv".
  if (!path.empty() && lastSeparator(path) != path.size() - 1) path += pathSeparator();
  path += "csv";
  // A local time 100 seconds past 1970-01-01 08:00:00 gives "csv100.csv".
  path += formatInteger(localSeconds - kBaseSecondsPastEpoch);
  path += ".csv";
  return path;
}

PackagePath splitPackagePath(std::string_view path) {
  const size_t separator = lastSeparator(path);
  const size_t nameStart = separator == npos ? 0 : separator + 1;
  const std::string_view name = path.substr(nameStart);
  const size_t dot = findText(name, ".");
  PackagePath result;
  result.dir = path.substr(0, nameStart);
  if (dot != npos) result.baseName = name.substr(0, dot);
  return result;
}

bool isReservedDeviceName(std::string_view name) {
  const std::string_view base = trimBlanks(name.substr(0, findText(name, ".")));
  for (const std::string_view device : kDeviceNames) {
    if (equalsIgnoreCase(base, device)) return true;
  }
  // Only names of exactly four characters ending in 1 to 9 qualify, so "COM0" and "COM10" are not
  // reserved.
  if (base.size() != 4 || base[3] < '1' || base[3] > '9') return false;
  for (const std::string_view device : kNumberedDeviceNames) {
    if (equalsIgnoreCase(base.substr(0, 3), device)) return true;
  }
  return false;
}

std::string safePackagePath(std::string_view path) {
  const size_t nameStart = splitPackagePath(path).dir.size();
  const std::string_view name = path.substr(nameStart);
  std::string safe(path);
  if (isReservedDeviceName(name))
    safe.insert(nameStart + std::min(findText(name, "."), name.size()), "_");
  return safe;
}

}  // namespace shopmover
