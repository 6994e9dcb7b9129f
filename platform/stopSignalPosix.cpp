#include <pthread.h>

#include <csignal>

#include "platform/stopSignal.h"

namespace shopmover {
namespace {

sigset_t stopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  return signals;
}

}  // namespace

// Blocked in this thread, the signals stay blocked in every thread started
// from it, so only wait() receives them.
StopSignal::StopSignal() {
  const sigset_t signals = stopSignals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

void StopSignal::wait() {
  const sigset_t signals = stopSignals();
  int received = 0;
  sigwait(&signals, &received);
}

}  // namespace shopmover
