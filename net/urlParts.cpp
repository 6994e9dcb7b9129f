#include "net/urlParts.h"

#include <charconv>

#include "text/gbkText.h"

namespace shopmover {
namespace {

constexpr std::string_view kSecureScheme = "https://";

// Where the host part begins: after a leading "https://", else right after the
// first "http://", else at the start.
size_t hostStart(std::string_view url) {
  if (url.starts_with(kSecureScheme)) return kSecureScheme.size();
  constexpr std::string_view scheme = "http://";
  const size_t at = findText(url, scheme);
  return at == npos ? 0 : at + scheme.size();
}

}  // namespace

std::string_view urlScheme(std::string_view url) {
  return url.starts_with(kSecureScheme) ? "https" : "http";
}

std::string urlHost(std::string_view url, bool keepPort) {
  const size_t start = hostStart(url);
  const size_t end = findText(url, "/", start);
  std::string_view host = url.substr(start, end == npos ? npos : end - start);
  if (!keepPort) host = host.substr(0, findText(host, ":"));
  return toLowerAscii(host);
}

// The path starts at the first "/" after the host's beginning. Searching from
// there, not for the host's name from the address's start, keeps a host such as
// "h" or "tp" from being found inside the scheme.
std::string urlPath(std::string_view url) {
  const size_t slash = findText(url, "/", hostStart(url));
  return slash == npos ? std::string("/") : std::string(url.substr(slash));
}

int urlPort(std::string_view url) {
  const std::string host = urlHost(url, true);
  const size_t colon = findText(host, ":");
  if (colon == npos) return urlScheme(url) == "https" ? 443 : 80;
  int port = 0;
  const char* digits = host.data() + colon + 1;
  if (std::from_chars(digits, host.data() + host.size(), port).ec != std::errc()) return 0;
  return port;
}

}  // namespace shopmover
