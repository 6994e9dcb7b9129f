#pragma once
// The members of a zip archive held in memory (a workbook is one), read with
// minizip. One object is used by one thread at a time.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace shopmover {

class ZipArchive {
 public:
  // Reads the archive's directory from `bytes`, which must outlive the object.
  explicit ZipArchive(std::string_view bytes);
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  // Whether `bytes` held a zip archive whose directory could be read.
  bool isOpen() const { return archive_ != nullptr; }

  // The unpacked bytes of the member named `name` (case counts); nothing
  // when there is no such member or it does not unpack whole (damaged data,
  // a checksum or size that does not match, encryption).
  std::optional<std::string> member(const std::string& name);

 private:
  struct Reading;
  std::unique_ptr<Reading> reading_;
  void* archive_ = nullptr;  // minizip's unzFile
};

}  // namespace shopmover
