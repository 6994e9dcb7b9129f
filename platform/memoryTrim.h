#pragma once
// Handing memory the process no longer uses back to the system, so that a
// long run and a long-running window keep a small footprint. Thread-safe.

namespace shopmover {

// Windows: empties the working set. Linux (glibc): returns the free heap to
// the system. Elsewhere: does nothing.
void trimMemory();

// Linux (glibc): all threads share at most two heaps, and blocks of 128 KB
// and more come straight from the system and go straight back. glibc's own
// choice, a heap for each busy thread and a threshold that rises after every
// big block, lets a long run's five workers leave freed memory spread over
// many heaps, so that the footprint creeps up with the items read. Call once
// at start, before any thread. Elsewhere: does nothing.
void keepHeapsCompact();

}  // namespace shopmover
