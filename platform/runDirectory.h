#pragma once
// Where the program runs from, and how the program's GBK path texts meet the
// file system. All functions are thread-safe.

#include <filesystem>
#include <string>
#include <string_view>

namespace shopmover {

// The folder that holds the running executable (the run directory unless
// --home says otherwise); the current folder when it cannot be found.
std::filesystem::path executableDirectory();

// A GBK path text as a path in the platform's file-name encoding (UTF-16 on
// Windows, UTF-8 here), in its long form (see longPathForm), and back.
std::filesystem::path pathFromGbk(std::string_view gbkPath);
std::string gbkFromPath(const std::filesystem::path& path);

// A UTF-8 text (a command-line argument) as a path.
std::filesystem::path pathFromUtf8(std::string_view utf8Path);

// The form of `path` that the system opens whatever its length. On Windows an
// absolute path too long for the classic 260-character limit becomes its
// "\\?\" form (separators made backslashes, "." and ".." resolved); any other
// path, and every path here, stays as it is.
std::filesystem::path longPathForm(const std::filesystem::path& path);

// The name by which a library that opens files with the C library's narrow
// fopen (the spreadsheet writer) reaches `file`: on Windows the path in the
// ANSI code page when that holds every character of it, else its short (8.3)
// form, for which the file is made (empty) when missing; empty when it has no
// such name. Here the path's own bytes.
std::string narrowOpenName(const std::filesystem::path& file);

// The file address of a local path, GBK in and out: "file:///C:\..." with
// every separator a backslash on Windows, "file:///home/..." here (an
// absolute path's own slash is the third).
std::string fileUrl(std::string_view gbkLocalPath);

}  // namespace shopmover
