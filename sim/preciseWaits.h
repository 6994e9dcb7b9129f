#pragma once
// The simulated latency is a timed wait on the connection's thread. Systems
// let timed waits end late to save wake-ups: Linux by the thread's timer
// slack (50 µs unless set), Windows by its clock tick (15.6 ms unless asked
// for less). A marketplace that is to answer after 20 ms answers 20 ms later,
// not somewhat later, or every wall time measured against it is inflated.

namespace shopmover::sim {

// Makes timed waits end as near their time as the system allows: for the
// calling thread on Linux, for the whole process on Windows.
void makeTimedWaitsPrecise();

}  // namespace shopmover::sim
