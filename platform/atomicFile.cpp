#include "platform/atomicFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/runDirectory.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/windowsText.h"
#else
#include <unistd.h>
#endif

namespace shopmover {
namespace {

unsigned long processId() {
#ifdef _WIN32
  return GetCurrentProcessId();
#else
  return static_cast<unsigned long>(::getpid());
#endif
}

std::filesystem::path temporaryBeside(const std::filesystem::path& target) {
  static std::atomic<unsigned> counter{0};
  std::filesystem::path name = ".";
  name += target.filename();
  name += "." + std::to_string(processId()) + "." + std::to_string(counter++) + ".tmp";
  return target.parent_path() / name;
}

bool fail(std::string* error, const std::string& reason) {
  if (error) *error = reason;
  return false;
}

#ifdef _WIN32

// A target that another program holds open without letting others delete it
// refuses the replacement as "access denied"; it is reported as the sharing
// violation it is, so the reason names the other program.
DWORD replaceFailure(const std::filesystem::path& target) {
  const DWORD code = GetLastError();
  if (code != ERROR_ACCESS_DENIED) return code;
  HANDLE probe =
      CreateFileW(target.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    CloseHandle(probe);
    return code;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION ? ERROR_SHARING_VIOLATION : code;
}

#endif

}  // namespace

#ifdef _WIN32

// The bytes reach the disk (FlushFileBuffers) before the temporary file
// replaces the target in one step; with write-through the move returns only
// once it is on the disk as well.
bool writeFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                         std::string* error) {
  const std::filesystem::path longTarget = longPathForm(target);
  const std::filesystem::path temporary = temporaryBeside(longTarget);
  HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return fail(error, systemErrorText(GetLastError()));
  DWORD failure = 0;
  for (size_t written = 0; failure == 0 && written < bytes.size();) {
    const DWORD chunk = DWORD(std::min<size_t>(bytes.size() - written, size_t(1) << 30));
    DWORD count = 0;
    if (!WriteFile(file, bytes.data() + written, chunk, &count, nullptr)) failure = GetLastError();
    written += count;
  }
  if (failure == 0 && !FlushFileBuffers(file)) failure = GetLastError();
  CloseHandle(file);
  if (failure == 0 && !MoveFileExW(temporary.c_str(), longTarget.c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    failure = replaceFailure(longTarget);
  }
  if (failure != 0) {
    DeleteFileW(temporary.c_str());
    return fail(error, systemErrorText(failure));
  }
  return true;
}

#else

bool writeFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                         std::string* error) {
  const std::filesystem::path temporary = temporaryBeside(target);
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) return fail(error, std::strerror(errno));
  // The reason reported is that of the first step that failed: a full disk
  // usually shows only when the buffered bytes are flushed.
  int failure = 0;
  const auto step = [&failure](bool succeeded) {
    if (!succeeded && failure == 0) failure = errno ? errno : EIO;
  };
  errno = 0;
  step(std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
  step(std::fflush(file) == 0);
  step(::fsync(::fileno(file)) == 0);
  step(std::fclose(file) == 0);
  std::error_code ec;
  if (failure != 0) {
    std::filesystem::remove(temporary, ec);
    return fail(error, std::strerror(failure));
  }
  std::filesystem::rename(temporary, target, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return fail(error, ec.message());
  }
  return true;
}

#endif

bool readWholeFile(const std::filesystem::path& file, std::string& bytes) {
  std::ifstream in(longPathForm(file), std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return false;
  bytes = std::move(buffer).str();
  return true;
}

}  // namespace shopmover
