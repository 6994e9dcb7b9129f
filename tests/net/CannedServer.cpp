/*
 * A test HTTP server listens on loopback and is driven by a responder function. The constructor
 * starts an accept thread, which spawns one thread per connection. Each connection thread reads
 * whole requests (the head up to the blank line plus the Content-Length body), records them and
 * asks the responder for a CannedReply. It sends that reply after an optional stall, possibly in
 * dripped pieces, then resets, half-closes or keeps the connection open. Counters and the request
 * list live under mutex_, and changed_ wakes the waiters. The destructor sets stopping_, which
 * every loop checks at least every kSliceMs, then joins all threads.
 */
#include "tests/net/CannedServer.h"

#include <stdexcept>

#include "tests/net/testSocket.h"
#include "text/gbkText.h"

namespace shopmover::test {
namespace {

// How often blocked server threads look up to see whether the server is stopping.
constexpr int kSliceMs = 20;

size_t announcedBodyLength(std::string_view head) {
  const size_t at = findTextIgnoreCase(head, "\r\nContent-Length:");
  if (at == npos) return 0;
  // 17 is the length of the searched text, so the number is read from just after the colon. With
  // no such line, the body length is 0.
  return static_cast<size_t>(readNumber(head.substr(at + 17)));
}

}  // namespace

namespace {

std::string replyWithConnectionLine(std::string_view status, std::string_view headerLines,
                                    std::string_view connectionLine, std::string_view body) {
  std::string reply = "HTTP/1.1 ";
  reply.append(status).append("\r\n").append(headerLines);
  reply.append("Content-Length: ").append(formatInteger(static_cast<long long>(body.size())));
  // headerLines must end each line with CRLF. The final CRLF closes the head, so with an empty
  // connection line the head ends with Content-Length: N, CRLF, CRLF.
  reply.append("\r\n").append(connectionLine).append("\r\n").append(body);
  return reply;
}

}  // namespace

std::string httpReply(std::string_view status, std::string_view headerLines,
                      std::string_view body) {
  // httpReply tells the client to close; keptReply sends no Connection line, which leaves an
  // HTTP/1.1 connection open.
  return replyWithConnectionLine(status, headerLines, "Connection: close\r\n", body);
}

std::string keptReply(std::string_view status, std::string_view headerLines,
                      std::string_view body) {
  return replyWithConnectionLine(status, headerLines, "", body);
}

CannedServer::CannedServer(Responder responder) : responder_(std::move(responder)) {
  listener_ = listenOnLoopback(port_);
  if (listener_ == kNoSocket) throw std::runtime_error("canned server cannot listen on loopback");
  acceptThread_ = std::thread([this] { acceptConnections(); });
}

CannedServer::~CannedServer() {
  // The accept thread is joined before the listener closes, so no connection thread can be added
  // once the final joins start.
  stopping_ = true;
  acceptThread_.join();
  closeSocket(listener_);
  for (auto& [id, thread] : connectionThreads_) thread.join();
}

CannedServer::Responder CannedServer::always(std::string replyBytes) {
  // The reply bytes are captured by value and handed out unchanged for every request.
  return [replyBytes](const std::string&) { return CannedReply{replyBytes}; };
}

std::string CannedServer::withPortMasked(const std::string& request) const {
  // The port is replaced with :PORT so that recorded requests compare equal whatever port the
  // listener got.
  return replaceAll(request, ":" + formatInteger(port_), ":PORT");
}

std::string CannedServer::hostAndPort() const { return "127.0.0.1:" + formatInteger(port_); }

std::string CannedServer::address(std::string_view path) const {
  return "http://" + hostAndPort() + std::string(path);
}

std::vector<std::string> CannedServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

size_t CannedServer::connectionsAccepted() const {
  std::lock_guard lock(mutex_);
  return connectionsAccepted_;
}

bool CannedServer::waitForHangUpsDuringStall(size_t count,
                                             std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // These are predicate waits: true once the count is reached, false on timeout.
  return changed_.wait_for(lock, timeout, [&] { return hangUpsDuringStall_ >= count; });
}

bool CannedServer::waitForClientCloses(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return clientCloses_ >= count; });
}

