#include "sim/SimServer.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>
#include <thread>

#include "sim/Gateway.h"
#include "sim/connectionSocket.h"
#include "sim/heavyDescription.h"
#include "sim/httpText.h"
#include "sim/pictureFiles.h"
#include "sim/preciseWaits.h"
#include "sim/storePages.h"
#include "text/gbkText.h"
#include "text/hexText.h"

namespace shopmover::sim {
namespace {

constexpr size_t kWorkerThreads = 64;  // stalled requests hold a thread each

struct Reply {
  int status = 200;
  std::string contentType;
  std::string body;
  std::string location;  // where a redirect points
};

enum class Fault { none, drop, stall, truncate };

std::string presetKeysXml(const Catalogue& catalogue) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<apps>\r\n";
  for (const SimAppKey& key : catalogue.keys) {
    xml += "  <app appkey=\"" + escapeMarkup(key.appKey) + "\" appsecret=\"" +
           escapeMarkup(key.appSecret) + "\" />\r\n";
  }
  return xml + "</apps>\r\n";
}

std::string helpPage() {
  return gbk(
      "<html><head><meta charset=\"gbk\"><title>帮助</title></head>"
      "<body><h1>店铺搬家助手 使用帮助</h1><p>模拟市场的帮助页。</p></body></html>");
}

constexpr const char* kGbkHtml = "text/html;charset=GBK";
// The login page on the marketplace's "login." host.
constexpr const char* kLoginPath = "/member/login.jhtml";
// A login host that no resolver knows (".invalid" never resolves).
constexpr const char* kUnreachableLogin = "https://login.taobao.invalid/member/login.jhtml";
// The page of a store that does not exist, on the marketplace's "store." host.
constexpr const char* kNoShopPath = "/shop/noshop.htm";
// The marketplace category a category address of today names beside the store's.
constexpr const char* kMarketCategory = "50000671";

// The server hands each accepted connection to its task queue as one task that
// serves the connection's requests until it closes. Wrapping that queue is how
// the simulator counts connections, delays a connection's first answer and
// keeps its latency precise on the threads that serve connections.
class ConnectionQueue : public httplib::TaskQueue {
 public:
  ConnectionQueue(std::atomic<size_t>& accepted, std::function<void()> beforeFirstRequest)
      : pool_(kWorkerThreads),
        accepted_(accepted),
        beforeFirstRequest_(std::move(beforeFirstRequest)) {}

  void enqueue(std::function<void()> serveConnection) override {
    accepted_.fetch_add(1);
    pool_.enqueue([this, serveConnection = std::move(serveConnection)] {
      makeTimedWaitsPrecise();
      beforeFirstRequest_();
      serveConnection();
    });
  }
  void shutdown() override { pool_.shutdown(); }

 private:
  httplib::ThreadPool pool_;
  std::atomic<size_t>& accepted_;
  std::function<void()> beforeFirstRequest_;
};

// A plain HTTP server, or a TLS one with certificates made for this start.
std::unique_ptr<httplib::Server> makeServer(const SimOptions& options, std::string& caPem) {
  if (!options.tls) return std::make_unique<httplib::Server>();
  const TestCertificates certificates = makeTestCertificates(options.badCertificate);
  caPem = certificates.caPem;
  auto server = std::make_unique<httplib::SSLServer>(
      [&certificates](SSL_CTX& context) { return useServerCertificate(context, certificates); });
  if (!server->is_valid()) throw std::runtime_error("the simulated marketplace cannot set up TLS");
  return server;
}

}  // namespace

struct SimServer::State {
  explicit State(SimOptions chosen) : options(chosen), faultEngine(chosen.seed) {}

  SimOptions options;
  std::string caPem;
  std::unique_ptr<httplib::Server> serverOwner = makeServer(options, caPem);
  httplib::Server& server = *serverOwner;
  uint16_t port = 0;
  Catalogue catalogue;
  std::unique_ptr<Gateway> gateway;
  std::thread listener;

  mutable std::mutex receivedMutex;
  std::vector<ReceivedRequest> received;
  std::atomic<size_t> connectionsAccepted{0};

  std::mutex faultMutex;
  std::mt19937 faultEngine;

  std::atomic<int> pageRequests{0};  // listing and item page requests so far

