#pragma once
// Text for a command-line program's standard output and error, written so
// that a seller can read it wherever it goes. On Windows a console shows
// text in its own code page and a file or pipe is read in the system's, so
// UTF-8 bytes would come out garbled in a Chinese console (code page 936):
// text for a console goes through the console's wide-character output, which
// shows Chinese whatever the code page and leaves the console's settings
// alone; text redirected to a file or pipe is written in the system's ANSI
// code page (GBK on a Chinese system), as other Windows programs expect it.
// Elsewhere the bytes are UTF-8, as terminals and files there expect.
// Thread-safe; each call's text is written whole.

#include <string_view>

namespace shopmover {

enum class TerminalStream { output, error };

// Writes `utf8Text` (LF line ends) to standard output or standard error.
void writeTerminalText(TerminalStream stream, std::string_view utf8Text);

}  // namespace shopmover
