#include <winsock2.h>
#include <ws2tcpip.h>

#include "tests/net/testSocket.h"

namespace shopmover::test {
namespace {

SOCKET native(SocketHandle socket) { return static_cast<SOCKET>(socket); }

// Winsock serves a process only after it has been started in it.
void startWinsock() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  (void)started;
}

}  // namespace

SocketHandle listenOnLoopback(int& port) {
  startWinsock();
  const SOCKET listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof local;
  if (listener == INVALID_SOCKET) return kNoSocket;
  if (bind(listener, reinterpret_cast<sockaddr*>(&local), length) != 0 ||
      listen(listener, 512) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
    closesocket(listener);
    return kNoSocket;
  }
  port = ntohs(local.sin_port);
  return static_cast<SocketHandle>(listener);
}

SocketHandle acceptConnection(SocketHandle listener) {
  const SOCKET connection = accept(native(listener), nullptr, nullptr);
  return connection == INVALID_SOCKET ? kNoSocket : static_cast<SocketHandle>(connection);
}

bool readableWithin(SocketHandle socket, int milliseconds) {
  WSAPOLLFD watched{native(socket), POLLRDNORM, 0};
  return WSAPoll(&watched, 1, milliseconds) > 0;
}

long receiveBytes(SocketHandle socket, char* buffer, std::size_t size, bool peek) {
  return recv(native(socket), buffer, static_cast<int>(size), peek ? MSG_PEEK : 0);
}

bool sendBytes(SocketHandle socket, std::string_view bytes) {
  return send(native(socket), bytes.data(), static_cast<int>(bytes.size()), 0) >= 0;
}

void resetOnClose(SocketHandle socket) {
  const linger abort{1, 0};
  setsockopt(native(socket), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort),
             sizeof abort);
}

void shutDownSending(SocketHandle socket) { shutdown(native(socket), SD_SEND); }

void closeSocket(SocketHandle socket) { closesocket(native(socket)); }

}  // namespace shopmover::test
