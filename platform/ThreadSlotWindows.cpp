#include <windows.h>

#include "platform/ThreadSlot.h"

namespace shopmover {

// A fiber-local slot: unlike a thread-local one, it calls back when its
// thread ends.
ThreadSlot::ThreadSlot(CleanUp cleanUp) : key_(FlsAlloc(cleanUp)) {}

void* ThreadSlot::get() const { return FlsGetValue(key_); }

void ThreadSlot::set(void* value) { FlsSetValue(key_, value); }

}  // namespace shopmover
