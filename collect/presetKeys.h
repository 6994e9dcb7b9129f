#pragma once
// The open-platform application keys the workers rotate through, loaded once
// at start-up: the seller's own from options/services.ini, or else the
// preset-information file "app3.xml" of the configuration server.
// Thread-safe; the list is a plain value.

#include <filesystem>
#include <string>
#include <string_view>

#include "net/AppKeyPair.h"
#include "net/ServiceConfig.h"

namespace shopmover {

// One pair per child element of the document's root, in document order,
// whatever the elements are named: attribute "appkey" and "appsecret", a
// missing attribute giving an empty text. Bytes that are not XML give none.
AppKeyList readPresetKeys(std::string_view xmlBytes);

// Fetches configServerBase + "/app3.xml" (http, https or file) and reads it;
// an https server is verified against `caFile` when one is given (see
// ServiceConfig::caFile). Empty when the file cannot be fetched or holds no
// entry.
AppKeyList loadPresetKeys(std::string_view configServerBase,
                          const std::filesystem::path& caFile = {});

// The keys a front end starts with, and where they came from.
struct StartupKeys {
  AppKeyList keys;
  bool fromServicesFile = false;  // services.ini's [keys] rather than the configuration server
};

// services.ini's [keys] when the file has that section (the configuration
// server is not asked then), otherwise the configuration server's keys.
StartupKeys loadStartupKeys(const ServiceConfig& services);

// The start-up message saying where the keys came from and how many there
// are (GBK, CR LF, for a log line). It never holds a key or a secret.
std::string keySourceMessage(const StartupKeys& keys);

// What to tell the user when start-up found no keys (GBK, lines joined by
// LF): the failure and both ways of providing keys.
std::string missingKeysMessage();

}  // namespace shopmover
