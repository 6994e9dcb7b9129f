#pragma once
// What the fuzz targets share: a property check that stops the fuzzer with a
// message (libFuzzer keeps the input that broke it), texts held in buffers
// of exactly their size (so the address sanitizer sees a read past the end of
// any piece a target hands over, not only past the end of the whole input),
// and a scratch folder of the process for the readers that need files.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace shopmover::fuzz {

// Stops the run when a property that must hold for any input does not,
// showing `detail` (bytes outside printable ASCII as \xNN).
inline void require(bool holds, const char* property, std::string_view detail = {}) {
  if (holds) return;
  std::fprintf(stderr, "\nproperty broken: %s\n", property);
  for (const char c : detail) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      std::fputc(byte, stderr);
    } else {
      std::fprintf(stderr, "\\x%02X", byte);
    }
  }
  std::fputc('\n', stderr);
  std::abort();
}

// A copy of some bytes on the heap, exactly as long as they are.
class ExactBytes {
 public:
  explicit ExactBytes(std::string_view bytes)
      : size_(bytes.size()), bytes_(new char[bytes.size() == 0 ? 1 : bytes.size()]) {
    if (size_ > 0) std::copy(bytes.begin(), bytes.end(), bytes_.get());
  }
  std::string_view view() const { return {bytes_.get(), size_}; }

 private:
  size_t size_;
  std::unique_ptr<char[]> bytes_;
};

// A folder of this process under the system's temporary folder, made on the
// first call and emptied by `clear`.
inline const std::filesystem::path& scratchFolder() {
  static const std::filesystem::path folder = [] {
    std::filesystem::path made =
        std::filesystem::temp_directory_path() / ("shopmover-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(made);
    return made;
  }();
  return folder;
}

inline void clearScratchFolder() {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(scratchFolder(), ignored)) {
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

}  // namespace shopmover::fuzz
