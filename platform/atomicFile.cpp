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
bool AtomicFileWriter::open(const std::filesystem::path& target, std::string* error) {
  target_ = longPathForm(target);
  temporary_ = temporaryBeside(target_);
  failure_ = 0;
  HANDLE file = CreateFileW(temporary_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return fail(error, systemErrorText(GetLastError()));
  handle_ = file;
  return true;
}

void AtomicFileWriter::write(std::string_view bytes) {
  for (size_t written = 0; handle_ && failure_ == 0 && written < bytes.size();) {
    const DWORD chunk = DWORD(std::min<size_t>(bytes.size() - written, size_t(1) << 30));
    DWORD count = 0;
    if (!WriteFile(handle_, bytes.data() + written, chunk, &count, nullptr)) {
      failure_ = GetLastError();
    }
    written += count;
  }
}

bool AtomicFileWriter::commit(std::string* error) {
  if (!handle_) return fail(error, systemErrorText(ERROR_INVALID_HANDLE));
  if (failure_ == 0 && !FlushFileBuffers(handle_)) failure_ = GetLastError();
  CloseHandle(handle_);
  handle_ = nullptr;
  if (failure_ == 0 && !MoveFileExW(temporary_.c_str(), target_.c_str(),
                                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    failure_ = replaceFailure(target_);
  }
  if (failure_ != 0) {
    DeleteFileW(temporary_.c_str());
    return fail(error, systemErrorText(failure_));
  }
  return true;
}

void AtomicFileWriter::discard() {
  if (!handle_) return;
  CloseHandle(handle_);
  handle_ = nullptr;
  DeleteFileW(temporary_.c_str());
}

#else

bool AtomicFileWriter::open(const std::filesystem::path& target, std::string* error) {
  target_ = target;
  temporary_ = temporaryBeside(target);
  failure_ = 0;
  file_ = std::fopen(temporary_.c_str(), "wb");
  if (!file_) return fail(error, std::strerror(errno));
  return true;
}

// The reason reported is that of the first step that failed: a full disk
// usually shows only when the buffered bytes are flushed.
void AtomicFileWriter::write(std::string_view bytes) {
  if (!file_ || failure_ != 0) return;
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    failure_ = errno ? errno : EIO;
  }
}

bool AtomicFileWriter::commit(std::string* error) {
  if (!file_) return fail(error, std::strerror(EBADF));
  const auto step = [this](bool succeeded) {
    if (!succeeded && failure_ == 0) failure_ = errno ? errno : EIO;
  };
  errno = 0;
  step(std::fflush(file_) == 0);
  step(::fsync(::fileno(file_)) == 0);
  step(std::fclose(file_) == 0);
  file_ = nullptr;
  std::error_code ec;
  if (failure_ != 0) {
    std::filesystem::remove(temporary_, ec);
    return fail(error, std::strerror(failure_));
  }
  std::filesystem::rename(temporary_, target_, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(temporary_, ignored);
    return fail(error, ec.message());
  }
  return true;
}

void AtomicFileWriter::discard() {
  if (!file_) return;
  std::fclose(file_);
  file_ = nullptr;
  std::error_code ignored;
  std::filesystem::remove(temporary_, ignored);
}

#endif

AtomicFileWriter::~AtomicFileWriter() { discard(); }

bool writeFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                         std::string* error) {
  AtomicFileWriter file;
  if (!file.open(target, error)) return false;
  file.write(bytes);
  return file.commit(error);
}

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
