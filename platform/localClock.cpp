#include "platform/localClock.h"

namespace shopmover {

long long localWallClockSeconds(std::time_t moment) {
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &moment);
  return _mkgmtime(&local);
#else
  localtime_r(&moment, &local);
  return timegm(&local);
#endif
}

}  // namespace shopmover
