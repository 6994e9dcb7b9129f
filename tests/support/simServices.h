#pragma once
// The services of a simulated marketplace, as options/services.ini would give
// them to a front end.

#include "net/ServiceConfig.h"
#include "sim/SimServer.h"

namespace shopmover {

// `timeLimitSeconds` stands for services.ini's time_limit: tests whose
// server stalls want it short.
inline ServiceConfig servicesOf(const sim::SimServer& server,
                                int timeLimitSeconds = ServiceConfig().timeLimitSeconds) {
  // "http://" or "https://", as the server speaks.
  const std::string scheme = server.baseUrl().substr(0, server.baseUrl().find("//") + 2);
  ServiceConfig services;
  services.timeLimitSeconds = timeLimitSeconds;
  services.itemHost = scheme + server.itemHost();
  services.mallHost = scheme + server.mallHost();
  services.gatewayHost = scheme + server.gatewayHost();
  services.configServer = server.baseUrl();
  return services;
}

}  // namespace shopmover
