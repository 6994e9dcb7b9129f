#include "cli/cliCommon.h"

#include <algorithm>

#include "platform/codePage.h"
#include "platform/runDirectory.h"
#include "platform/terminalOutput.h"
#include "text/gbkText.h"

namespace shopmover::cli {
std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  line.home = executableDirectory();
  size_t next = 1;
  if (next < arguments.size() && arguments[next] == "--home") {
    if (next + 1 >= arguments.size()) return std::nullopt;
    line.home = std::filesystem::absolute(pathFromUtf8(arguments[next + 1]));
    next += 2;
  }
  if (next >= arguments.size()) return std::nullopt;
  line.command = arguments[next++];
  line.arguments.assign(arguments.begin() + long(next), arguments.end());
  return line;
}

std::optional<std::string> CommandOptions::value(std::string_view name) const {
  const auto found = std::find_if(values.begin(), values.end(),
                                  [name](const auto& option) { return option.first == name; });
  if (found == values.end()) return std::nullopt;
  return found->second;
}

CommandOptions readCommandOptions(const std::vector<std::string>& arguments,
                                  const std::vector<std::string_view>& names) {
  CommandOptions options;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const bool known = std::find(names.begin(), names.end(), argument) != names.end();
    if (!known || i + 1 >= arguments.size() || options.value(argument)) {
      options.unknown.push_back(argument);
      continue;
    }
    options.values.emplace_back(argument, arguments[++i]);
  }
  return options;
}

std::optional<ServiceConfig> prepareServices(const std::filesystem::path& home) {
  std::vector<std::string> problems;
  ServiceConfig services = loadServiceConfig(home, &problems);
  for (const std::string& problem : problems) printUtf8(problem + "\n");
  if (const std::string refusal = servicesRefusal(services); !refusal.empty()) {
    printGbk(refusal + "\n");
    return std::nullopt;
  }
  return services;
}

// Log lines end in CR LF, as the window's log box wants them; a terminal
// here wants LF alone.
void printGbk(std::string_view gbkText) { printUtf8(gbkToUtf8(replaceAll(gbkText, "\r\n", "\n"))); }

void printUtf8(std::string_view utf8Text) { writeTerminalText(TerminalStream::error, utf8Text); }

void printResult(std::string_view gbkText) {
  writeTerminalText(TerminalStream::output, gbkToUtf8(gbkText));
}

}  // namespace shopmover::cli
