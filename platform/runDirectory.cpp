#include "platform/runDirectory.h"

#include <algorithm>
#include <system_error>

#include "platform/codePage.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace shopmover {
namespace {

#ifdef _WIN32

constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
constexpr std::wstring_view kLongUncPrefix = L"\\\\?\\UNC\\";
constexpr std::wstring_view kDevicePrefix = L"\\\\.\\";
// CreateDirectoryW's limit: the classic one less room for an 8.3 file name.
constexpr size_t kClassicLimit = MAX_PATH - 12;

std::filesystem::path withoutLongPrefix(const std::filesystem::path& path) {
  const std::wstring& native = path.native();
  if (native.starts_with(kLongUncPrefix)) return L"\\\\" + native.substr(kLongUncPrefix.size());
  if (native.starts_with(kLongPrefix)) return native.substr(kLongPrefix.size());
  return path;
}

// The path in the ANSI code page; empty when that cannot hold all of it.
std::string ansiForm(const std::wstring& wide) {
  if (wide.empty()) return {};
  BOOL lossy = FALSE;
  const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), int(wide.size()),
                                    nullptr, 0, nullptr, &lossy);
  if (n <= 0 || lossy) return {};
  std::string out(size_t(n), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), int(wide.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

#else

const std::filesystem::path& withoutLongPrefix(const std::filesystem::path& path) { return path; }

#endif

}  // namespace

std::filesystem::path executableDirectory() {
#ifdef _WIN32
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
    if (n == 0) return std::filesystem::current_path();
    if (n < buffer.size()) {
      buffer.resize(n);
      break;
    }
    buffer.resize(buffer.size() * 2);
  }
  return withoutLongPrefix(buffer).parent_path();
#else
  std::error_code ec;
  std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::filesystem::current_path(ec);
  return executable.parent_path();
#endif
}

std::filesystem::path pathFromUtf8(std::string_view utf8Path) {
  return std::filesystem::path(std::u8string(utf8Path.begin(), utf8Path.end()));
}

std::filesystem::path pathFromGbk(std::string_view gbkPath) {
  return longPathForm(pathFromUtf8(gbkToUtf8(gbkPath)));
}

std::string gbkFromPath(const std::filesystem::path& path) {
  const std::u8string utf8 = withoutLongPrefix(path).u8string();
  return utf8ToGbk(std::string(utf8.begin(), utf8.end()));
}

std::filesystem::path longPathForm(const std::filesystem::path& path) {
#ifdef _WIN32
  const std::wstring& native = path.native();
  if (native.size() < kClassicLimit || native.starts_with(kLongPrefix) ||
      native.starts_with(kDevicePrefix) || !path.is_absolute()) {
    return path;
  }
  // The long form is taken as written: the system no longer resolves "." and
  // ".." nor turns "/" into "\" in it.
  const std::wstring normal = path.lexically_normal().make_preferred().native();
  if (normal.starts_with(L"\\\\")) return std::wstring(kLongUncPrefix) + normal.substr(2);
  return std::wstring(kLongPrefix) + normal;
#else
  return path;
#endif
}

std::string narrowOpenName(const std::filesystem::path& file) {
#ifdef _WIN32
  const std::wstring wide = withoutLongPrefix(file).native();
  if (std::string ansi = ansiForm(wide); !ansi.empty()) return ansi;
  // Only an existing file has a short name.
  HANDLE made = CreateFileW(longPathForm(file).c_str(), GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (made == INVALID_HANDLE_VALUE) return {};
  CloseHandle(made);
  std::wstring shortForm(MAX_PATH, L'\0');
  const DWORD n = GetShortPathNameW(wide.c_str(), shortForm.data(), DWORD(shortForm.size()));
  if (n == 0 || n >= shortForm.size()) return {};
  shortForm.resize(n);
  return ansiForm(shortForm);
#else
  return file.string();
#endif
}

std::string fileUrl(std::string_view gbkLocalPath) {
  std::string url = "file://";
#ifdef _WIN32
  // No GBK trail byte is a "/", so every one of them is a separator.
  url += '/';
  url += gbkLocalPath;
  std::replace(url.begin() + 8, url.end(), '/', '\\');
#else
  if (gbkLocalPath.empty() || gbkLocalPath.front() != '/') url += '/';
  url += gbkLocalPath;
#endif
  return url;
}

}  // namespace shopmover
