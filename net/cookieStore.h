#pragma once
// The process-wide cookie store that every request shares.
//
// curl does not support sharing one cookie jar between concurrent threads, so
// each thread's easy handle keeps a jar of its own, and the store is the one
// copy they all load from and merge into, under the store's lock. A jar is
// reloaded only when the store changed since it was loaded, and merged back
// only after a response that set cookies, so requests that touch no cookies
// cost one comparison each.
//
// Thread safety: the functions may be called from any thread at once, each
// with the easy handle and JarState of its own thread.

#include <curl/curl.h>

#include <cstdint>
#include <map>
#include <string>

namespace shopmover {

// What one easy handle's jar holds, as far as the store knows.
struct JarState {
  bool engineRunning = false;     // curl's cookie engine is on for the handle
  uint64_t loadedGeneration = 0;  // the store's generation the jar holds; 0 when unknown
  std::map<std::string, std::string> loaded;  // the cookies loaded then, by key
  bool mayHoldCookies = false;
};

// Before a transfer: with `useStore` the jar holds exactly the store's
// cookies and curl's cookie engine is on; without, the jar is empty.
void prepareJar(CURL* easy, JarState& jar, bool useStore);

// After a transfer whose responses set cookies. With `useStore` the changes the
// responses made to the jar go into the store; either way the jar no longer
// matches what was loaded.
void collectJar(CURL* easy, JarState& jar, bool useStore);

}  // namespace shopmover
