#pragma once
// The local wall-clock time as a count, for the program's seconds stamps.
// Thread-safe.

#include <ctime>

namespace shopmover {

// The local date and time of `moment`, field by field.
std::tm localTime(std::time_t moment);

// The local date and time of `moment` read as if it were UTC: seconds from
// 1970-01-01 00:00:00 to that wall-clock time.
long long localWallClockSeconds(std::time_t moment);

}  // namespace shopmover
