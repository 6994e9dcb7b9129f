// shopmover-sim: serves the simulated marketplace until it is stopped.
// The first line of standard output is the base address («http://127.0.0.1:PORT»,
// «https://…» with --tls); the second names the store. Then come the lines a
// seller pastes into options/services.ini below its [services] line to try
// the programs on this store, and with --print-keys a [keys] section with
// the store's accepted keys.

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/commandLine.h"
#include "platform/runDirectory.h"
#include "platform/stopSignal.h"
#include "sim/SimServer.h"

namespace {

constexpr std::string_view kUsage =
    "usage: shopmover-sim [--port N] [--seed N] [--items N] [--per-page N] [--template 1-5]\n"
    "         [--page-no] [--no-page-count] [--empty-from N] [--no-shop] [--login-after N]\n"
    "         [--latency-ms N] [--handshake-ms N] [--drop SHARE] [--stall SHARE] [--stall-ms N]\n"
    "         [--truncate SHARE] [--non-xml SHARE] [--keys N] [--refused-keys N]\n"
    "         [--refused-code 29|11] [--key-quota N] [--call-limit N] [--gone SHARE]\n"
    "         [--trouble SHARE] [--picture-errors SHARE] [--desc-kb N] [--print-keys]\n"
    "         [--tls --ca-out FILE [--bad-cert expired|wrong-host|self-signed]]\n"
    "--template 5 serves store and category pages that load their item grid from\n"
    "/i/asynSearch.htm (JSONP, quotes escaped, paged by pageNo); --no-page-count leaves\n"
    "the count out of its pager, --empty-from N has it find nothing from page N on.\n"
    "--page-no pages the template pages by pageNo. --no-shop redirects the store's\n"
    "pages to the no-shop page; --login-after N redirects page requests after the\n"
    "first N to a login host that does not resolve.\n"
    "--tls serves over TLS with a certificate for 127.0.0.1 and localhost signed by a\n"
    "test CA made at start, whose certificate is written to FILE.\n"
    "--refused-keys are answered with code 29 (unknown key) or 11 (no permission);\n"
    "--call-limit allows N item calls per key in each second, then answers code 7;\n"
    "--gone answers that share of the items as gone; --trouble answers that share of\n"
    "the calls with the gateway's own trouble (code 520). --picture-errors serves every\n"
    "main picture of that share of the items as the picture host's error page (404).\n"
    "--desc-kb N gives every item a description of about N KB as big stores write\n"
    "them: styled paragraphs, specification tables and 10 to 30 pictures.\n"
    "--print-keys also prints a [keys] section with the accepted keys, for a\n"
    "services.ini that names keys instead of the configuration server.\n";

// The request time limit of the printed services: long enough for any answer
// of this store, short enough that a trial with faults does not drag.
constexpr int kTrialTimeLimitSeconds = 30;

std::optional<shopmover::sim::BadCertificate> badCertificateNamed(std::string_view name) {
  using shopmover::sim::BadCertificate;
  if (name == "expired") return BadCertificate::expired;
  if (name == "wrong-host") return BadCertificate::wrongHost;
  if (name == "self-signed") return BadCertificate::selfSigned;
  return std::nullopt;
}

bool parseOptions(const std::vector<std::string>& arguments, shopmover::sim::SimOptions& options,
                  std::string& caFile, bool& printKeys) {
  bool badCertificateAsked = false;
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string_view name = arguments[i];
    // The switches, which take no value.
    const std::pair<std::string_view, bool*> switches[] = {
        {"--tls", &options.tls},
        {"--page-no", &options.pagesWithPageNo},
        {"--no-shop", &options.noShop},
        {"--print-keys", &printKeys},
    };
    if (const auto found =
            std::ranges::find(switches, name, &std::pair<std::string_view, bool*>::first);
        found != std::end(switches)) {
      *found->second = true;
      continue;
    }
    if (name == "--no-page-count") {
      options.gridShowsPageCount = false;
      continue;
    }
    if (i + 1 >= arguments.size()) return false;
    const char* value = arguments[++i].c_str();
    if (name == "--port") {
      options.port = static_cast<uint16_t>(std::atoi(value));
    } else if (name == "--seed") {
      options.seed = static_cast<uint32_t>(std::strtoul(value, nullptr, 10));
    } else if (name == "--items") {
      options.itemCount = std::atoi(value);
    } else if (name == "--per-page") {
      options.itemsPerPage = std::atoi(value);
    } else if (name == "--template") {
      options.pageTemplate = std::atoi(value);
    } else if (name == "--empty-from") {
      options.gridEmptyFromPage = std::atoi(value);
    } else if (name == "--login-after") {
      options.pageRefusal = shopmover::sim::PageRefusal::unreachableLogin;
      options.pagesBeforeRefusal = std::atoi(value);
    } else if (name == "--latency-ms") {
      options.latencyMs = std::atoi(value);
    } else if (name == "--handshake-ms") {
      options.handshakeMs = std::atoi(value);
    } else if (name == "--drop") {
      options.dropShare = std::atof(value);
    } else if (name == "--stall") {
      options.stallShare = std::atof(value);
    } else if (name == "--stall-ms") {
      options.stallMs = std::atoi(value);
    } else if (name == "--truncate") {
      options.truncateShare = std::atof(value);
    } else if (name == "--non-xml") {
      options.nonXmlShare = std::atof(value);
    } else if (name == "--keys") {
      options.keyCount = std::atoi(value);
    } else if (name == "--refused-keys") {
      options.refusedKeyCount = std::atoi(value);
    } else if (name == "--refused-code") {
      const std::string_view code = value;
      if (code != "29" && code != "11") return false;
      options.refusedKeyAnswer = code == "29" ? shopmover::sim::KeyRefusal::unknownKey
                                              : shopmover::sim::KeyRefusal::apiPackageLimit;
    } else if (name == "--key-quota") {
      options.keyQuota = std::atoi(value);
    } else if (name == "--call-limit") {
      options.callLimit = std::atoi(value);
    } else if (name == "--gone") {
      options.goneShare = std::atof(value);
    } else if (name == "--desc-kb") {
      options.descriptionKb = std::atoi(value);
    } else if (name == "--trouble") {
      options.troubleShare = std::atof(value);
    } else if (name == "--picture-errors") {
      options.pictureErrorShare = std::atof(value);
    } else if (name == "--ca-out") {
      caFile = value;
    } else if (name == "--bad-cert") {
      const auto kind = badCertificateNamed(value);
      if (!kind) return false;
      options.badCertificate = *kind;
      badCertificateAsked = true;
    } else {
      return false;
    }
  }
  // Certificates serve TLS only, and TLS only with a CA file a client can trust.
  const bool tlsComplete = options.tls == !caFile.empty() && (options.tls || !badCertificateAsked);
  return tlsComplete && options.descriptionKb >= 0 && options.pageTemplate >= 1 &&
         options.pageTemplate <= 5 && options.itemCount >= 0;
}

