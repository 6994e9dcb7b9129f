#include <windows.h>

#include "sim/preciseWaits.h"

namespace shopmover::sim {

// The finer tick holds for the process until it ends; asked for once.
void makeTimedWaitsPrecise() {
  static const bool asked = timeBeginPeriod(1) == TIMERR_NOERROR;
  (void)asked;
}

}  // namespace shopmover::sim
