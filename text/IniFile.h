#pragma once
// Reading and writing single values of an INI file the way the Windows
// private-profile functions do, so files written by either side read the
// same on both: sections in square brackets, "key=value" lines, ";" comment
// lines, GBK bytes kept as they are, CR LF line ends on the lines we write.
//
// Section and key names are matched ignoring ASCII case; blanks and control
// characters around the names asked for and around the names in the file do
// not count. The first matching section and, within it, the first matching
// key win.
//
// Safe to call from any thread: writes within the process are serialised.
// Two processes writing the same file at once may lose one of the writes,
// but a file is always replaced whole, never left half written.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shopmover {

// The private-profile read fills a 10,240-byte buffer, terminator included.
inline constexpr size_t kIniValueBufferBytes = 10240;

// The value of `key` in `section`: blanks around it removed, one pair of
// matching quotes ('"' or '\'') around it removed, cut to the bytes the read
// buffer holds (never in the middle of a double-byte character). Empty when
// the file, the section or the key is missing.
std::string readIniValue(const std::filesystem::path& file, std::string_view section,
                         std::string_view key);

// One "key=value" line of a section: the name with the blanks around it
// removed, the value exactly as written after the "=" (blanks and quotes
// kept), for values whose every byte counts.
struct IniKeyLine {
  std::string name;
  std::string value;
};

// The key lines of `section` in file order, comment lines and lines without
// "=" left out; nothing when the file or the section is missing.
std::optional<std::vector<IniKeyLine>> readIniSection(const std::filesystem::path& file,
                                                      std::string_view section);

// Sets `key` in `section` to `value`, creating the file, the section or the
// key as needed and keeping every other line byte for byte. False when the
// file cannot be read or written (a missing folder is not created), when a
// name is empty, or when a name or the value holds a line break or a key
// holds "=" (it could not be read back as written).
bool writeIniValue(const std::filesystem::path& file, std::string_view section,
                   std::string_view key, std::string_view value);

// Makes `lines` the key lines of `section`: its former key lines go, its
// comment lines stay, and the new lines stand where its entries ended (a
// missing file or section is created). False, with the file unchanged, as
// writeIniValue for any name or value.
bool writeIniSection(const std::filesystem::path& file, std::string_view section,
                     const std::vector<IniKeyLine>& lines);

}  // namespace shopmover
