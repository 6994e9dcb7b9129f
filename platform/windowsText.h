#pragma once
// Windows only: text between the wide (UTF-16) API and byte strings, and the
// system's own words for an error code. Thread-safe.

#include <string>
#include <string_view>

namespace shopmover {

// Bytes in `codePage` (936, CP_UTF8, ...) as UTF-16, and back. A character
// the code page cannot hold becomes "?" (the replacement character in UTF-8).
std::wstring wideFromBytes(std::string_view bytes, unsigned codePage);
std::string bytesFromWide(std::wstring_view wide, unsigned codePage);

// The system's message for a GetLastError code, in UTF-8 and in the
// language of the system, without its closing line break.
std::string systemErrorText(unsigned long code);

}  // namespace shopmover
