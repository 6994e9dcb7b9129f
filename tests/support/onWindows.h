#pragma once
// Whether the tests run on Windows, for the few that ask (to skip with their
// reason, or to expect what Windows does).

namespace shopmover {

#ifdef _WIN32
inline constexpr bool kOnWindows = true;
#else
inline constexpr bool kOnWindows = false;
#endif

}  // namespace shopmover
