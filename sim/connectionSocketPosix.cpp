#include "sim/connectionSocket.h"
#include "sim/socketPort.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstdlib>
#include <filesystem>

namespace shopmover::sim {

int findConnectionSocket(int localPort, int remotePort) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    const int fd = std::atoi(entry.path().filename().c_str());
    sockaddr_storage local{};
    sockaddr_storage remote{};
    socklen_t localLength = sizeof local;
    socklen_t remoteLength = sizeof remote;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) == 0 &&
        getpeername(fd, reinterpret_cast<sockaddr*>(&remote), &remoteLength) == 0 &&
        portOf(local) == localPort && portOf(remote) == remotePort) {
      return fd;
    }
  }
  return -1;
}

bool peerHasHungUp(int socket) {
  pollfd probe{socket, POLLRDHUP, 0};
  return poll(&probe, 1, 0) > 0 && (probe.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

void shutDownConnection(int socket) { shutdown(socket, SHUT_RDWR); }

}  // namespace shopmover::sim