// The lines a seller pastes into services.ini to try the programs on this
// store (LF line ends; the first is a comment saying where they go): the
// hosts its pages link, the gateway and the configuration server; with
// `withKeys`, a [keys] section of its accepted keys.
std::string trialServices(const shopmover::sim::SimServer& server, bool withKeys) {
  std::string services = server.servicesIni(kTrialTimeLimitSeconds);
  services = services.substr(services.find('\n') + 1);  // below the [services] line already there
  std::string lines = "; options/services.ini, below its [services] line:\n";
  for (char c : services) {
    if (c != '\r') lines += c;
  }
  if (!withKeys) return lines;
  lines += "; and at its end (the keys then stand for the configuration server):\n[keys]\n";
  int number = 0;
  for (const shopmover::sim::SimAppKey& key : server.catalogue().keys) {
    if (key.accepted)
      lines += "key" + std::to_string(++number) + "=" + key.appKey + ":" + key.appSecret + "\n";
  }
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  shopmover::sim::SimOptions options;
  // Nobody reads the requests of a server run on its own: kept, they would
  // grow with every request of a big store.
  options.keepRequests = false;
  std::string caFile;
  bool printKeys = false;
  shopmover::useUtf8Terminal();
  if (!parseOptions(shopmover::commandLineArguments(argc, argv), options, caFile, printKeys)) {
    std::cerr << kUsage;
    return 2;
  }
  // Before the server starts its threads, so that only the wait below
  // receives a stop request and the server shuts down cleanly.
  shopmover::StopSignal stopSignal;

  shopmover::sim::SimServer server(options);
  if (options.tls) {
    std::ofstream caOut(shopmover::pathFromUtf8(caFile), std::ios::binary | std::ios::trunc);
    caOut << server.caPem();
    if (!caOut.flush()) {
      std::cerr << "cannot write the test CA to " << caFile << "\n";
      return 1;
    }
  }
  std::cout << server.baseUrl() << std::endl;
  std::cout << "store " << server.storeAddress() << ", " << server.catalogue().items.size()
            << " items, " << server.catalogue().keys.size() << " keys" << std::endl;
  std::cout << trialServices(server, printKeys) << std::flush;
  stopSignal.wait();
  return 0;
}
