#pragma once
// A file written only at its end, each append on the disk (written, flushed
// and synced) before the call returns. One object per open file; its calls
// must not overlap (the owner serialises them).

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace shopmover {

class SyncedAppendFile {
 public:
  SyncedAppendFile() = default;
  ~SyncedAppendFile();
  SyncedAppendFile(const SyncedAppendFile&) = delete;
  SyncedAppendFile& operator=(const SyncedAppendFile&) = delete;

  // Opens `file` for appending, creating it when missing, and cuts it to its
  // first `keepBytes` bytes (0 empties it). On failure returns false with the
  // reason (UTF-8) in `error`.
  bool open(const std::filesystem::path& file, std::uint64_t keepBytes, std::string* error);

  // Writes `bytes` at the end and syncs them to the disk. When that fails (a
  // full disk) the file is cut back to its length before the call, so it never
  // ends in part of an append; returns false with the reason in `error`.
  bool append(std::string_view bytes, std::string* error);

  void close();
  bool isOpen() const { return descriptor_ >= 0; }

 private:
  int descriptor_ = -1;
  std::uint64_t length_ = 0;
};

}  // namespace shopmover
