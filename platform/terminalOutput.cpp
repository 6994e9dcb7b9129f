#include "platform/terminalOutput.h"

#include <cstdio>
#include <mutex>

#ifdef _WIN32
#include <windows.h>

#include "platform/windowsText.h"
#endif

namespace shopmover {
namespace {

std::mutex& terminalLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

void writeTerminalText(TerminalStream stream, std::string_view utf8Text) {
  std::lock_guard lock(terminalLock());
  std::FILE* file = stream == TerminalStream::output ? stdout : stderr;
#ifdef _WIN32
  HANDLE handle =
      GetStdHandle(stream == TerminalStream::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode)) {
    std::fflush(file);  // what the C runtime holds goes first
    const std::wstring wide = wideFromBytes(utf8Text, CP_UTF8);
    DWORD written = 0;
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  const std::string bytes = bytesFromWide(wideFromBytes(utf8Text, CP_UTF8), CP_ACP);
  std::fwrite(bytes.data(), 1, bytes.size(), file);
#else
  std::fwrite(utf8Text.data(), 1, utf8Text.size(), file);
#endif
  std::fflush(file);
}

}  // namespace shopmover
