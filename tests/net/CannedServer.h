#pragma once
// A loopback HTTP server for tests, in the manner of curl's test server: each
// connection gets one canned reply chosen from the request it brought, and the
// exact request bytes are kept for comparison. Replies can stall, drip, stop
// short or end in a connection reset. Every connection has a thread of its own,
// so one stalled reply holds up no other; the responder is called on those
// threads and must be thread-safe. Members are thread-safe; the destructor ends
// stalls and waits for every connection thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/net/testSocket.h"

namespace shopmover::test {

struct CannedReply {
  std::string bytes;                       // status line, headers and body, sent as they are
  std::chrono::milliseconds stall{0};      // silence before the first byte
  size_t dripPieceSize = 0;                // when set, bytes go out in pieces of this size...
  std::chrono::milliseconds dripPause{0};  // ...with this pause between pieces
  bool reset = false;                      // end with a reset instead of an orderly close
  bool keepOpen = false;                   // serve the connection's next request instead of closing
};

// "HTTP/1.1 <status>", the given header lines (each ending in CR LF), a true
// Content-Length, "Connection: close", and the body.
std::string httpReply(std::string_view status, std::string_view headerLines, std::string_view body);
// The same without "Connection: close", for a connection that stays open.
std::string keptReply(std::string_view status, std::string_view headerLines, std::string_view body);

class CannedServer {
 public:
  using Responder = std::function<CannedReply(const std::string& request)>;

  explicit CannedServer(Responder responder);
  // A server giving every request the same reply.
  static Responder always(std::string replyBytes);
  CannedServer(const CannedServer&) = delete;
  CannedServer& operator=(const CannedServer&) = delete;
  ~CannedServer();

  uint16_t port() const { return static_cast<uint16_t>(port_); }
  // "127.0.0.1:PORT".
  std::string hostAndPort() const;
  // "http://127.0.0.1:PORT" + path.
  std::string address(std::string_view path) const;

  // Every request received so far (head and body), in arrival order.
  std::vector<std::string> requests() const;
  size_t connectionsAccepted() const;
  // A request with this server's port, its one volatile part, written as "PORT".
  std::string withPortMasked(const std::string& request) const;
  // Waits until `count` clients have hung up while their reply was still stalled.
  bool waitForHangUpsDuringStall(size_t count, std::chrono::milliseconds timeout) const;
  // Waits until `count` clients have closed a connection while it waited for a request.
  bool waitForClientCloses(size_t count, std::chrono::milliseconds timeout) const;

 private:
  void acceptConnections();
  void serve(SocketHandle connection);
  void joinFinishedThreads();
  bool readRequest(SocketHandle connection, std::string& request);
  // False when the client hung up or the server is stopping.
  bool stallWhileClientWaits(SocketHandle connection, std::chrono::milliseconds stall);

  Responder responder_;
  SocketHandle listener_ = kNoSocket;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> requests_;
  size_t hangUpsDuringStall_ = 0;
  size_t connectionsAccepted_ = 0;
  size_t clientCloses_ = 0;
  std::map<std::thread::id, std::thread> connectionThreads_;
  std::vector<std::thread::id> finishedThreads_;  // ended, waiting to be joined
  std::thread acceptThread_;
};

}  // namespace shopmover::test
