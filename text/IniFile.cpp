#include "text/IniFile.h"

#include <mutex>
#include <optional>
#include <system_error>

#include "platform/atomicFile.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

// What the private-profile functions take for white space around names and
// values (0x1A is the old end-of-file mark). None of these bytes can be the
// trail byte of a GBK character.
constexpr std::string_view kWhiteSpace = " \t\n\v\f\r\x1a";
// Skipped in front of the names a caller asks for.
constexpr std::string_view kBlanksAndControls =
    "\x01\x02\x03\x04\x05\x06\x07\x08\t\n\v\f\r\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19"
    "\x1a\x1b\x1c\x1d\x1e\x1f ";

std::string_view trimWhiteSpace(std::string_view text) {
  const size_t first = text.find_first_not_of(kWhiteSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1);
}

std::string_view lookupName(std::string_view name) {
  const size_t first = name.find_first_not_of(kBlanksAndControls);
  return first == std::string_view::npos ? std::string_view() : trimWhiteSpace(name.substr(first));
}

// The name of a section header line ("[name]", the last "]" closing it).
bool sectionHeader(std::string_view line, std::string_view& name) {
  if (line.empty() || line.front() != '[') return false;
  const size_t close = findLastText(line, "]");
  if (close == npos) return false;
  name = trimWhiteSpace(line.substr(1, close - 1));
  return true;
}

// The name and value of a "name=value" line.
bool keyLine(std::string_view line, std::string_view& name, std::string_view& value) {
  const size_t equals = findText(line, "=");
  if (equals == npos) return false;
  name = trimWhiteSpace(line.substr(0, equals));
  value = trimWhiteSpace(line.substr(equals + 1));
  return true;
}

// Where a section and a key stand in the bytes of an INI file.
struct Location {
  bool sectionFound = false;
  // Where a new key of the section goes: after its last entry, so blank
  // lines and comments in front of the next section stay with that section.
  size_t newKeyAt = 0;
  bool keyFound = false;
  // The key's line without its line end.
  size_t keyLineBegin = 0;
  size_t keyLineEnd = 0;
  std::string_view value;
};

// The line starting at `begin`: where its text ends (before CR LF or LF)
// and where the next line starts.
struct LineSpan {
  size_t end;
  size_t next;
};

LineSpan lineFrom(std::string_view bytes, size_t begin) {
  const size_t newline = findText(bytes, "\n", begin);
  LineSpan span{newline == npos ? bytes.size() : newline,
                newline == npos ? bytes.size() : newline + 1};
  if (span.end > begin && bytes[span.end - 1] == '\r') --span.end;
  return span;
}

// With `anyKey`, the section's first key line is found whatever its name.
Location locate(std::string_view bytes, std::string_view section, std::string_view key,
                bool anyKey = false) {
  Location at;
  bool inSection = false;
  for (size_t begin = 0; begin < bytes.size();) {
    const auto [end, next] = lineFrom(bytes, begin);
    const std::string_view line = trimWhiteSpace(bytes.substr(begin, end - begin));
    std::string_view name;
    std::string_view value;
    if (sectionHeader(line, name)) {
      if (inSection) break;
      inSection = equalsIgnoreCase(name, section);
      if (inSection) {
        at.sectionFound = true;
        at.newKeyAt = next;
      }
    } else if (inSection && !line.empty() && line.front() != ';') {
      at.newKeyAt = next;
      if (keyLine(line, name, value) && (anyKey || equalsIgnoreCase(name, key))) {
        at.keyFound = true;
        at.keyLineBegin = begin;
        at.keyLineEnd = end;
        at.value = value;
        break;
      }
    }
    begin = next;
  }
  return at;
}

