#include "platform/memoryTrim.h"

#include <cstdlib>  // defines __GLIBC__ on glibc systems

#ifdef _WIN32
#include <windows.h>
#elif defined(__GLIBC__)
#include <malloc.h>
#endif

namespace shopmover {

void trimMemory() {
#ifdef _WIN32
  SetProcessWorkingSetSize(GetCurrentProcess(), static_cast<SIZE_T>(-1), static_cast<SIZE_T>(-1));
#elif defined(__GLIBC__)
  malloc_trim(0);
#endif
}

void keepHeapsCompact() {
#if defined(__GLIBC__) && !defined(_WIN32)
  mallopt(M_ARENA_MAX, 2);
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

}  // namespace shopmover
