#pragma once
// A synchronous request on the calling thread, used at start-up to fetch the
// preset-information file. Accepts http://, https:// (certificates verified)
// and file:// addresses. Every phase (connect, and each stretch of sending or
// receiving) is limited to timeLimitSeconds, or 15 s when that is 0.
// Thread-safe; it does not use the process-wide cookie store.

#include <filesystem>
#include <string>
#include <string_view>

namespace shopmover {

// The body bytes unchanged, or empty bytes when nothing whole was received.
// `data` is sent as the body with every method; an empty `method` means GET and
// an empty `referrer` means `url`. The cookies the server set are appended to
// *cookiesOut ("; " between cookies), after whatever it already holds.
// `caFile` is the bundle a secure server is verified against (see
// ServiceConfig::caFile); empty for the TLS engine's own store.
std::string objectRequest(std::string_view url, std::string_view method = {},
                          std::string_view data = {}, std::string_view cookies = {},
                          std::string* cookiesOut = nullptr, std::string_view proxy = {},
                          int timeLimitSeconds = 0, std::string_view proxyUser = {},
                          std::string_view proxyPassword = {}, std::string_view referrer = {},
                          const std::filesystem::path& caFile = {});

}  // namespace shopmover
