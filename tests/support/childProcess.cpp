/*
 * Starts a program as a child with its standard streams bound to files. On Windows this goes
 * through CreateProcessW with a quoted UTF-16 command line and an explicit list of inherited
 * handles; elsewhere it goes through posix_spawn with an argv array. Both builds copy the parent's
 * environment, letting an addition replace any entry of the same name. ChildProcess records the
 * exit code in exitCode_, and once it holds a value, waitFor, wait and kill return at once, so the
 * destructor's kill does nothing after a wait. runProcess picks two temporary files, runs the
 * child to its end, decodes the files with redirectedText and removes them.
 */
#include "tests/support/childProcess.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#ifdef _WIN32
#include <windows.h>

#include "platform/windowsText.h"
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <csignal>
#include <thread>

// The parent's environment array, copied entry by entry into the child's by the POSIX constructor.
extern char** environ;
#endif

namespace shopmover {
namespace {

namespace fs = std::filesystem;

// With PATH among the additions, "PATH=/bin" is dropped but "PATHEXT=.EXE" is kept, because the
// name is matched together with its "=". The match is by exact bytes, so names differing only in
// case do not replace each other.
bool replacedBy(std::string_view entry, const EnvironmentAdditions& additions) {
  for (const auto& [name, value] : additions) {
    if (entry.starts_with(name + "=")) return true;
  }
  return false;
}

#ifdef _WIN32

// Asks first for the length, then fills a string of exactly that size; an empty input returns
// before any system call.
std::wstring wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
  std::wstring text(size_t(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), text.data(), n);
  return text;
}

// The same two-step conversion back to UTF-8, so environment entries can be compared with the
// UTF-8 names of the additions.
std::string narrow(std::wstring_view text) {
  if (text.empty()) return {};
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), utf8.data(), n, nullptr, nullptr);
  return utf8;
}

// One argument as the C runtime's command-line parser reads it back: in
// quotes when it is empty or holds blanks or quotes; a quote is escaped with
// a backslash, and the backslashes right before a quote (the closing one
// included) are doubled. Other backslashes stand as they are.
void appendQuoted(std::wstring& commandLine, std::wstring_view argument) {
  // A non-empty argument with no blank, tab, newline, vertical tab or quote goes in bare;
  // everything else is quoted below.
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
    commandLine += argument;
    return;
  }
  commandLine += L'"';
  size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // A run of n backslashes before a quote becomes 2n+1. For example, a, backslash, quote, b is
    // written as a, three backslashes, quote, b, which the parser reads back as one backslash and
    // a literal quote. Before any other character the n backslashes stay as they are.
    commandLine.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    commandLine += c;
    backslashes = 0;
  }
  // Trailing backslashes are doubled so the closing quote still closes: an argument ending in one
  // backslash ends in two backslashes and the quote.
  commandLine.append(backslashes * 2, L'\\');
  commandLine += L'"';
}

// The parent's environment with the additions, as CreateProcessW takes it:
// NAME=value entries, each ending in a null character, and one more at the end.
std::wstring environmentBlock(const EnvironmentAdditions& additions) {
  std::wstring block;
  wchar_t* const strings = GetEnvironmentStringsW();
  // Each entry ends in a null, and the list ends at an empty entry, which stops this loop.
  for (const wchar_t* entry = strings; *entry; entry += wcslen(entry) + 1) {
    // Entries are narrowed to UTF-8 only for the comparison; the kept ones are copied in their
    // wide form.
    if (!replacedBy(narrow(entry), additions)) block.append(entry).push_back(L'\0');
  }
  FreeEnvironmentStringsW(strings);
  for (const auto& [name, value] : additions)
    block.append(wide(name + "=" + value)).push_back(L'\0');
  // The extra null after the last entry's own null ends the block.
  block.push_back(L'\0');
  return block;
}

