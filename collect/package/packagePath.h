#pragma once
// The data package path: its default and its split into the folder and the
// extension-less name that the picture folder is named after. Paths are GBK
// text; pure functions, thread-safe.

#include <ctime>
#include <string>
#include <string_view>

namespace shopmover {

// The separator this platform's paths use: "\" on Windows, "/" elsewhere.
std::string_view pathSeparator();

// folder + separator + "csv" + the seconds from 1970-01-01 08:00:00 to the
// local time of `now` + ".csv". A trailing separator of `folder` is not
// doubled.
std::string defaultPackagePath(std::string_view folder, std::time_t now = std::time(nullptr));

struct PackagePath {
  std::string dir;       // PackageDir: up to and including the last separator
  std::string baseName;  // PackageBaseName: the name before its first "."; empty without "."
};

// Both "\" and "/" count as separators.
PackagePath splitPackagePath(std::string_view path);

// Whether Windows keeps `name` for a device: CON, PRN, AUX, NUL, COM1..COM9
// and LPT1..LPT9 in any case, alone or before an extension ("con.csv") and
// with blanks before the extension. Such a name opens the device, not a file.
bool isReservedDeviceName(std::string_view name);

// `path` with a "_" after the base of its file name when Windows reserves
// that name ("D:\out\CON.csv" gives "D:\out\CON_.csv"), so that the package
// and its picture folder are files on every system; otherwise `path` itself.
std::string safePackagePath(std::string_view path);

}  // namespace shopmover
