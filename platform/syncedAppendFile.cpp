#include "platform/syncedAppendFile.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#include <share.h>
#include <sys/stat.h>

#include "platform/runDirectory.h"
#else
#include <unistd.h>
#endif

namespace shopmover {
namespace {

bool fail(std::string* error, int code) {
  if (error) *error = std::strerror(code != 0 ? code : EIO);
  return false;
}

#ifdef _WIN32
int openForWriting(const std::filesystem::path& file) {
  int descriptor = -1;
  _wsopen_s(&descriptor, longPathForm(file).c_str(),
            _O_WRONLY | _O_CREAT | _O_BINARY | _O_NOINHERIT, _SH_DENYWR, _S_IREAD | _S_IWRITE);
  return descriptor;
}
bool cutTo(int descriptor, std::uint64_t length) {
  return _chsize_s(descriptor, static_cast<__int64>(length)) == 0 &&
         _lseeki64(descriptor, 0, SEEK_END) >= 0;
}
long long writeSome(int descriptor, const char* bytes, size_t count) {
  return _write(descriptor, bytes, static_cast<unsigned>(count));
}
bool syncToDisk(int descriptor) { return _commit(descriptor) == 0; }
void closeDescriptor(int descriptor) { _close(descriptor); }
#else
int openForWriting(const std::filesystem::path& file) {
  return ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
}
bool cutTo(int descriptor, std::uint64_t length) {
  return ::ftruncate(descriptor, static_cast<off_t>(length)) == 0 &&
         ::lseek(descriptor, 0, SEEK_END) >= 0;
}
long long writeSome(int descriptor, const char* bytes, size_t count) {
  return ::write(descriptor, bytes, count);
}
bool syncToDisk(int descriptor) { return ::fdatasync(descriptor) == 0; }
void closeDescriptor(int descriptor) { ::close(descriptor); }
#endif

}  // namespace

SyncedAppendFile::~SyncedAppendFile() { close(); }

bool SyncedAppendFile::open(const std::filesystem::path& file, std::uint64_t keepBytes,
                            std::string* error) {
  close();
  const int descriptor = openForWriting(file);
  if (descriptor < 0) return fail(error, errno);
  if (!cutTo(descriptor, keepBytes) || !syncToDisk(descriptor)) {
    const int code = errno;
    closeDescriptor(descriptor);
    return fail(error, code);
  }
  descriptor_ = descriptor;
  length_ = keepBytes;
  return true;
}

bool SyncedAppendFile::append(std::string_view bytes, std::string* error) {
  if (descriptor_ < 0) return fail(error, EBADF);
  errno = 0;
  size_t written = 0;
  while (written < bytes.size()) {
    const long long count = writeSome(descriptor_, bytes.data() + written, bytes.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    written += static_cast<size_t>(count);
  }
  if (written == bytes.size() && syncToDisk(descriptor_)) {
    length_ += bytes.size();
    return true;
  }
  const int code = errno != 0 ? errno : ENOSPC;
  cutTo(descriptor_, length_);
  return fail(error, code);
}

void SyncedAppendFile::close() {
  if (descriptor_ < 0) return;
  closeDescriptor(descriptor_);
  descriptor_ = -1;
}

}  // namespace shopmover