std::string_view withoutQuotes(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// The longest front part of `text` within `limit` bytes that does not split a
// double-byte character.
std::string_view cutToCharacters(std::string_view text, size_t limit) {
  if (text.size() <= limit) return text;
  size_t cut = 0;
  while (cut + charLengthAt(text, cut) <= limit) cut += charLengthAt(text, cut);
  return text.substr(0, cut);
}

// Puts `lines` (each ending in CR LF) at `pos`, which is the start of a line
// or the end of the bytes; a last line without its line end gets one first.
void insertLines(std::string& bytes, size_t pos, std::string_view lines) {
  if (pos > 0 && bytes[pos - 1] != '\n') {
    bytes.insert(pos, "\r\n");
    pos += 2;
  }
  bytes.insert(pos, lines);
}

bool holdsLineBreak(std::string_view text) {
  return containsText(text, "\r") || containsText(text, "\n");
}

bool writableSectionName(std::string_view section) {
  return !lookupName(section).empty() && !holdsLineBreak(section);
}

bool writableKeyLine(std::string_view key, std::string_view value) {
  const std::string_view keyName = lookupName(key);
  return !keyName.empty() && !holdsLineBreak(key) && !holdsLineBreak(value) &&
         !containsText(keyName, "=");
}

// The file's bytes, or none when it does not exist yet.
bool readFileToChange(const std::filesystem::path& file, std::string& bytes) {
  std::error_code error;
  const bool exists = std::filesystem::exists(file, error);
  if (error) return false;
  return !exists || readWholeFile(file, bytes);
}

std::mutex& writeMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

std::string readIniValue(const std::filesystem::path& file, std::string_view section,
                         std::string_view key) {
  std::string bytes;
  if (!readWholeFile(file, bytes)) return {};
  const Location at = locate(bytes, lookupName(section), lookupName(key));
  if (!at.keyFound) return {};
  return std::string(cutToCharacters(withoutQuotes(at.value), kIniValueBufferBytes - 1));
}

std::optional<std::vector<IniKeyLine>> readIniSection(const std::filesystem::path& file,
                                                      std::string_view section) {
  std::string bytes;
  if (!readWholeFile(file, bytes)) return std::nullopt;
  const std::string_view sectionName = lookupName(section);
  std::optional<std::vector<IniKeyLine>> entries;
  bool inSection = false;
  for (size_t begin = 0; begin < bytes.size();) {
    const auto [end, next] = lineFrom(bytes, begin);
    const std::string_view text = std::string_view(bytes).substr(begin, end - begin);
    const std::string_view line = trimWhiteSpace(text);
    begin = next;
    std::string_view name;
    if (sectionHeader(line, name)) {
      if (inSection) break;
      inSection = equalsIgnoreCase(name, sectionName);
      if (inSection) entries.emplace();
      continue;
    }
    const size_t equals = findText(text, "=");
    if (!inSection || line.empty() || line.front() == ';' || equals == npos) continue;
    entries->push_back({std::string(trimWhiteSpace(text.substr(0, equals))),
                        std::string(text.substr(equals + 1))});
  }
  return entries;
}

bool writeIniValue(const std::filesystem::path& file, std::string_view section,
                   std::string_view key, std::string_view value) {
  const std::string_view sectionName = lookupName(section);
  const std::string_view keyName = lookupName(key);
  if (!writableSectionName(section) || !writableKeyLine(key, value)) return false;

  // Read, change and replace the file as one step, so that two writes from
  // this process cannot undo each other.
  std::lock_guard lock(writeMutex());
  std::string bytes;
  if (!readFileToChange(file, bytes)) return false;

  const Location at = locate(bytes, sectionName, keyName);
  std::string entry = std::string(keyName) + "=" + std::string(value);
  if (at.keyFound) {
    bytes.replace(at.keyLineBegin, at.keyLineEnd - at.keyLineBegin, entry);
  } else if (at.sectionFound) {
    insertLines(bytes, at.newKeyAt, entry + "\r\n");
  } else {
    insertLines(bytes, bytes.size(), "[" + std::string(sectionName) + "]\r\n" + entry + "\r\n");
  }
  return writeFileAtomically(file, bytes);
}

bool writeIniSection(const std::filesystem::path& file, std::string_view section,
                     const std::vector<IniKeyLine>& lines) {
  if (!writableSectionName(section)) return false;
  std::string entries;
  for (const IniKeyLine& line : lines) {
    if (!writableKeyLine(line.name, line.value)) return false;
    entries += std::string(lookupName(line.name)) + "=" + line.value + "\r\n";
  }
  const std::string_view sectionName = lookupName(section);

  std::lock_guard lock(writeMutex());
  std::string bytes;
  if (!readFileToChange(file, bytes)) return false;
  // The section's key lines are dropped one by one; the new lines take the
  // place of the first of them, or follow the section's other entries.
  std::optional<size_t> firstKeyLine;
  for (Location at = locate(bytes, sectionName, {}, true); at.keyFound;
       at = locate(bytes, sectionName, {}, true)) {
    if (!firstKeyLine) firstKeyLine = at.keyLineBegin;
    bytes.erase(at.keyLineBegin, lineFrom(bytes, at.keyLineBegin).next - at.keyLineBegin);
  }
  const Location at = locate(bytes, sectionName, {});
  if (at.sectionFound) {
    insertLines(bytes, firstKeyLine.value_or(at.newKeyAt), entries);
  } else {
    insertLines(bytes, bytes.size(), "[" + std::string(sectionName) + "]\r\n" + entries);
  }
  return writeFileAtomically(file, bytes);
}

}  // namespace shopmover
