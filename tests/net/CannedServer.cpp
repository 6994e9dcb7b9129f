#include "tests/net/CannedServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "text/gbkText.h"

namespace shopmover::test {
namespace {

// How often blocked server threads look up to see whether the server is stopping.
constexpr int kSliceMs = 20;

// True when the socket became readable (or hung up) within the slice.
bool readableWithin(int socket, int milliseconds) {
  pollfd watched{socket, POLLIN, 0};
  return poll(&watched, 1, milliseconds) > 0;
}

size_t announcedBodyLength(std::string_view head) {
  const size_t at = findTextIgnoreCase(head, "\r\nContent-Length:");
  if (at == npos) return 0;
  return static_cast<size_t>(readNumber(head.substr(at + 17)));
}

}  // namespace

namespace {

std::string replyWithConnectionLine(std::string_view status, std::string_view headerLines,
                                    std::string_view connectionLine, std::string_view body) {
  std::string reply = "HTTP/1.1 ";
  reply.append(status).append("\r\n").append(headerLines);
  reply.append("Content-Length: ").append(formatInteger(static_cast<long long>(body.size())));
  reply.append("\r\n").append(connectionLine).append("\r\n").append(body);
  return reply;
}

}  // namespace

std::string httpReply(std::string_view status, std::string_view headerLines,
                      std::string_view body) {
  return replyWithConnectionLine(status, headerLines, "Connection: close\r\n", body);
}

std::string keptReply(std::string_view status, std::string_view headerLines,
                      std::string_view body) {
  return replyWithConnectionLine(status, headerLines, "", body);
}

CannedServer::CannedServer(Responder responder) : responder_(std::move(responder)) {
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof local;
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&local), length) != 0 ||
      listen(listener_, 512) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
    throw std::runtime_error("canned server cannot listen on loopback");
  }
  port_ = ntohs(local.sin_port);
  acceptThread_ = std::thread([this] { acceptConnections(); });
}

CannedServer::~CannedServer() {
  stopping_ = true;
  acceptThread_.join();
  close(listener_);
  for (auto& [id, thread] : connectionThreads_) thread.join();
}

CannedServer::Responder CannedServer::always(std::string replyBytes) {
  return [replyBytes](const std::string&) { return CannedReply{replyBytes}; };
}

std::string CannedServer::withPortMasked(const std::string& request) const {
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
    const int connection = accept(listener_, nullptr, nullptr);
    if (connection < 0) continue;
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
  for (std::thread& thread : ended) thread.join();
}

void CannedServer::serve(int connection) {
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
    for (size_t sent = 0; sent < reply.bytes.size() && !stopping_; sent += piece) {
      if (sent > 0) std::this_thread::sleep_for(reply.dripPause);
      const std::string_view part = std::string_view(reply.bytes).substr(sent, piece);
      if (send(connection, part.data(), part.size(), MSG_NOSIGNAL) < 0) break;
    }
    if (reply.reset) {
      // A zero linger time turns the close into a reset.
      const linger abort{1, 0};
      setsockopt(connection, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
      break;
    }
    if (reply.keepOpen) continue;
    shutdown(connection, SHUT_WR);
    // Let the client read everything before the socket goes away.
    while (!stopping_ && readableWithin(connection, kSliceMs) == false) {
    }
    break;
  }
  close(connection);
  std::lock_guard lock(mutex_);
  finishedThreads_.push_back(std::this_thread::get_id());
}

bool CannedServer::readRequest(int connection, std::string& request) {
  char buffer[4096];
  size_t headEnd = npos;
  while (!stopping_) {
    if (headEnd != npos &&
        request.size() >= headEnd + announcedBodyLength(request.substr(0, headEnd))) {
      return true;
    }
    if (!readableWithin(connection, kSliceMs)) continue;
    const ssize_t received = recv(connection, buffer, sizeof buffer, 0);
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
  return false;
}

bool CannedServer::stallWhileClientWaits(int connection, std::chrono::milliseconds stall) {
  const auto end = std::chrono::steady_clock::now() + stall;
  while (!stopping_ && std::chrono::steady_clock::now() < end) {
    if (!readableWithin(connection, kSliceMs)) continue;
    char probe;
    if (recv(connection, &probe, 1, MSG_PEEK) <= 0) {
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
  return !stopping_;
}

}  // namespace shopmover::test