  std::mutex stopMutex;
  std::condition_variable stopSignal;
  bool stopping = false;
  bool repliesHeld = false;  // see SimServer::holdReplies
  // The library's stop() acts only once its accept loop runs; a stop that
  // came before would leave the loop to run for ever and the destructor to
  // wait on it. The loop marks itself running before it asks for its task
  // queue, so the queue's making tells that a stop will be seen.
  bool acceptLoopRuns = false;
  bool listenerEnded = false;
  // The socket the library listens on, to widen its queue of connections.
  socket_t listeningSocket = INVALID_SOCKET;

  void noteUnderStopMutex(bool State::*flag) {
    {
      std::lock_guard lock(stopMutex);
      this->*flag = true;
    }
    stopSignal.notify_all();
  }

  std::string scheme() const { return options.tls ? "https://" : "http://"; }

  std::string hostWithPort(std::string_view host) const {
    return std::string(host) + ":" + formatInteger(port);
  }

  void record(const httplib::Request& request) {
    if (!options.keepRequests) return;
    ReceivedRequest entry{request.method, request.target, {}, request.body};
    for (const auto& [name, value] : request.headers) {
      // The library adds its own bookkeeping entries that were never on the wire.
      if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
          name == "LOCAL_PORT") {
        continue;
      }
      entry.headers.emplace_back(name, value);
    }
    std::lock_guard lock(receivedMutex);
    received.push_back(std::move(entry));
  }

  // Sleeps until `due` and for as long as replies are held after it, but
  // wakes at once when the server stops. False when stopping.
  bool pauseUntil(std::chrono::steady_clock::time_point due) {
    std::unique_lock lock(stopMutex);
    stopSignal.wait_until(lock, due, [this] { return stopping; });
    stopSignal.wait(lock, [this] { return stopping || !repliesHeld; });
    return !stopping;
  }

  bool pause(int milliseconds) {
    return pauseUntil(std::chrono::steady_clock::now() +
                      std::chrono::milliseconds(std::max(milliseconds, 0)));
  }

  // A stall ends early when the server stops or the client hangs up, so an
  // abandoned request does not hold one of the worker threads for long.
  // False when the stall ended early.
  bool stall(const httplib::Request& request) {
    const int socket = findConnectionSocket(request.local_port, request.remote_port);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.stallMs);
    std::unique_lock lock(stopMutex);
    while (!stopping && std::chrono::steady_clock::now() < end) {
      if (socket >= 0 && peerHasHungUp(socket)) return false;
      stopSignal.wait_for(
          lock, std::min<std::chrono::steady_clock::duration>(
                    std::chrono::milliseconds(50), end - std::chrono::steady_clock::now()));
    }
    return !stopping;
  }

  double drawShare() {
    std::lock_guard lock(faultMutex);
    return static_cast<double>(faultEngine()) / 4294967296.0;
  }

  Fault drawFault() {
    const double draw = drawShare();
    double bound = options.dropShare;
    if (draw < bound) return Fault::drop;
    bound += options.stallShare;
    if (draw < bound) return Fault::stall;
    bound += options.truncateShare;
    if (draw < bound) return Fault::truncate;
    return Fault::none;
  }

  // Closes the connection without a reply. Should the socket not be found,
  // a body provider that fails at once lets no more than the headers out.
  static void dropConnection(const httplib::Request& request, httplib::Response& response) {
    if (const int socket = findConnectionSocket(request.local_port, request.remote_port);
        socket >= 0) {
      shutDownConnection(socket);
    }
    response.set_content_provider(1, "text/plain",
                                  [](size_t, size_t, httplib::DataSink&) { return false; });
  }

  // A fault drawn for the request and the latency, around the route's reply.
  // The latency counts from the request's arrival: a reply that goes out is
  // made while it runs, as a real server's time to answer includes its own
  // work. A stalled request is answered after its stall. A request cut short
  // by the server stopping gets no reply.
  template <typename Route>
  void serveWithFaults(const httplib::Request& request, httplib::Response& response, Route route) {
    record(request);
    const auto due =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(options.latencyMs);
    const Fault fault = drawFault();
    std::optional<Reply> made;
    if (fault == Fault::none || fault == Fault::truncate) made = route();
    if (!pauseUntil(due) || fault == Fault::drop || (fault == Fault::stall && !stall(request))) {
      dropConnection(request, response);
      return;
    }
    const Reply reply = made ? std::move(*made) : route();
    response.status = reply.status;
    if (!reply.location.empty()) response.set_header("Location", reply.location);
    if (fault != Fault::truncate) {
      response.set_content(reply.body, reply.contentType.c_str());
      return;
    }
    // Announce the whole length, send half of it, close.
    auto body = std::make_shared<std::string>(reply.body);
    response.set_content_provider(std::max<size_t>(body->size(), 1), reply.contentType.c_str(),
                                  [body](size_t offset, size_t, httplib::DataSink& sink) {
                                    if (offset == 0 && body->size() > 1)
                                      sink.write(body->data(), body->size() / 2);
                                    return false;
                                  });
  }

  Reply gatewayReply(const httplib::Request& request) {
    const size_t question = request.target.find('?');
    QueryParams params =
        parseQuery(question == std::string::npos ? "" : request.target.substr(question + 1));
    if (request.method == "POST") {
      for (auto& param : parseQuery(request.body)) params.push_back(std::move(param));
    }
    if (drawShare() < options.nonXmlShare) {
      return {502, "text/plain;charset=utf-8",
              "{\"error\":\"upstream gateway busy, please retry later\"}"};
    }
    return {200, "text/xml;charset=UTF-8", gateway->answer(params)};
  }

  Reply pictureReply(const httplib::Request& request) const {
    std::optional<SimPicture> heavy;
    const SimPicture* picture = catalogue.findPicture(request.path);
    if (picture == nullptr && options.descriptionKb > 0) {
      heavy = heavyDescriptionPicture(request.path);
      if (heavy) picture = &*heavy;
    }
    if (picture == nullptr || picture->kind == PictureKind::htmlError) {
      return {404, "text/html", picture == nullptr ? pictureErrorPage() : picture->bytes};
    }
    if (picture->kind == PictureKind::jpegAsHtml) return {200, "text/html", picture->bytes};
    const std::string_view path = request.path;
    const char* type = picture->kind == PictureKind::webp ? "image/webp"
                       : path.ends_with(".png")           ? "image/png"
                       : path.ends_with(".gif")           ? "image/gif"
                                                          : "image/jpeg";
    return {200, type, picture->bytes};
  }

  // A listing or item page request beyond the ones served as usual, while
  // the marketplace refuses pages, gets the refusal in place of the page.
  std::optional<Reply> refusalReply(const httplib::Request& request) {
    if (options.pageRefusal == PageRefusal::none ||
        pageRequests.fetch_add(1) < options.pagesBeforeRefusal) {
      return std::nullopt;
    }
    switch (options.pageRefusal) {
      case PageRefusal::verification:
        return Reply{200, kGbkHtml, verificationPage()};
      case PageRefusal::unreachableLogin:
        return Reply{302,
                     kGbkHtml,
                     {},
                     std::string(kUnreachableLogin) +
                         "?redirectURL=" + percentEncode(baseUrlOf() + request.target)};
      case PageRefusal::none:
      case PageRefusal::login:
        break;
    }
    return Reply{302, kGbkHtml, {}, "http://" + hostWithPort("login.localhost") + kLoginPath};
  }

  // Where the address of a store that does not exist leads.
  std::optional<Reply> noShopReply() const {
    if (!options.noShop) return std::nullopt;
    return Reply{302, kGbkHtml, {}, "http://" + hostWithPort("store.localhost") + kNoShopPath};
  }

  std::string baseUrlOf() const { return scheme() + hostWithPort("127.0.0.1"); }

  GridHosts gridHosts() const {
    return {hostWithPort("localhost"), hostWithPort("localhost"), scheme()};
  }

  static QueryParams queryOf(const httplib::Request& request) {
    const size_t question = request.target.find('?');
    return parseQuery(question == std::string::npos ? "" : request.target.substr(question + 1));
  }

  Reply listingReply(const httplib::Request& request) const {
    const std::string pageParameter = options.pagesWithPageNo ? "pageNo" : "pageNum";
    const ListingQuery query = listingQueryFor(request.path, queryOf(request), pageParameter);
    if (options.pageTemplate == 5) return {200, kGbkHtml, gridLoadingPage(query)};
    const ListingLayout layout{options.pageTemplate, options.itemsPerPage, gridHosts(),
                               pageParameter};
    return {200, kGbkHtml, listingPage(catalogue, query, layout)};
  }

  Reply gridReply(const httplib::Request& request) const {
    const QueryParams params = queryOf(request);
    const GridLayout layout{options.itemsPerPage, gridHosts(), hostWithPort("127.0.0.1"),
                            options.gridShowsPageCount, options.gridEmptyFromPage};
    return {200, kGbkHtml,
            gridAnswer(catalogue, gridQueryFor(params), layout, queryValue(params, "callback"))};
  }

  void addRoutes() {
    server.Get("/app3.xml", [this](const httplib::Request& request, httplib::Response& response) {
      record(request);
      if (!pause(options.latencyMs)) return;
      response.set_content(presetKeysXml(catalogue), "text/xml;charset=utf-8");
    });
    const auto gatewayRoute = [this](const httplib::Request& request, httplib::Response& response) {
      serveWithFaults(request, response, [&] { return gatewayReply(request); });
    };
    server.Get("/router/rest", gatewayRoute);
    server.Post("/router/rest", gatewayRoute);
    server.Get("/item.htm", [this](const httplib::Request& request, httplib::Response& response) {
      serveWithFaults(request, response, [&] {
        if (std::optional<Reply> refusal = refusalReply(request)) return *refusal;
        const SimItem* item = catalogue.findItem(request.get_param_value("id"));
        return Reply{item == nullptr ? 404 : 200, kGbkHtml, itemPage(item)};
      });
    });
    server.Get("/img/.*", [this](const httplib::Request& request, httplib::Response& response) {
      serveWithFaults(request, response, [&] { return pictureReply(request); });
    });
    server.Get(R"(/(index\.htm|search\.htm|category[^/]*\.htm)?)",
               [this](const httplib::Request& request, httplib::Response& response) {
                 serveWithFaults(request, response, [&] {
                   if (std::optional<Reply> refusal = refusalReply(request)) return *refusal;
                   if (std::optional<Reply> noShop = noShopReply()) return *noShop;
                   return listingReply(request);
                 });
               });
    server.Get("/i/asynSearch.htm",
               [this](const httplib::Request& request, httplib::Response& response) {
                 serveWithFaults(request, response, [&] {
                   if (std::optional<Reply> refusal = refusalReply(request)) return *refusal;
                   if (std::optional<Reply> noShop = noShopReply()) return *noShop;
                   return gridReply(request);
                 });
               });
    server.Get(kNoShopPath, [this](const httplib::Request& request, httplib::Response& response) {
      record(request);
      response.set_content(noShopPage(), kGbkHtml);
    });
    server.Get(kLoginPath, [this](const httplib::Request& request, httplib::Response& response) {
      record(request);
      response.set_content(loginPage(), kGbkHtml);
    });
    server.Get("/help.htm", [this](const httplib::Request& request, httplib::Response& response) {
      record(request);
      response.set_content(helpPage(), kGbkHtml);
    });
    const auto notFound = [this](const httplib::Request& request, httplib::Response& response) {
      record(request);
      response.status = 404;
      response.set_content(pictureErrorPage(), "text/html");
    };
    server.Get(".*", notFound);
    server.Post(".*", notFound);
  }
};

