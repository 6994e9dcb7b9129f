#include "collect/package/packageTarget.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>

#include "collect/package/packagePath.h"
#include "platform/runDirectory.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

namespace fs = std::filesystem;

std::error_code lastSystemError() { return {errno ? errno : EIO, std::generic_category()}; }

// Creates and removes a small file in `folder`; the failure when that is not
// possible.
std::error_code probeFolder(const fs::path& folder) {
  // Random per process, so that two programs probing one folder never meet.
  static const unsigned long long processTag = std::random_device{}();
  static std::atomic<unsigned> counter{0};
  const std::string name = ".shopmover-probe-" + formatInteger(static_cast<long long>(processTag)) +
                           "-" + formatInteger(counter++);
  const fs::path probe = folder / name;
  errno = 0;
  std::ofstream file(probe, std::ios::binary);
  if (!file) return lastSystemError();
  errno = 0;
  file << "probe";
  file.close();
  const std::error_code writeError = file ? std::error_code{} : lastSystemError();
  std::error_code ignored;
  fs::remove(probe, ignored);
  return writeError;
}

// Makes `folder` when it is missing; the failure when it cannot be made or is
// no folder.
std::error_code makeFolder(const fs::path& folder) {
  // A drive that is not there: the system's own error for it varies.
  if (folder.has_root_name() && !fs::exists(folder.root_path())) {
    return std::make_error_code(std::errc::no_such_file_or_directory);
  }
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return error;
  if (!fs::is_directory(folder, error)) return std::make_error_code(std::errc::not_a_directory);
  return {};
}

// `baseName` without the "-重试N" a retry package's name ends in, so that a
// retry of a retry is numbered on beside the first package, not nested in it.
// "-" never ends a GBK pair, so the marker found is the marker meant.
std::string_view withoutRetryNumber(std::string_view baseName) {
  const std::string marker = gbk("-重试");
  const size_t at = baseName.rfind(marker);
  if (at == std::string_view::npos) return baseName;
  const std::string_view number = baseName.substr(at + marker.size());
  const bool numbered = !number.empty() && std::all_of(number.begin(), number.end(),
                                                       [](char c) { return c >= '0' && c <= '9'; });
  return numbered ? baseName.substr(0, at) : baseName;
}

}  // namespace

std::string systemReasonText(const std::error_code& error) {
  const std::error_condition condition = error.default_error_condition();
  if (condition == std::errc::permission_denied ||
      condition == std::errc::operation_not_permitted) {
    return gbk("没有写入权限");
  }
  if (condition == std::errc::read_only_file_system) return gbk("磁盘是只读的");
  if (condition == std::errc::no_space_on_device) return gbk("磁盘空间不足");
  if (condition == std::errc::not_a_directory) return gbk("路径中有一段是文件，不是文件夹");
  if (condition == std::errc::is_a_directory) return gbk("同名的文件夹已经存在");
  if (condition == std::errc::no_such_file_or_directory) return gbk("找不到这个位置");
  if (condition == std::errc::filename_too_long) return gbk("路径太长");
  if (condition == std::errc::file_exists) return gbk("同名的文件已经存在");
  if (condition == std::errc::device_or_resource_busy || condition == std::errc::text_file_busy) {
    return gbk("文件正被其他程序占用");
  }
  if (condition == std::errc::io_error) return gbk("磁盘读写出错");
  return gbk("系统错误 ") + formatInteger(error.value());
}

std::optional<PackageTargetFailure> preparePackageTarget(const PackageLocation& location) {
  const fs::path& file = location.package.path;
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  if (std::error_code error = makeFolder(folder)) {
    return PackageTargetFailure{gbkFromPath(folder), systemReasonText(error)};
  }
  if (std::error_code error = probeFolder(folder)) {
    return PackageTargetFailure{gbkFromPath(folder), systemReasonText(error)};
  }
  std::error_code ignored;
  if (fs::is_directory(file, ignored)) {
    return PackageTargetFailure{location.package.text,
                                systemReasonText(std::make_error_code(std::errc::is_a_directory))};
  }
  if (std::error_code error = makeFolder(location.pictureFolder.path)) {
    return PackageTargetFailure{location.pictureFolder.text, systemReasonText(error)};
  }
  return std::nullopt;
}

std::string packageTargetRefusal(const PackageTargetFailure& failure) {
  return gbk("无法写入数据包：") + failure.path + gbk("（") + failure.reason +
         gbk("）。请更改保存路径后再生成数据包。");
}

bool replacesPackage(const PackageLocation& location, JournalChoice choice) {
  std::error_code ignored;
  return choice != JournalChoice::resume && !location.package.text.empty() &&
         fs::is_regular_file(location.package.path, ignored);
}

std::string retryPackagePath(const PackageLocation& location) {
  const std::string& package = location.package.text;
  const PackagePath split = splitPackagePath(package);
  // What follows the base name: the extension, ".csv" as a rule.
  const std::string rest = package.substr(split.dir.size() + split.baseName.size());
  for (long long number = 1;; ++number) {
    const std::string retry = split.dir + std::string(withoutRetryNumber(split.baseName)) +
                              gbk("-重试") + formatInteger(number);
    std::error_code ignored;
    if (!fs::exists(pathFromGbk(retry + rest), ignored) &&
        !fs::exists(pathFromGbk(retry), ignored)) {
      return retry + rest;
    }
  }
}

}  // namespace shopmover
