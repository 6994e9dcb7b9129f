#pragma once
// Whether the tests run on Windows, for the few that ask (to skip with their
// reason, or to expect what Windows does).

#ifdef _WIN32
#include <windows.h>
#endif

namespace shopmover {

#ifdef _WIN32
inline constexpr bool kOnWindows = true;
#else
inline constexpr bool kOnWindows = false;
#endif

// Whether this Windows is Wine, whose own DLLs say so.
inline bool runningUnderWine() {
#ifdef _WIN32
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
#else
  return false;
#endif
}

// Why a test that reaches a TLS server by its IP address cannot pass on
// Windows, and why one that expects the system store to refuse a certificate
// cannot pass under Wine.
inline constexpr const char* kSchannelMatchesNamesOnly =
    "curl's Schannel engine (7.88) matches a certificate against host names only, never "
    "against an IP address such as 127.0.0.1, where this test's server is reached";
inline constexpr const char* kWineTakesAnyCertificate =
    "Wine's Schannel does not check a certificate against the system store when curl leaves "
    "that check to it, so the refusal this test expects does not happen under Wine";

}  // namespace shopmover
