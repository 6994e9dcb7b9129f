#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/net/testSocket.h"

namespace shopmover::test {

SocketHandle listenOnLoopback(int& port) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof local;
  if (listener < 0) return kNoSocket;
  if (bind(listener, reinterpret_cast<sockaddr*>(&local), length) != 0 ||
      listen(listener, 512) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
    close(listener);
    return kNoSocket;
  }
  port = ntohs(local.sin_port);
  return listener;
}

SocketHandle acceptConnection(SocketHandle listener) {
  return accept(static_cast<int>(listener), nullptr, nullptr);
}

bool readableWithin(SocketHandle socket, int milliseconds) {
  pollfd watched{static_cast<int>(socket), POLLIN, 0};
  return poll(&watched, 1, milliseconds) > 0;
}

long receiveBytes(SocketHandle socket, char* buffer, std::size_t size, bool peek) {
  return recv(static_cast<int>(socket), buffer, size, peek ? MSG_PEEK : 0);
}

bool sendBytes(SocketHandle socket, std::string_view bytes) {
  return send(static_cast<int>(socket), bytes.data(), bytes.size(), MSG_NOSIGNAL) >= 0;
}

void resetOnClose(SocketHandle socket) {
  const linger abort{1, 0};
  setsockopt(static_cast<int>(socket), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
}

void shutDownSending(SocketHandle socket) { shutdown(static_cast<int>(socket), SHUT_WR); }

void closeSocket(SocketHandle socket) { close(static_cast<int>(socket)); }

}  // namespace shopmover::test
