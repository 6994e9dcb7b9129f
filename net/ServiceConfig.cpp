/*
 * Reads options/services.ini under the run directory into a ServiceConfig, checking each value and
 * falling back to the struct's defaults. Problems are reported as UTF-8 lines, while values stay
 * as the file's bytes. Host values are normalised, so serviceAddress and serviceHostName can later
 * split off the scheme. The ca_file must hold a PEM certificate block before it is used, and the
 * [keys] lines are parsed into pairs. Saving rewrites only the [keys] section or the config_server
 * value, making the options folder first.
 */
#include "net/ServiceConfig.h"

#include <algorithm>
#include <charconv>
#include <functional>

#include "platform/atomicFile.h"
#include "platform/codePage.h"
#include "platform/runDirectory.h"
#include "text/IniFile.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

// One day: the largest time_limit accepted, in seconds.
constexpr int kLongestTimeLimitSeconds = 24 * 60 * 60;

// A whole decimal number in [low, high], nothing else around it.
bool readWholeNumber(std::string_view text, int low, int high, int& number) {
  // from_chars for int accepts a leading minus, so it is refused here first. Trailing text such as
  // "90s" fails because stop must reach the end.
  if (text.empty() || text.front() == '-') return false;
  const char* end = text.data() + text.size();
  int read = 0;
  const auto [stop, error] = std::from_chars(text.data(), end, read);
  if (error != std::errc() || stop != end || read < low || read > high) return false;
  number = read;
  return true;
}

bool isHostCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-';
}

// "name" or "name:port", the form the request addresses are built from.
bool isHostWithOptionalPort(std::string_view value) {
  // With no colon, substr takes the whole value as the name; e.g. "eco.taobao.com:8080" gives the
  // name "eco.taobao.com" and port 8080, while "host:" fails because an empty port is no number.
  const size_t colon = findText(value, ":");
  const std::string_view name = value.substr(0, colon);
  if (name.empty() || !std::all_of(name.begin(), name.end(), isHostCharacter)) return false;
  int port = 0;
  return colon == npos || readWholeNumber(value.substr(colon + 1), 1, 65535, port);
}

constexpr std::string_view kServiceSchemes[] = {"http://", "https://"};

// The scheme a service host starts with (any case), or nothing.
std::string_view serviceSchemeOf(std::string_view serviceHost) {
  for (std::string_view scheme : kServiceSchemes) {
    if (startsWithText(serviceHost, scheme, true)) return serviceHost.substr(0, scheme.size());
  }
  return {};
}

// A service host as it may be written: "host[:port]" with an optional
// http:// or https:// in front, kept with the scheme in lower case; one
// closing "/" is dropped.
bool readServiceHost(std::string_view value, std::string& host) {
  std::string_view written = value;
  if (written.ends_with('/')) written.remove_suffix(1);
  const std::string_view scheme = serviceSchemeOf(written);
  const std::string_view name = written.substr(scheme.size());
  if (!isHostWithOptionalPort(name)) return false;
  host = toLowerAscii(scheme) + std::string(name);
  return true;
}

bool isAddressWithScheme(std::string_view value, std::initializer_list<std::string_view> schemes) {
  if (containsText(value, " ")) return false;
  return std::any_of(schemes.begin(), schemes.end(), [&](std::string_view scheme) {
    return value.size() > scheme.size() && startsWithText(value, scheme, true);
  });
}

void report(std::vector<std::string>* problems, std::string problem) {
  if (problems) problems->push_back(std::move(problem));
}

// Holds certificates when it has at least one PEM certificate block; what
// else it holds is for the TLS library to judge.
bool holdsPemCertificate(std::string_view bytes) {
  const size_t begin = findText(bytes, "-----BEGIN CERTIFICATE-----");
  return begin != npos && findText(bytes, "-----END CERTIFICATE-----", begin) != npos;
}

std::filesystem::path readCaFile(const std::filesystem::path& runDir, std::string_view value,
                                 std::string& refusal, std::vector<std::string>* problems) {
  if (value.empty()) return {};
  // Under std::filesystem's operator/, an absolute value replaces runDir, so only relative paths
  // are taken from the run directory.
  const std::filesystem::path named = runDir / pathFromGbk(value);
  const std::string shown =
      "options/services.ini [services] ca_file 指定的文件“" + gbkToUtf8(gbkFromPath(named)) + "”";
  std::string bytes;
  // Both failures keep the reason in refusal and return an empty path, so servicesRefusal can stop
  // a run instead of letting every secure request fail.
  if (!readWholeFile(named, bytes)) {
    refusal = shown + "不存在或无法读取";
  } else if (!holdsPemCertificate(bytes)) {
    refusal = shown + "不是 PEM 格式的证书文件";
  } else {
    return named;
  }
  report(problems, refusal);
  return {};
}

