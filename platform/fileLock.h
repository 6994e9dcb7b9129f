#pragma once
// An exclusive lock held through a lock file, between processes and between
// objects of one process. The system lets go of it when its holder dies, so
// the lock file of a killed process is taken over by the next one to ask.

#include <filesystem>
#include <string>

namespace shopmover {

enum class LockOutcome {
  taken,
  heldElsewhere,  // another holder, alive, has it
  failed,         // the lock file cannot be made (a read-only folder)
};

class FileLock {
 public:
  FileLock() = default;
  ~FileLock();  // lets go
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Creates `file` when missing and takes the lock without waiting. On
  // failed, `error` holds the reason (UTF-8).
  LockOutcome take(const std::filesystem::path& file, std::string* error);

  // Removes the lock file and lets go; nothing when not held.
  void release();

 private:
  std::filesystem::path file_;
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int descriptor_ = -1;
#endif
};

}  // namespace shopmover