SimServer::SimServer(SimOptions options) : state_(std::make_unique<State>(options)) {
  State& state = *state_;
  state.server.new_task_queue = [&state] {
    state.noteUnderStopMutex(&State::acceptLoopRuns);
    return new ConnectionQueue(state.connectionsAccepted,
                               [&state] { state.pause(state.options.handshakeMs); });
  };
  // Clients keep their connections for as many requests as they like. Short
  // idle and read limits let the destructor's join end quickly.
  state.server.set_keep_alive_max_count(std::numeric_limits<int>::max());
  // A reply goes out in more than one write; on a kept connection Nagle's
  // algorithm would hold its tail until the client's delayed acknowledgement.
  state.server.set_tcp_nodelay(true);
  state.server.set_keep_alive_timeout(1);
  state.server.set_read_timeout(2, 0);
  state.server.set_socket_options([&state](socket_t socket) {
    httplib::default_socket_options(socket);
    state.listeningSocket = socket;
  });
  const int bound = options.port == 0 ? state.server.bind_to_any_port("127.0.0.1")
                    : state.server.bind_to_port("127.0.0.1", options.port) ? options.port
                                                                           : -1;
  if (bound <= 0) throw std::runtime_error("the simulated marketplace cannot listen");
  // The library listens with room for 5 connections waiting to be accepted.
  // On a busy machine the accept loop may wait for a processor just when a
  // run opens its connections; a connection that finds the queue full has
  // its first packet dropped and is tried again by the client a second
  // later, past the short request limits of the tests. The system's largest
  // queue takes such a burst. (Windows keeps the first backlog; Wine passes
  // the call on to Linux.)
  ::listen(state.listeningSocket, SOMAXCONN);
  state.port = static_cast<uint16_t>(bound);
  state.catalogue =
      generateCatalogue({options.seed, options.itemCount, options.keyCount, options.refusedKeyCount,
                         baseUrl(), options.pictureErrorShare});
  state.gateway = std::make_unique<Gateway>(
      state.catalogue,
      GatewayBehaviour{options.keyQuota, options.callLimit,
                       std::chrono::milliseconds(options.gatewaySecondMs), options.goneShare,
                       options.troubleShare, options.refusedKeyAnswer, options.seed,
                       options.descriptionKb, state.baseUrlOf()});
  state.addRoutes();
  state.listener = std::thread([&state] {
    state.server.listen_after_bind();
    state.noteUnderStopMutex(&State::listenerEnded);
  });
}

