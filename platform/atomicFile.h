#pragma once
// Whole-file writes that never leave a half-written target: the bytes go to a
// temporary file in the same folder, which is then renamed over the target.

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace shopmover {

// A file written piece by piece that replaces its target only once it is
// whole: until commit the pieces go to a temporary file beside the target,
// and commit puts them on the disk before the temporary file replaces the
// target in one step. An object not committed removes its temporary file and
// leaves any previous target whole. One object per file; its calls must not
// overlap.
class AtomicFileWriter {
 public:
  AtomicFileWriter() = default;
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // Starts the temporary file for `target`. On failure returns false with the
  // reason (UTF-8) in `error`, when given.
  bool open(const std::filesystem::path& target, std::string* error = nullptr);
  // Adds `bytes`. A failure is kept and reported by commit: the first step
  // that failed gives the reason.
  void write(std::string_view bytes);
  // Syncs the bytes and replaces the target. On failure returns false with
  // the reason (UTF-8) in `error`, when given, and the target stays as it was.
  bool commit(std::string* error = nullptr);

 private:
  void discard();

  std::filesystem::path target_;
  std::filesystem::path temporary_;
#ifdef _WIN32
  void* handle_ = nullptr;
  unsigned long failure_ = 0;
#else
  std::FILE* file_ = nullptr;
  int failure_ = 0;
#endif
};

// Writes `bytes` to `target`. On failure returns false, leaves any previous
// file whole and, when `error` is given, puts the reason there (UTF-8).
bool writeFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                         std::string* error = nullptr);

// The whole file as bytes; false when it cannot be read.
bool readWholeFile(const std::filesystem::path& file, std::string& bytes);

}  // namespace shopmover
