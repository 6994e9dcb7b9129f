#pragma once
// The lower-case form of one character by the system's own case mapping,
// which covers letters beyond ASCII too (accented Latin, Greek, Cyrillic,
// full-width Latin), the way the scripting engine ignores case on Windows.
// A character without a lower-case form comes back unchanged. Thread-safe,
// and cheap enough to be called for every character a regex looks at.

namespace shopmover {

char32_t lowerCaseOf(char32_t c);

}  // namespace shopmover
