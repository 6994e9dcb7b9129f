#include "platform/localClock.h"

namespace shopmover {

std::tm localTime(std::time_t moment) {
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &moment);
#else
  localtime_r(&moment, &local);
#endif
  return local;
}

long long localWallClockSeconds(std::time_t moment) {
  std::tm local = localTime(moment);
#ifdef _WIN32
  return _mkgmtime(&local);
#else
  return timegm(&local);
#endif
}

}  // namespace shopmover
