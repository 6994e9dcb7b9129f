#pragma once
// How the HTTP engine splits an address. An address that starts with
// "https://" (exact case) is a secure one; otherwise the first "http://" is
// taken as the scheme, and an address without one is read as host and path.
// Pure functions, thread-safe.

#include <string>
#include <string_view>

namespace shopmover {

// "https" for an address that starts with "https://", else "http".
std::string_view urlScheme(std::string_view url);
// The host, lower-cased; with keepPort the ":port" stays on it.
std::string urlHost(std::string_view url, bool keepPort);
// The object path of the request line, query included; "/" when the address has none.
std::string urlPath(std::string_view url);
// The number after the host's first ":" (0 when none can be read there), or
// the scheme's port (80, or 443 for https) when the host names none.
int urlPort(std::string_view url);

}  // namespace shopmover