SimServer::~SimServer() {
  State& state = *state_;
  {
    std::unique_lock lock(state.stopMutex);
    state.stopping = true;
    state.stopSignal.notify_all();
    state.stopSignal.wait(lock, [&state] { return state.acceptLoopRuns || state.listenerEnded; });
  }
  state.server.stop();
  state.listener.join();
}

uint16_t SimServer::port() const { return state_->port; }
std::string SimServer::baseUrl() const { return state_->baseUrlOf(); }
std::string SimServer::storeHost() const { return state_->hostWithPort("127.0.0.1"); }
std::string SimServer::itemHost() const { return state_->hostWithPort("localhost"); }
std::string SimServer::mallHost() const { return state_->hostWithPort("localhost"); }
std::string SimServer::gatewayHost() const { return state_->hostWithPort("127.0.0.1"); }
const Catalogue& SimServer::catalogue() const { return state_->catalogue; }

std::string SimServer::servicesIni(int timeLimitSeconds) const {
  const std::string scheme = state_->scheme();
  return "[services]\r\nitem_host=" + scheme + itemHost() + "\r\nmall_host=" + scheme + mallHost() +
         "\r\ngateway_host=" + scheme + gatewayHost() + "\r\nconfig_server=" + baseUrl() +
         "\r\nhelp_page=" + baseUrl() +
         "/help.htm\r\ntime_limit=" + formatInteger(timeLimitSeconds) + "\r\n";
}

