#include <pthread.h>

#include "platform/ThreadSlot.h"

namespace shopmover {

ThreadSlot::ThreadSlot(CleanUp cleanUp) {
  pthread_key_t key;
  pthread_key_create(&key, cleanUp);
  key_ = static_cast<unsigned long>(key);
}

void* ThreadSlot::get() const { return pthread_getspecific(static_cast<pthread_key_t>(key_)); }

void ThreadSlot::set(void* value) { pthread_setspecific(static_cast<pthread_key_t>(key_), value); }

}  // namespace shopmover