// A handle the child inherits: the file made afresh for writing, or the
// null device.
HANDLE inheritableFile(const fs::path& file, DWORD access) {
  // The handle is made inheritable, which it must be to appear in the handle list given to the
  // child.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const bool nowhere = file.empty();
  // The null device must already exist, while an output file is created or truncated. The sharing
  // flags let the test read or delete the file while the child still holds it.
  return CreateFileW(nowhere ? L"NUL" : file.c_str(), access,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                     nowhere ? OPEN_EXISTING : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

#endif

std::string fileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A name in the temporary folder that no other run uses.
fs::path freshTemporaryFile(const char* suffix) {
  static std::atomic<unsigned> counter{0};
  static const unsigned runTag = std::random_device()();
  std::ostringstream name;
  name << "child-" << std::hex << runTag << "-" << counter++ << suffix;
  return fs::temp_directory_path() / name.str();
}

}  // namespace

#ifdef _WIN32

ChildProcess::ChildProcess(const fs::path& program, const std::vector<std::string>& arguments,
                           const fs::path& outFile, const fs::path& errFile,
                           const EnvironmentAdditions& environment) {
  // The program's own name is read up to its closing quote, without escapes.
  std::wstring commandLine = L"\"" + program.wstring() + L"\"";
  for (const std::string& argument : arguments) {
    commandLine += L' ';
    appendQuoted(commandLine, wide(argument));
  }
  std::wstring block = environmentBlock(environment);
  // Standard input, output and error in that order; the same array later forms the handle list.
  HANDLE handles[] = {inheritableFile({}, GENERIC_READ), inheritableFile(outFile, GENERIC_WRITE),
                      inheritableFile(errFile, GENERIC_WRITE)};
  // Only these three handles pass to the child, not every inheritable one the
  // test holds (the sockets of a server it runs, for one).
  SIZE_T listSize = 0;
  // This first call only reports the size the attribute list needs.
  InitializeProcThreadAttributeList(nullptr, 1, 0, &listSize);
  std::vector<char> list(listSize);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list.data());
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = handles[0];
  startup.StartupInfo.hStdOutput = handles[1];
  startup.StartupInfo.hStdError = handles[2];
  PROCESS_INFORMATION info{};
  const bool handlesOpen = std::none_of(std::begin(handles), std::end(handles),
                                        [](HANDLE h) { return h == INVALID_HANDLE_VALUE; });
  // The list is prepared only when all three handles opened; otherwise started_ stays false.
  if (handlesOpen && InitializeProcThreadAttributeList(attributes, 1, 0, &listSize)) {
    startup.lpAttributeList = attributes;
    // Starting needs both the handle list and CreateProcessW to succeed. bInheritHandles must be
    // TRUE for the listed handles to pass, and CREATE_UNICODE_ENVIRONMENT matches the wide block.
    started_ = UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles,
                                         sizeof handles, nullptr, nullptr) &&
               CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                              CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT,
                              block.data(), nullptr, &startup.StartupInfo, &info);
    DeleteProcThreadAttributeList(attributes);
  }
  // The parent's copies are closed in every case; a started child holds its own.
  for (HANDLE h : handles) {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  // Setting exitCode_ to -1 makes waitFor, wait and kill return at once without touching the null
  // process handle.
  if (!started_) {
    exitCode_ = -1;
    return;
  }
  // Only the process handle is kept, for waiting and terminating.
  CloseHandle(info.hThread);
  process_ = info.hProcess;
}

// kill waits for the process to end before its handle is closed.
ChildProcess::~ChildProcess() {
  kill();
  if (process_) CloseHandle(process_);
}

std::optional<int> ChildProcess::waitFor(std::chrono::milliseconds limit) {
  // wait passes INFINITE through the limit, and a zero limit just polls. A timeout leaves
  // exitCode_ empty, so the call can be repeated.
  if (!exitCode_ && WaitForSingleObject(process_, DWORD(limit.count())) == WAIT_OBJECT_0) {
    DWORD code = 0;
    exitCode_ = GetExitCodeProcess(process_, &code) ? int(code) : -1;
  }
  return exitCode_;
}

// milliseconds(INFINITE) turns back into INFINITE in waitFor, so this blocks until the program
// ends.
int ChildProcess::wait() { return waitFor(std::chrono::milliseconds(INFINITE)).value_or(-1); }

