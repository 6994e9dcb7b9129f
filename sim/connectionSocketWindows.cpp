#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdint>

#include "sim/connectionSocket.h"
#include "sim/socketPort.h"

namespace shopmover::sim {
namespace {

// Windows keeps no list of a process's sockets to read; socket handles are
// kernel handle values (multiples of four, the lowest free one reused), so
// the search walks them upwards and stops at the first match.
constexpr std::uintptr_t kHandleStep = 4;
constexpr std::uintptr_t kHandleLimit = 1 << 16;

}  // namespace

int findConnectionSocket(int localPort, int remotePort) {
  for (std::uintptr_t handle = kHandleStep; handle < kHandleLimit; handle += kHandleStep) {
    const auto socket = static_cast<SOCKET>(handle);
    sockaddr_storage local{};
    sockaddr_storage remote{};
    int localLength = sizeof local;
    int remoteLength = sizeof remote;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&local), &localLength) == 0 &&
        portOf(local) == localPort &&
        getpeername(socket, reinterpret_cast<sockaddr*>(&remote), &remoteLength) == 0 &&
        portOf(remote) == remotePort) {
      return static_cast<int>(handle);
    }
  }
  return -1;
}

bool peerHasHungUp(int socket) {
  // Windows reports no half-close through poll: a readable socket whose peek
  // reads nothing has been closed by the client.
  WSAPOLLFD probe{static_cast<SOCKET>(socket), POLLRDNORM, 0};
  if (WSAPoll(&probe, 1, 0) <= 0) return false;
  if ((probe.revents & (POLLHUP | POLLERR)) != 0) return true;
  char byte;
  return recv(static_cast<SOCKET>(socket), &byte, 1, MSG_PEEK) <= 0;
}

void shutDownConnection(int socket) { shutdown(static_cast<SOCKET>(socket), SD_BOTH); }

}  // namespace shopmover::sim
