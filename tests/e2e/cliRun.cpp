#include "cliRun.h"

#include "tests/support/onWindows.h"

namespace shopmover::e2e {
namespace {

std::vector<std::string> withHome(const std::filesystem::path& home,
                                  const std::vector<std::string>& arguments) {
  std::vector<std::string> words = {"--home", home.string()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  return words;
}

std::string withLineFeeds(const std::string& text) {
  std::string lines;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' || i + 1 == text.size() || text[i + 1] != '\n') lines += text[i];
  }
  return lines;
}

}  // namespace

std::string utf8Argument(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

CliResult runCli(const std::filesystem::path& home, const std::vector<std::string>& arguments) {
  CliResult result = runProcess(SHOPMOVER_CLI, withHome(home, arguments));
  if (kOnWindows) {
    result.out = withLineFeeds(result.out);
    result.err = withLineFeeds(result.err);
  }
  return result;
}

CliResult runCliWithFileCap(const std::filesystem::path& home,
                            const std::vector<std::string>& arguments, int capKib) {
  // The limit holds for every file the program writes, the one that keeps
  // its standard error for the result as well: a long log would lose its
  // last lines to the cap. So the program's standard error goes through a
  // pipe to cat, which the limit does not bind, and its exit code comes back
  // beside it. A write past the limit fails with EFBIG instead of killing
  // the program, as on a full disk.
  static constexpr const char* kCappedRun =
      "trap '' XFSZ; blocks=$1; shift; exec 3>&1; "
      "code=$( { { (ulimit -f \"$blocks\"; exec \"$@\" 2>&1 >&3 3>&- 4>&-); echo $? >&4; }"
      " | cat >&2; } 4>&1 ); exit \"$code\"";
  std::vector<std::string> words = {"-c", kCappedRun, "sh", std::to_string(capKib * 2),
                                    SHOPMOVER_CLI};
  for (const std::string& word : withHome(home, arguments)) words.push_back(word);
  return runProcess("/bin/sh", words);
}

ChildProcess startCli(const std::filesystem::path& home, const std::vector<std::string>& arguments,
                      const std::filesystem::path& errFile) {
  return ChildProcess(SHOPMOVER_CLI, withHome(home, arguments), {}, errFile);
}

}  // namespace shopmover::e2e
