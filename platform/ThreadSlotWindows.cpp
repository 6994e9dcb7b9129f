#include <windows.h>

#include "platform/ThreadSlot.h"

namespace shopmover {
namespace {

// What a slot holds for one thread: its value and the slot's clean-up.
struct SlotEntry {
  ThreadSlot::CleanUp cleanUp;
  void* value;
};

// While the process ends, its other threads are gone already and may have
// left locks held that a clean-up would wait for; the system takes back
// what is left.
bool processIsEnding() {
  using ShutdownQuery = BOOLEAN(NTAPI*)();
  // Through the generic function type, as the system hands out any function.
  static const auto query = reinterpret_cast<ShutdownQuery>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlDllShutdownInProgress")));
  return query && query();
}

void NTAPI endOfThread(void* data) {
  auto* entry = static_cast<SlotEntry*>(data);
  if (!entry || processIsEnding()) return;
  if (entry->value) entry->cleanUp(entry->value);
  delete entry;
}

SlotEntry* entryOf(unsigned long key) { return static_cast<SlotEntry*>(FlsGetValue(key)); }

}  // namespace

// A fiber-local slot: unlike a thread-local one, it calls back when its
// thread ends.
ThreadSlot::ThreadSlot(CleanUp cleanUp) : cleanUp_(cleanUp), key_(FlsAlloc(endOfThread)) {}

void* ThreadSlot::get() const {
  const SlotEntry* entry = entryOf(key_);
  return entry ? entry->value : nullptr;
}

void ThreadSlot::set(void* value) {
  if (SlotEntry* entry = entryOf(key_)) {
    entry->value = value;
    return;
  }
  FlsSetValue(key_, new SlotEntry{cleanUp_, value});
}

}  // namespace shopmover
