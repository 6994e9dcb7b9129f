#pragma once
// One pointer per thread, handed to a clean-up function when its thread ends.
// The system's own per-thread slots are used rather than a thread_local object
// with a destructor: MinGW's runtime may free a thread's thread_local storage
// before such destructors run. Thread-safe; a slot lives as long as the program.

namespace shopmover {

class ThreadSlot {
 public:
  using CleanUp = void (*)(void*);

  // `cleanUp` is called at the end of every thread whose value is not null,
  // but not for the threads still there when the process ends.
  explicit ThreadSlot(CleanUp cleanUp);
  ThreadSlot(const ThreadSlot&) = delete;
  ThreadSlot& operator=(const ThreadSlot&) = delete;

  // The calling thread's value; null until it sets one.
  void* get() const;
  void set(void* value);

 private:
  CleanUp cleanUp_;
  unsigned long key_;
};

}  // namespace shopmover
