// shopmover-sim: serves the simulated marketplace until it is stopped.
// The first line of standard output is the base address («http://127.0.0.1:PORT»).

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "sim/SimServer.h"

namespace {

constexpr std::string_view kUsage =
    "usage: shopmover-sim [--port N] [--seed N] [--items N] [--template 1-4]\n"
    "         [--latency-ms N] [--handshake-ms N] [--drop SHARE] [--stall SHARE] [--stall-ms N]\n"
    "         [--truncate SHARE] [--non-xml SHARE] [--keys N] [--refused-keys N]\n"
    "         [--key-quota N]\n";

bool parseOptions(int argc, char** argv, shopmover::sim::SimOptions& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view name = argv[i];
    if (i + 1 >= argc) return false;
    const char* value = argv[++i];
    if (name == "--port") {
      options.port = static_cast<uint16_t>(std::atoi(value));
    } else if (name == "--seed") {
      options.seed = static_cast<uint32_t>(std::strtoul(value, nullptr, 10));
    } else if (name == "--items") {
      options.itemCount = std::atoi(value);
    } else if (name == "--template") {
      options.pageTemplate = std::atoi(value);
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
    } else if (name == "--key-quota") {
      options.keyQuota = std::atoi(value);
    } else {
      return false;
    }
  }
  return options.pageTemplate >= 1 && options.pageTemplate <= 4 && options.itemCount >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  shopmover::sim::SimOptions options;
  if (!parseOptions(argc, argv, options)) {
    std::cerr << kUsage;
    return 2;
  }
  // Block the stop signals before the server starts its threads, so that
  // only the wait below receives them and the server shuts down cleanly.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  shopmover::sim::SimServer server(options);
  std::cout << server.baseUrl() << std::endl;
  std::cout << "store " << server.storeAddress() << ", " << server.catalogue().items.size()
            << " items, " << server.catalogue().keys.size() << " keys" << std::endl;
  int received = 0;
  sigwait(&stopSignals, &received);
  return 0;
}
