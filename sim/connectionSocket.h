#pragma once
// The HTTP library hides a request's socket from its handlers. The fault
// knobs need it: to drop a connection without writing a byte, and to end a
// stall early once the client has given up. These functions find the
// server side of a connection among the process's sockets by its two ports
// (the sockets are listed by the system: /proc/self/fd on Linux, the handle
// values on Windows). Thread-safe. A socket found this way stays valid while
// the handler of its request runs, since the library closes it only after
// the handler returns.

namespace shopmover::sim {

// The descriptor whose local port and peer port are the given ones, or -1.
int findConnectionSocket(int localPort, int remotePort);

// Whether the client has closed its end (or the connection broke).
bool peerHasHungUp(int socket);

// Shuts both directions down; the library's later write fails and it closes
// the descriptor itself.
void shutDownConnection(int socket);

}  // namespace shopmover::sim
