#include "net/keptHandles.h"

#include "platform/ThreadSlot.h"

namespace shopmover {
namespace {

// Enough for the hosts one worker talks to (gateway, item pages, picture
// hosts) without closing one to open another.
constexpr long kKeptConnections = 8;

}  // namespace

struct TransferHandles {
  TransferHandles() : multi(curl_multi_init()), easy(curl_easy_init()) {
    if (multi) curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, kKeptConnections);
  }
  ~TransferHandles() {
    // The easy handle goes first: it is no longer added to the multi handle,
    // and the multi handle's cleanup closes the connections it keeps.
    if (easy) curl_easy_cleanup(easy);
    if (multi) curl_multi_cleanup(multi);
  }
  TransferHandles(const TransferHandles&) = delete;
  TransferHandles& operator=(const TransferHandles&) = delete;

  CURLM* const multi;
  CURL* const easy;
  JarState jar;
  char errorText[CURL_ERROR_SIZE] = {};
};

namespace {

// Each thread's kept handles, freed when the thread ends.
ThreadSlot& keptHandlesSlot() {
  static ThreadSlot slot([](void* handles) { delete static_cast<TransferHandles*>(handles); });
  return slot;
}

TransferHandles* keptHandles() { return static_cast<TransferHandles*>(keptHandlesSlot().get()); }

void replaceKeptHandles(TransferHandles* handles) {
  delete keptHandles();
  keptHandlesSlot().set(handles);
}

thread_local bool keptHandlesLent = false;

}  // namespace

BorrowedHandles::BorrowedHandles() {
  if (keptHandlesLent) {
    own_ = std::make_unique<TransferHandles>();
    handles_ = own_.get();
    return;
  }
  if (!keptHandles()) replaceKeptHandles(new TransferHandles);
  keptHandlesLent = true;
  handles_ = keptHandles();
}

BorrowedHandles::~BorrowedHandles() {
  if (own_) return;
  keptHandlesLent = false;
  if (discarded_ || !valid()) replaceKeptHandles(nullptr);
}

bool BorrowedHandles::valid() const { return handles_->multi && handles_->easy; }
CURLM* BorrowedHandles::multi() const { return handles_->multi; }
CURL* BorrowedHandles::easy() const { return handles_->easy; }
JarState& BorrowedHandles::jar() const { return handles_->jar; }
char* BorrowedHandles::errorText() const { return handles_->errorText; }

}  // namespace shopmover
