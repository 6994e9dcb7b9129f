#include "platform/fileLock.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <windows.h>

#include "platform/runDirectory.h"
#include "platform/windowsText.h"
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace shopmover {

FileLock::~FileLock() { release(); }

#ifdef _WIN32

// Opened without sharing and deleted on close: a second opener is refused,
// and the file goes when its holder ends, however it ends.
LockOutcome FileLock::take(const std::filesystem::path& file, std::string* error) {
  release();
  HANDLE handle =
      CreateFileW(longPathForm(file).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code == ERROR_SHARING_VIOLATION) return LockOutcome::heldElsewhere;
    if (error) *error = systemErrorText(code);
    return LockOutcome::failed;
  }
  handle_ = handle;
  file_ = file;
  return LockOutcome::taken;
}

void FileLock::release() {
  if (!handle_) return;
  CloseHandle(static_cast<HANDLE>(handle_));
  handle_ = nullptr;
}

#else

// The holder removes the lock file before it lets go, so a process that
// opened the old file and then gets its lock holds a file no longer at the
// path: it tries again with the file now there.
LockOutcome FileLock::take(const std::filesystem::path& file, std::string* error) {
  release();
  for (;;) {
    const int descriptor = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (descriptor < 0) {
      if (error) *error = std::strerror(errno);
      return LockOutcome::failed;
    }
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
      const int code = errno;
      ::close(descriptor);
      if (code == EWOULDBLOCK) return LockOutcome::heldElsewhere;
      if (error) *error = std::strerror(code);
      return LockOutcome::failed;
    }
    struct stat held {};
    struct stat atPath {};
    if (::fstat(descriptor, &held) == 0 && ::stat(file.c_str(), &atPath) == 0 &&
        held.st_dev == atPath.st_dev && held.st_ino == atPath.st_ino) {
      descriptor_ = descriptor;
      file_ = file;
      return LockOutcome::taken;
    }
    ::close(descriptor);
  }
}

void FileLock::release() {
  if (descriptor_ < 0) return;
  ::unlink(file_.c_str());
  ::close(descriptor_);
  descriptor_ = -1;
}

#endif

}  // namespace shopmover
