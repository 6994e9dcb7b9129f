// The child of the process runner's tests: writes each argument it was given
// to standard output as redirected text comes from every program here (UTF-8;
// on Windows the system's code page, which the runner reads back), each
// followed by a null byte, and one line to standard error; then exits with the code in ECHO_EXIT_CODE, or waits to be
// killed when ECHO_WAIT is set.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace {

int echo(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    std::fwrite(argument.data(), 1, argument.size(), stdout);
    std::fputc('\0', stdout);
  }
  std::fputs("written to standard error\n", stderr);
  std::fflush(stdout);
  if (std::getenv("ECHO_WAIT")) {
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  const char* code = std::getenv("ECHO_EXIT_CODE");
  return code ? std::atoi(code) : 0;
}

}  // namespace

#ifdef _WIN32

// The arguments as the C runtime parses the command line into wide texts.
int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    const int n = WideCharToMultiByte(CP_ACP, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
    std::string text(size_t(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, argv[i], -1, text.data(), n, nullptr, nullptr);
    text.pop_back();  // the terminating null
    arguments.push_back(std::move(text));
  }
  return echo(arguments);
}

#else

int main(int argc, char** argv) { return echo({argv + 1, argv + argc}); }

#endif
