/*
 * Lets minizip read an archive from a byte view in memory rather than a disk file, then unpacks
 * single members by name. The constructor puts the view and a read position in Reading, hands
 * minizip callbacks that reach it as their stream, and opens the archive. member finds a name,
 * reads it in 64 KiB chunks and checks what came out.
 */
#include "itemlist/zipArchive.h"

#include <unzip.h>

#include <algorithm>
#include <cstring>

namespace shopmover {

// minizip reads its archive through file functions; these read the bytes in
// memory, so a file is read once, whatever its name and the system's way
// with non-ASCII paths.
struct ZipArchive::Reading {
  std::string_view bytes;
  ZPOS64_T position = 0;
};

namespace {

constexpr size_t kReadChunk = 64 * 1024;

}  // namespace

ZipArchive::ZipArchive(std::string_view bytes) : reading_(new Reading{bytes}) {
  zlib_filefunc64_def files{};
  files.opaque = reading_.get();
  files.zopen64_file = [](voidpf opaque, const void*, int) -> voidpf { return opaque; };
  // Copies no more than what remains past the position, so a read at the end returns 0, which ends
  // minizip's reading.
  files.zread_file = [](voidpf, voidpf stream, void* buffer, uLong size) -> uLong {
    auto& reading = *static_cast<Reading*>(stream);
    const size_t count =
        std::min<size_t>(size, reading.bytes.size() - static_cast<size_t>(reading.position));
    std::memcpy(buffer, reading.bytes.data() + reading.position, count);
    reading.position += count;
    return static_cast<uLong>(count);
  };
  // Writing always reports nothing written; the archive is only ever read.
  files.zwrite_file = [](voidpf, voidpf, const void*, uLong) -> uLong { return 0; };
  files.ztell64_file = [](voidpf, voidpf stream) -> ZPOS64_T {
    return static_cast<Reading*>(stream)->position;
  };
  files.zseek64_file = [](voidpf, voidpf stream, ZPOS64_T offset, int origin) -> long {
    auto& reading = *static_cast<Reading*>(stream);
    const ZPOS64_T size = reading.bytes.size();
    ZPOS64_T base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR) base = reading.position;
    if (origin == ZLIB_FILEFUNC_SEEK_END) base = size;
    // Refuses any seek past the end, so the position stays within the bytes: with 100 bytes, a
    // SEEK_CUR of 20 from 90 fails because 20 exceeds the 10 left.
    if (offset > size - base) return -1;
    reading.position = base + offset;
    return 0;
  };
  files.zclose_file = [](voidpf, voidpf) -> int { return 0; };
  files.zerror_file = [](voidpf, voidpf) -> int { return 0; };
  archive_ = unzOpen2_64("", &files);
}

ZipArchive::~ZipArchive() {
  if (archive_ != nullptr) unzClose(archive_);
}

std::optional<std::string> ZipArchive::member(const std::string& name) {
  constexpr int kCaseCounts = 1;
  unz_file_info64 info{};
  if (archive_ == nullptr || unzLocateFile(archive_, name.c_str(), kCaseCounts) != UNZ_OK ||
      unzGetCurrentFileInfo64(archive_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
      unzOpenCurrentFile(archive_) != UNZ_OK) {
    return std::nullopt;
  }
  std::string unpacked;
  std::string chunk(kReadChunk, '\0');
  int read = 0;
  while ((read = unzReadCurrentFile(archive_, chunk.data(), static_cast<unsigned>(chunk.size()))) >
         0) {
    unpacked.append(chunk, 0, static_cast<size_t>(read));
  }
  // Closing compares the checksum once everything was read.
  const bool closed = unzCloseCurrentFile(archive_) == UNZ_OK;
  // A member is returned only when no read failed, closing succeeded and its length equals the
  // uncompressed size the directory recorded.
  if (read < 0 || !closed || unpacked.size() != info.uncompressed_size) return std::nullopt;
  return unpacked;
}

}  // namespace shopmover
