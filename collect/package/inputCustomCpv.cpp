#include "collect/package/inputCustomCpv.h"

#include <algorithm>
#include <vector>

#include "text/characterReferences.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

// The value id `props` gives the property `pid`; empty when it gives none.
std::string valueIdOf(std::string_view pid, std::string_view props) {
  const std::string prefix = std::string(pid) + ":";
  for (const std::string& pair : splitText(props, ";")) {
    const std::string_view trimmed = trimBlanks(pair);
    if (startsWithText(trimmed, prefix)) return std::string(trimmed.substr(prefix.size()));
  }
  return {};
}

}  // namespace

std::string inputCustomCpv(std::string_view inputPids, std::string_view inputStr,
                           std::string_view props) {
  if (inputPids.empty() || inputStr.empty()) return {};
  const std::vector<std::string> pids = splitText(inputPids, ",");
  const std::vector<std::string> values = splitText(inputStr, ",");
  std::string cpv;
  for (size_t i = 0; i < std::min(pids.size(), values.size()); ++i) {
    const std::string_view pid = trimBlanks(pids[i]);
    if (pid.empty() || values[i].empty()) continue;
    const std::string vid = valueIdOf(pid, props);
    if (vid.empty()) continue;
    cpv += std::string(pid) + ":" + vid + ":" + decodeCharacterReferences(values[i]) + ";";
  }
  return cpv;
}

}  // namespace shopmover
