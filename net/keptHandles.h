#pragma once
// The curl handles a thread keeps between its requests, so that its requests
// reuse open connections, DNS answers and TLS sessions: one multi handle (the
// connection and DNS caches) and one easy handle (TLS sessions and the
// thread's cookie jar). They are made on the thread's first request and freed
// when the thread ends. curl handles must not be used by two threads at once,
// so no thread ever sees another's.

#include <curl/curl.h>

#include <memory>

#include "net/cookieStore.h"

namespace shopmover {

struct TransferHandles;

// Lends the calling thread's kept handles for one exchange. An exchange that
// starts while another is under way on the same thread (a pump that makes a
// request of its own) gets handles of its own, freed when it ends.
class BorrowedHandles {
 public:
  BorrowedHandles();
  ~BorrowedHandles();
  BorrowedHandles(const BorrowedHandles&) = delete;
  BorrowedHandles& operator=(const BorrowedHandles&) = delete;

  // False when curl could not make the handles.
  bool valid() const;
  CURLM* multi() const;
  CURL* easy() const;
  JarState& jar() const;
  char* errorText() const;  // CURLOPT_ERRORBUFFER, CURL_ERROR_SIZE bytes
  // Frees the handles when the exchange ends, closing every connection they
  // keep: what an abandoned exchange left on its connection must never reach
  // a later request.
  void discard() { discarded_ = true; }

 private:
  std::unique_ptr<TransferHandles> own_;  // set for a nested exchange only
  TransferHandles* handles_ = nullptr;
  bool discarded_ = false;
};

}  // namespace shopmover