void CannedServer::acceptConnections() {
  while (!stopping_) {
    joinFinishedThreads();
    if (!readableWithin(listener_, kSliceMs)) continue;
    const SocketHandle connection = acceptConnection(listener_);
    if (connection == kNoSocket) continue;
    // The thread is started and stored under this lock, and serve records its finished id under
    // the same lock, so joinFinishedThreads always finds the id in connectionThreads_.
    std::lock_guard lock(mutex_);
    ++connectionsAccepted_;
    std::thread thread([this, connection] { serve(connection); });
    const std::thread::id id = thread.get_id();
    connectionThreads_.emplace(id, std::move(thread));
  }
}

void CannedServer::joinFinishedThreads() {
  std::vector<std::thread> ended;
  {
    std::lock_guard lock(mutex_);
    for (const std::thread::id id : finishedThreads_) {
      const auto found = connectionThreads_.find(id);
      ended.push_back(std::move(found->second));
      connectionThreads_.erase(found);
    }
    finishedThreads_.clear();
  }
  // The joins happen outside the lock, so other threads can take it meanwhile.
  for (std::thread& thread : ended) thread.join();
}

void CannedServer::serve(SocketHandle connection) {
  std::string request;
  while (readRequest(connection, request)) {
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
    }
    changed_.notify_all();
    const CannedReply reply = responder_(request);
    request.clear();
    if (!stallWhileClientWaits(connection, reply.stall)) break;
    const size_t piece = reply.dripPieceSize ? reply.dripPieceSize : reply.bytes.size();
    // With dripPieceSize 4 and a 10-byte reply, bytes 0-4, 4-8 and 8-10 go out, with dripPause
    // before the second and third pieces. A piece size of 0 sends everything at once.
    for (size_t sent = 0; sent < reply.bytes.size() && !stopping_; sent += piece) {
      if (sent > 0) std::this_thread::sleep_for(reply.dripPause);
      const std::string_view part = std::string_view(reply.bytes).substr(sent, piece);
      if (!sendBytes(connection, part)) break;
    }
    if (reply.reset) {
      resetOnClose(connection);
      break;
    }
    if (reply.keepOpen) continue;
    // This is a half-close: the client sees the end of data. The wait below ends when the client
    // sends or closes, or when the server stops.
    shutDownSending(connection);
    // Let the client read everything before the socket goes away.
    while (!stopping_ && readableWithin(connection, kSliceMs) == false) {
    }
    break;
  }
  closeSocket(connection);
  std::lock_guard lock(mutex_);
  finishedThreads_.push_back(std::this_thread::get_id());
}

bool CannedServer::readRequest(SocketHandle connection, std::string& request) {
  char buffer[4096];
  size_t headEnd = npos;
  while (!stopping_) {
    if (headEnd != npos &&
        request.size() >= headEnd + announcedBodyLength(request.substr(0, headEnd))) {
      return true;
    }
    if (!readableWithin(connection, kSliceMs)) continue;
    const long received = receiveBytes(connection, buffer, sizeof buffer);
    if (received <= 0) {
      {
        std::lock_guard lock(mutex_);
        ++clientCloses_;
      }
      changed_.notify_all();
      return false;
    }
    request.append(buffer, static_cast<size_t>(received));
    if (headEnd == npos) {
      const size_t blankLine = findText(request, "\r\n\r\n");
      if (blankLine != npos) headEnd = blankLine + 4;
    }
  }
  // A stop returns false without counting a client close.
  return false;
}

bool CannedServer::stallWhileClientWaits(SocketHandle connection, std::chrono::milliseconds stall) {
  const auto end = std::chrono::steady_clock::now() + stall;
  while (!stopping_ && std::chrono::steady_clock::now() < end) {
    if (!readableWithin(connection, kSliceMs)) continue;
    char probe;
    // Peeking leaves any sent bytes for the next readRequest. A zero or negative result counts as
    // a hang-up.
    if (receiveBytes(connection, &probe, 1, /*peek=*/true) <= 0) {
      {
        std::lock_guard lock(mutex_);
        ++hangUpsDuringStall_;
      }
      changed_.notify_all();
      return false;
    }
    // A client sending more while it waits is not hanging up; keep waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(kSliceMs));
  }
  // A zero stall skips the loop entirely. false here means the server is stopping, so serve sends
  // nothing.
  return !stopping_;
}

}  // namespace shopmover::test
