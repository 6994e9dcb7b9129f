#include <windows.h>

#include <condition_variable>
#include <mutex>

#include "platform/stopSignal.h"

namespace shopmover {
namespace {

std::mutex stopMutex;
std::condition_variable stopArrived;
bool stopRequested = false;

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI onConsoleEvent(DWORD) {
  {
    std::lock_guard lock(stopMutex);
    stopRequested = true;
  }
  stopArrived.notify_all();
  return TRUE;
}

}  // namespace

StopSignal::StopSignal() { SetConsoleCtrlHandler(onConsoleEvent, TRUE); }

void StopSignal::wait() {
  std::unique_lock lock(stopMutex);
  stopArrived.wait(lock, [] { return stopRequested; });
}

}  // namespace shopmover