// "keyN" with N a whole number, in any case as INI names are.
bool isKeyLineName(std::string_view name) {
  // At least one digit must follow "key": "key" alone and "key1a" fail, while "KEY12" passes.
  return name.size() > 3 && startsWithText(name, "key", true) &&
         std::all_of(name.begin() + 3, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::filesystem::path servicesFile(const std::filesystem::path& runDir) {
  return runDir / "options" / "services.ini";
}

// A refused line is named by its key name alone: its value holds a secret.
AppKeyList readKeyLines(const std::vector<IniKeyLine>& lines, std::vector<std::string>* problems) {
  AppKeyList keys;
  for (const IniKeyLine& line : lines) {
    const std::string shown = "options/services.ini [keys] " + gbkToUtf8(line.name);
    const size_t colon = findText(line.value, ":");
    if (!isKeyLineName(line.name)) {
      report(problems, shown + " 不是 key1、key2…这样的名字，此行已略过");
    } else if (std::any_of(line.value.begin(), line.value.end(), isBlank)) {
      report(problems, shown + " 的值含有空白，此行已略过");
    } else if (colon == npos || colon == 0 || colon + 1 == line.value.size()) {
      report(problems, shown + " 的值不是“APPKEY:SECRET”的形式，此行已略过");
    } else {
      keys.push_back({line.value.substr(0, colon), line.value.substr(colon + 1)});
    }
  }
  return keys;
}

}  // namespace

ServiceConfig loadServiceConfig(const std::filesystem::path& runDir,
                                std::vector<std::string>* problems) {
  const std::filesystem::path file = servicesFile(runDir);
  ServiceConfig config;

  // Takes the key's value when it passes `valid`; an empty or missing value
  // keeps the default quietly, any other is reported.
  auto take = [&](std::string_view key, std::string& target,
                  const std::function<bool(std::string_view)>& valid) {
    std::string value = readIniValue(file, "services", key);
    if (value.empty()) return;
    if (valid(value)) {
      target = std::move(value);
    } else {
      report(problems, "options/services.ini [services] " + std::string(key) + " 的值“" +
                           gbkToUtf8(value) + "”无效，已改用默认值“" + target + "”");
    }
  };

  auto takeHost = [&](std::string_view key, std::string& target) {
    std::string host;
    // The validator writes the normalised host into host while take would store the raw text.
    // Overwriting target afterwards keeps the lower-cased scheme and the dropped slash. A refused
    // value leaves host empty, so the default stays.
    take(key, target, [&](std::string_view value) { return readServiceHost(value, host); });
    if (!host.empty()) target = std::move(host);
  };
  takeHost("item_host", config.itemHost);
  takeHost("mall_host", config.mallHost);
  takeHost("gateway_host", config.gatewayHost);
  take("config_server", config.configServer, [](std::string_view value) {
    return isAddressWithScheme(value, {"http://", "https://", "file://"});
  });
  take("help_page", config.helpPage, [](std::string_view value) {
    return isAddressWithScheme(value, {"http://", "https://"});
  });
  // time_limit goes through a text copy so take can show the default in its report. The validator
  // writes the number straight into timeLimitSeconds: "120" sets 120, while "0" or "86401" leaves
  // 90.
  std::string limitText = formatInteger(config.timeLimitSeconds);
  take("time_limit", limitText, [&](std::string_view value) {
    return readWholeNumber(value, 1, kLongestTimeLimitSeconds, config.timeLimitSeconds);
  });
  // ca_file is read outside take because its refusal must also be kept in caFileRefusal, not only
  // reported.
  config.caFile =
      readCaFile(runDir, readIniValue(file, "services", "ca_file"), config.caFileRefusal, problems);
  // keys stays nullopt only when the section is missing; a section whose lines were all refused
  // gives an empty list instead.
  if (std::optional<std::vector<IniKeyLine>> lines = readIniSection(file, "keys")) {
    config.keys = readKeyLines(*lines, problems);
  }
  return config;
}

std::optional<std::string> keyPairProblem(const AppKeyPair& pair) {
  const auto blank = [](std::string_view text) {
    return std::any_of(text.begin(), text.end(), isBlank);
  };
  // The checks run in this order and the first failing one is returned. The colon check covers
  // only the key, since loading splits at the first colon.
  if (pair.appKey.empty() || pair.appSecret.empty()) return gbk("应用编号和密钥都要填写");
  if (blank(pair.appKey) || blank(pair.appSecret)) return gbk("应用编号和密钥里不能有空格");
  if (containsText(pair.appKey, ":")) return gbk("应用编号里不能有冒号");
  return std::nullopt;
}

bool saveServiceKeys(const std::filesystem::path& runDir, const AppKeyList& keys) {
  std::vector<IniKeyLine> lines;
  for (const AppKeyPair& pair : keys) {
    // One bad pair refuses the whole save before anything is written.
    if (keyPairProblem(pair)) return false;
    // Lines are renumbered from key1 in list order, whatever names they had when loaded.
    lines.push_back({"key" + formatInteger(static_cast<long long>(lines.size() + 1)),
                     pair.appKey + ":" + pair.appSecret});
  }
  // Its error is ignored; the result of the write alone decides the return value.
  std::error_code ignored;
  std::filesystem::create_directories(runDir / "options", ignored);
  return writeIniSection(servicesFile(runDir), "keys", lines);
}

bool saveConfigServer(const std::filesystem::path& runDir, std::string_view configServer) {
  std::error_code ignored;
  std::filesystem::create_directories(runDir / "options", ignored);
  return writeIniValue(servicesFile(runDir), "services", "config_server", configServer);
}

std::string servicesRefusal(const ServiceConfig& services) {
  if (services.caFileRefusal.empty()) return {};
  // caFileRefusal is kept in UTF-8 for the problems list, so it is converted to GBK before the
  // user-facing ending is added.
  return utf8ToGbk(services.caFileRefusal) + gbk("，安全连接无法验证：请改正或删去这一行后再试");
}

std::string serviceAddress(std::string_view serviceHost, std::string_view path) {
  std::string address = serviceSchemeOf(serviceHost).empty() ? "http://" : "";
  address += serviceHost;
  address += path;
  return address;
}

std::string_view serviceHostName(std::string_view serviceHost) {
  return serviceHost.substr(serviceSchemeOf(serviceHost).size());
}

}  // namespace shopmover