std::string SimServer::caPem() const { return state_->caPem; }

std::vector<ReceivedRequest> SimServer::receivedRequests() const {
  std::lock_guard lock(state_->receivedMutex);
  return state_->received;
}

size_t SimServer::connectionsAccepted() const { return state_->connectionsAccepted.load(); }

bool SimServer::answersGone(const std::string& itemId) const {
  return state_->gateway->answersGone(itemId);
}

int SimServer::gatewayCallsFor(const std::string& itemId) const {
  return state_->gateway->callsFor(itemId);
}

int SimServer::callLimitBans() const { return state_->gateway->callLimitBans(); }

void SimServer::endGatewaySecond() { state_->gateway->endSecond(); }

void SimServer::holdReplies() {
  const std::lock_guard lock(state_->stopMutex);
  state_->repliesHeld = true;
}

void SimServer::letRepliesGo() {
  {
    const std::lock_guard lock(state_->stopMutex);
    state_->repliesHeld = false;
  }
  state_->stopSignal.notify_all();
}

std::string SimServer::storeAddress() const { return baseUrl() + "/index.htm"; }

std::string SimServer::itemPageAddress(const std::string& itemId) const {
  return state_->scheme() + itemHost() + "/item.htm?id=" + itemId;
}

std::string SimServer::listAddress(int form, const std::string& categoryId) const {
  switch (form) {
    case 1:
      return baseUrl() + "/search.htm?search=y&scid=" + categoryId + "&viewType=grid";
    case 2:
      return baseUrl() + "/search.htm?search=y&catId=" + categoryId + "&viewType=grid";
    case 3:
      return baseUrl() + "/search.htm?searcy_type=item&cat=" + categoryId + "&pageNum=";
    case 5:
      return baseUrl() + "/category-" + categoryId + ".htm?search=y&categoryp=" + kMarketCategory +
             "&scid=" + categoryId;
    default:
      return baseUrl() + "/category-" + categoryId + ".htm?search=y&orderType=hotsell_desc";
  }
}

}  // namespace shopmover::sim
