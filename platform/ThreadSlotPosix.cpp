#include <pthread.h>

#include "platform/ThreadSlot.h"

namespace shopmover {

// The system calls a key's destructor for threads that end, never for those
// still there when the process exits.
ThreadSlot::ThreadSlot(CleanUp cleanUp) : cleanUp_(cleanUp) {
  pthread_key_t key;
  pthread_key_create(&key, cleanUp_);
  key_ = static_cast<unsigned long>(key);
}

void* ThreadSlot::get() const { return pthread_getspecific(static_cast<pthread_key_t>(key_)); }

void ThreadSlot::set(void* value) { pthread_setspecific(static_cast<pthread_key_t>(key_), value); }

}  // namespace shopmover
