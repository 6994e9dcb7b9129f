// The INI reader and writer, and services.ini as the program loads it. The
// input names a section, a key, a value and a second key, then holds the
// file's bytes. Besides any crash:
// - services.ini gives hosts a request can be built on, a time limit within
//   its range, and keys and secrets without blanks; a secret the file names
//   once is never repeated in a problem line;
// - a value written and read back is the value written, whenever the writer
//   says it wrote it (values without blanks or quotes at their ends, which
//   the reader takes off), and the write changes no other key.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/fuzzSupport.h"
#include "net/ServiceConfig.h"
#include "platform/codePage.h"
#include "text/IniFile.h"
#include "text/gbkText.h"

namespace {

using shopmover::fuzz::require;

// The white space and control bytes the INI functions take off names, and
// the quotes they take off values.
constexpr std::string_view kAroundNames =
    "\x01\x02\x03\x04\x05\x06\x07\x08\t\n\v\f\r\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19"
    "\x1a\x1b\x1c\x1d\x1e\x1f ";
constexpr std::string_view kAroundValues = " \t\n\v\f\r\x1a\"'";

std::string lookupForm(std::string_view name) {
  const size_t first = name.find_first_not_of(kAroundNames);
  if (first == std::string_view::npos) return {};
  const size_t last = name.find_last_not_of(kAroundNames);
  return shopmover::toLowerAscii(name.substr(first, last - first + 1));
}

void writeFile(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool isServiceHost(std::string_view host) {
  const std::string_view name = shopmover::serviceHostName(host);
  return !name.empty() && name.find('/') == std::string_view::npos &&
         shopmover::serviceAddress(host, "/x").starts_with("http");
}

void checkServices(const std::filesystem::path& runDir, std::string_view bytes) {
  std::vector<std::string> problems;
  const shopmover::ServiceConfig services = shopmover::loadServiceConfig(runDir, &problems);
  for (const std::string* host : {&services.itemHost, &services.mallHost, &services.gatewayHost}) {
    require(isServiceHost(*host), "every service host makes a request address");
  }
  require(services.timeLimitSeconds >= 1 && services.timeLimitSeconds <= 24 * 60 * 60,
          "the time limit lies within its range");
  if (!services.keys) return;
  for (const shopmover::AppKeyPair& pair : *services.keys) {
    require(!pair.appKey.empty() && !pair.appSecret.empty(), "a key line gives a key and a secret");
    for (const std::string* text : {&pair.appKey, &pair.appSecret}) {
      require(text->find_first_of(" \t") == std::string::npos, "keys and secrets hold no blank");
    }
  }
  // Secrets of refused lines too: every "keyN=...:SECRET" line's secret that
  // stands nowhere else in the file, nor in the problems' own words.
  const std::vector<shopmover::IniKeyLine> lines =
      shopmover::readIniSection(runDir / "options" / "services.ini", "keys")
          .value_or(std::vector<shopmover::IniKeyLine>{});
  // What a problem line holds of its own: the file's name with the section
  // and key it names, the run directory and the defaults it names.
  const shopmover::ServiceConfig defaults;
  std::string words = runDir.string() + " " + defaults.itemHost + " " + defaults.mallHost + " " +
                      defaults.gatewayHost + " " + defaults.helpPage + " ";
  for (const char* key : {"item_host", "mall_host", "gateway_host", "config_server", "help_page",
                          "time_limit", "ca_file"}) {
    words += "options/services.ini [services] " + std::string(key) + " ";
  }
  for (const shopmover::IniKeyLine& line : lines) {
    words += "options/services.ini [keys] " + shopmover::gbkToUtf8(line.name) + " ";
  }
  for (const shopmover::IniKeyLine& line : lines) {
    const size_t colon = line.value.find(':');
    if (colon == std::string::npos) continue;
    const std::string secret = line.value.substr(colon + 1);
    if (secret.size() < 6 || words.find(secret) != std::string::npos) continue;
    const size_t first = bytes.find(secret);
    if (first == std::string_view::npos || bytes.find(secret, first + 1) != std::string_view::npos)
      continue;
    for (const std::string& problem : problems) {
      require(problem.find(secret) == std::string::npos, "no problem line repeats a secret",
              problem);
    }
  }
}

// Whole GBK characters: no lead byte left dangling at the end.
bool wholeCharacters(std::string_view text) {
  for (size_t at = 0; at < text.size(); at += shopmover::charLengthAt(text, at)) {
    const auto byte = static_cast<unsigned char>(text[at]);
    const bool lead = byte >= 0x81 && byte <= 0xFE;
    if (lead && shopmover::charLengthAt(text, at) == 1) return false;
  }
  return true;
}

// A section or key name as the program writes them: letters, digits, "_",
// "." and Chinese characters.
bool isProgramName(std::string_view name) {
  if (name.empty() || !wholeCharacters(name)) return false;
  for (size_t at = 0; at < name.size(); at += shopmover::charLengthAt(name, at)) {
    const char c = name[at];
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '_' || c == '.';
    if (!plain && shopmover::charLengthAt(name, at) == 1) return false;
  }
  return true;
}

void checkWriteAndRead(const std::filesystem::path& file, const std::string& section,
                       const std::string& key, const std::string& value,
                       const std::string& otherKey) {
  if (!isProgramName(section) || !isProgramName(key)) return;
  // What a seller types: whole characters, no blanks or quotes at the ends
  // (the reader takes those off).
  const bool plainValue =
      value.size() < 1000 && wholeCharacters(value) &&
      (value.empty() || (kAroundValues.find(value.front()) == std::string_view::npos &&
                         kAroundValues.find(value.back()) == std::string_view::npos));
  const bool otherIsAnother = lookupForm(otherKey) != lookupForm(key);
  const std::string otherBefore = shopmover::readIniValue(file, section, otherKey);
  if (!shopmover::writeIniValue(file, section, key, value)) return;
  if (plainValue) {
    require(shopmover::readIniValue(file, section, key) == value,
            "a value written reads back as written");
  }
  if (otherIsAnother) {
    require(shopmover::readIniValue(file, section, otherKey) == otherBefore,
            "writing one key leaves the others alone");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string section = input.ConsumeRandomLengthString(24);
  const std::string key = input.ConsumeRandomLengthString(24);
  const std::string value = input.ConsumeRandomLengthString(64);
  const std::string otherKey = input.ConsumeRandomLengthString(24);
  const std::string bytes = input.ConsumeRemainingBytesAsString();

  const std::filesystem::path runDir = shopmover::fuzz::scratchFolder();
  const std::filesystem::path file = runDir / "options" / "services.ini";
  std::filesystem::create_directories(file.parent_path());
  writeFile(file, bytes);
  checkServices(runDir, bytes);
  checkWriteAndRead(file, section, key, value, otherKey);
  return 0;
}
