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

ChildProcess startCli(const std::filesystem::path& home, const std::vector<std::string>& arguments,
                      const std::filesystem::path& errFile) {
  return ChildProcess(SHOPMOVER_CLI, withHome(home, arguments), {}, errFile);
}

}  // namespace shopmover::e2e
