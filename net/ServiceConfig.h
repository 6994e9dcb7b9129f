#pragma once
// Addresses of the outside services, the request time limit, the bundle of
// certificates to verify secure servers against and the seller's own
// application keys, read from <runDir>/options/services.ini. Values are kept
// as the file's bytes (ASCII in practice). Loading is a pure function of the
// file; thread-safe. The value travels to every request that uses it.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/AppKeyPair.h"

namespace shopmover {

// A service host is "host[:port]" or "scheme://host[:port]" with the scheme
// http or https; without a scheme it means http://, as older files expect.
struct ServiceConfig {
  std::string itemHost = "https://item.taobao.com";    // marketplace item pages
  std::string mallHost = "https://detail.tmall.com";   // mall detail pages
  std::string gatewayHost = "https://eco.taobao.com";  // open-platform gateway
  // Base address of the configuration server (http://, https:// or file://).
  // Empty by default: start-up then stops with its own message.
  std::string configServer;
  std::string helpPage = "https://shopmover.github.io/help/";
  // How long a request may take when its caller names no limit of its own.
  int timeLimitSeconds = 90;
  // A PEM bundle (full path) that every request verifies secure servers
  // against; empty when none is named or the named one cannot be used. What
  // else is trusted depends on curl's TLS engine. With OpenSSL (Linux) the
  // bundle replaces only curl's default bundle file: the system's CA
  // directory (/etc/ssl/certs in Debian's curl) is still trusted beside it.
  // With Schannel (Windows) curl verifies against the bundle instead of the
  // Windows certificate store: a server whose root the bundle lacks is
  // refused, the marketplace's own included. Certificates are always
  // verified; nothing turns that off.
  std::filesystem::path caFile;
  // Why the ca_file that services.ini names cannot be used (UTF-8); empty
  // when none is named or it can be. Every request to a host that needed
  // the bundle would fail, so a run and a crawl refuse to start while it is
  // set (see servicesRefusal).
  std::string caFileRefusal;
  // The seller's own keys from the [keys] section, in file order; nothing
  // when the file has no such section, and then the configuration server's
  // keys are used.
  std::optional<AppKeyList> keys;
};

// Section [services], keys item_host, mall_host, gateway_host, config_server,
// help_page, time_limit and ca_file (relative to the run directory unless
// absolute); section [keys], lines "keyN=APPKEY:SECRET". A missing file or
// key gives the default; a malformed value gives the default and one UTF-8
// line in `problems`. A refused key line is left out and named in
// `problems` by its name alone: its secret is never repeated.
ServiceConfig loadServiceConfig(const std::filesystem::path& runDir,
                                std::vector<std::string>* problems = nullptr);

// Why `pair` cannot be kept in the [keys] section as it is (GBK, for the
// user), or nothing when it can: both parts filled, no blank in either, no
// ":" in the key. The reason never repeats the secret.
std::optional<std::string> keyPairProblem(const AppKeyPair& pair);

// Makes `keys` the [keys] section of <runDir>/options/services.ini
// ("key1=APPKEY:SECRET" and so on), and `configServer`, when it is not
// empty, its [services] config_server; the options folder is made when
// needed and every other line of the file stays. False when the file cannot
// be written or a pair has a problem (see keyPairProblem).
bool saveServiceKeys(const std::filesystem::path& runDir, const AppKeyList& keys);
bool saveConfigServer(const std::filesystem::path& runDir, std::string_view configServer);

// Why a run or a crawl must not start with `services` (GBK, for the user),
// or the empty text when they may.
std::string servicesRefusal(const ServiceConfig& services);

// The address of `path` on a service host: the host's scheme (http:// when
// it names none), the host with its port, then `path`.
std::string serviceAddress(std::string_view serviceHost, std::string_view path);

// The host with its port, without the scheme.
std::string_view serviceHostName(std::string_view serviceHost);

}  // namespace shopmover
