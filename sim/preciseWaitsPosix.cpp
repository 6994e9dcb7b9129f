#include <sys/prctl.h>

#include "sim/preciseWaits.h"

namespace shopmover::sim {

// The slack cannot be zero: zero gives the thread the process's default back.
void makeTimedWaitsPrecise() { prctl(PR_SET_TIMERSLACK, 1UL); }

}  // namespace shopmover::sim