void ChildProcess::kill() {
  if (exitCode_) return;
  // The code 1 given to TerminateProcess is never reported; -1 is recorded instead, as the header
  // promises for a killed program.
  TerminateProcess(process_, 1);
  WaitForSingleObject(process_, INFINITE);
  exitCode_ = -1;
}

fs::path thisExecutable() {
  std::wstring name(MAX_PATH, L'\0');
  DWORD length;
  // A full buffer means the name may be cut short, so the buffer doubles (260, 520, ...) until the
  // returned length is below its size.
  while ((length = GetModuleFileNameW(nullptr, name.data(), DWORD(name.size()))) == name.size()) {
    name.resize(name.size() * 2);
  }
  // The returned length leaves out the terminating null.
  name.resize(length);
  return name;
}

#else

ChildProcess::ChildProcess(const fs::path& program, const std::vector<std::string>& arguments,
                           const fs::path& outFile, const fs::path& errFile,
                           const EnvironmentAdditions& environment) {
  // argv[0] is the program path itself. The strings in words and entries own the storage that argv
  // and envp point into, so they must outlive posix_spawn.
  std::vector<std::string> words{program.string()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  // The same merge as on Windows: entries named by an addition are dropped, then the additions are
  // appended.
  std::vector<std::string> entries;
  for (char** entry = environ; *entry; ++entry) {
    if (!replacedBy(*entry, environment)) entries.emplace_back(*entry);
  }
  for (const auto& [name, value] : environment) entries.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);

  // An empty path sends the stream to /dev/null.
  const auto target = [](const fs::path& file) {
    return file.empty() ? "/dev/null" : file.c_str();
  };
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's descriptors 0, 1 and 2 are opened in the child before the program runs; O_TRUNC
  // makes the output files afresh, and new ones get mode 0644.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, target(outFile), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, target(errFile), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  // The path is used as given, with no PATH search; a nonzero result leaves started_ false.
  started_ = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (!started_) exitCode_ = -1;
}

ChildProcess::~ChildProcess() { kill(); }

// Polls with WNOHANG every millisecond until the child is reaped or the deadline passes. A signal
// ends it with the code -1.
std::optional<int> ChildProcess::waitFor(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!exitCode_) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    } else if (std::chrono::steady_clock::now() >= deadline) {
      break;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  return exitCode_;
}

int ChildProcess::wait() {
  int status = 0;
  // A blocking wait; for a child that never started, exitCode_ is already -1 and no wait happens.
  if (!exitCode_ && waitpid(pid_, &status, 0) == pid_) {
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return exitCode_.value_or(-1);
}

void ChildProcess::kill() {
  // After SIGKILL the child is reaped, so no zombie is left, and -1 is recorded.
  if (exitCode_) return;
  ::kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  exitCode_ = -1;
}

// The link that Linux keeps to the running executable.
fs::path thisExecutable() { return fs::read_symlink("/proc/self/exe"); }

#endif

// On Windows the bytes go from the system code page through UTF-16 to UTF-8. Then each CR right
// before an LF is dropped, so "a\r\nb\r" becomes "a\nb\r" and a lone CR stays.
std::string redirectedText(std::string bytes) {
#ifdef _WIN32
  const std::string text = bytesFromWide(wideFromBytes(bytes, CP_ACP), CP_UTF8);
  bytes.clear();
  for (size_t at = 0; at < text.size(); ++at) {
    if (!(text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n')) bytes += text[at];
  }
#endif
  return bytes;
}

ProcessResult runProcess(const fs::path& program, const std::vector<std::string>& arguments,
                         const EnvironmentAdditions& environment) {
  // Per-call names keep concurrent runs from sharing files.
  const fs::path outFile = freshTemporaryFile(".out");
  const fs::path errFile = freshTemporaryFile(".err");
  ProcessResult result;
  {
    ChildProcess child(program, arguments, outFile, errFile, environment);
    result.exitCode = child.wait();
  }
  result.out = redirectedText(fileText(outFile));
  result.err = redirectedText(fileText(errFile));
  // A file that cannot be removed does not fail the run.
  std::error_code ignored;
  fs::remove(outFile, ignored);
  fs::remove(errFile, ignored);
  return result;
}

}  // namespace shopmover
