#include "platform/commandLine.h"

#ifdef _WIN32
#include <windows.h>
// windows.h first: shellapi.h needs its types.
#include <shellapi.h>

#include "platform/windowsText.h"
#endif

namespace shopmover {

#ifdef _WIN32

std::vector<std::string> commandLineArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return {argv, argv + argc};
  std::vector<std::string> arguments;
  arguments.reserve(size_t(count));
  for (int i = 0; i < count; ++i) arguments.push_back(bytesFromWide(wide[i], CP_UTF8));
  LocalFree(wide);
  return arguments;
}

void useUtf8Terminal() { SetConsoleOutputCP(CP_UTF8); }

#else

std::vector<std::string> commandLineArguments(int argc, char** argv) { return {argv, argv + argc}; }

void useUtf8Terminal() {}

#endif

}  // namespace shopmover
