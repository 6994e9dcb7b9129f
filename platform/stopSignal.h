#pragma once
// The request to stop a server program from outside: SIGINT or SIGTERM
// (Ctrl+C, kill) on Linux; Ctrl+C, Ctrl+Break, closing the console or logging
// off on Windows.

namespace shopmover {

class StopSignal {
 public:
  // Takes the stop requests over from their default handling. Construct it
  // before the program starts any thread, so that none of them receives one.
  StopSignal();
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;

  // Blocks until a stop request arrives.
  void wait();
};

}  // namespace shopmover
