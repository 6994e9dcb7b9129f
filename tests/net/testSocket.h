#pragma once
// The few socket calls the canned server makes, the same on every system.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace shopmover::test {

// A POSIX descriptor or a Windows SOCKET.
using SocketHandle = std::intptr_t;
constexpr SocketHandle kNoSocket = -1;

// A socket listening on a free loopback port, which goes into `port`;
// kNoSocket when none can be opened.
SocketHandle listenOnLoopback(int& port);
SocketHandle acceptConnection(SocketHandle listener);

// True when the socket became readable (or hung up) within the time.
bool readableWithin(SocketHandle socket, int milliseconds);

// What recv() returns: the bytes read (or peeked), 0 at the peer's close,
// negative on an error.
long receiveBytes(SocketHandle socket, char* buffer, std::size_t size, bool peek = false);
bool sendBytes(SocketHandle socket, std::string_view bytes);

// A zero linger time turns the coming close into a reset.
void resetOnClose(SocketHandle socket);
void shutDownSending(SocketHandle socket);
void closeSocket(SocketHandle socket);

}  // namespace shopmover::test
