#pragma once
// The simulated marketplace: one HTTP server on 127.0.0.1 that plays the
// configuration server (/app3.xml), the open-platform gateway (/router/rest),
// item pages, store search and category listing pages, and picture files.
//
// Thread safety: every const member may be called from any thread while the
// server runs. The catalogue reference lives as long as the server; the other
// results are copies.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sim/Gateway.h"
#include "sim/SimCatalogue.h"
#include "sim/testCertificates.h"

namespace shopmover::sim {

// How the marketplace refuses to serve store listing and item pages.
enum class PageRefusal {
  none,
  login,             // a redirect to the login page on the "login." host
  verification,      // a slider verification page in place of the page
  unreachableLogin,  // a redirect to a login host that does not resolve
};

struct SimOptions {
  uint32_t seed = 1;   // same seed -> same store
  int itemCount = 40;  // items in the store
  // Listing page template 1..4, or 5: store and category pages carry no grid
  // but load it from their grid address (/i/asynSearch.htm), page by page
  // with "pageNo", as JSONP with escaped quotes.
  int pageTemplate = 1;
  int itemsPerPage = 20;  // items on one listing page
  // Template pages link (and are paged by) "pageNo" rather than "pageNum".
  bool pagesWithPageNo = false;
  bool gridShowsPageCount = true;  // template 5: the pager shows "page/last" (ui-page-s-len)
  // Template 5: grid pages from this one on find nothing (item-not-found),
  // whatever the count says; 0: only those past the last page.
  int gridEmptyFromPage = 0;
  // The store does not exist: its pages redirect to the marketplace's
  // no-shop page on the "store." host.
  bool noShop = false;
  int latencyMs = 0;  // added to every request
  // Added to the first answer on each new connection, as a TCP and TLS set-up
  // would cost on a real link.
  int handshakeMs = 0;
  double dropShare = 0;   // share of requests whose connection is dropped without a reply
  double stallShare = 0;  // share of requests stalled for stallMs before answering
  int stallMs = 10000;
  // share of replies cut short (Content-Length larger than the bytes sent)
  double truncateShare = 0;
  double nonXmlShare = 0;   // share of gateway replies that are not XML
  int keyCount = 3;         // application keys in /app3.xml that the gateway accepts
  int refusedKeyCount = 0;  // further keys in /app3.xml the gateway refuses
  KeyRefusal refusedKeyAnswer = KeyRefusal::unknownKey;  // how it refuses them
  // Calls per key before code 7 "App Call Limited" for the rest of the day; -1 unlimited.
  int keyQuota = -1;
  // Item calls per key in one second before code 7 "This ban will last for
  // 1 more seconds"; 0 unlimited.
  int callLimit = 0;
  int gatewaySecondMs = 1000;  // how long one of the gateway's seconds lasts
  double goneShare = 0;        // share of the store's items the gateway answers as gone (code 15)
  double troubleShare = 0;     // share of gateway calls answered as its own trouble (code 520)
  // Share of the store's items, spread evenly, whose every main picture
  // answers the picture host's error page (404).
  double pictureErrorShare = 0;
  // 0: the catalogue's own short descriptions. N: descriptions of about N KB
  // as big stores write them (sim/heavyDescription.h), made per answer.
  int descriptionKb = 0;
  // Every request is kept for receivedRequests(); a long-running server that
  // nobody asks keeps none, so its memory does not grow with its requests.
  bool keepRequests = true;
  PageRefusal pageRefusal = PageRefusal::none;  // listing and item pages refused so
  int pagesBeforeRefusal = 0;  // listing and item page requests answered as usual first
  uint16_t port = 0;
  // Everything served over TLS with a certificate made at start and signed by
  // a test CA made with it (see caPem), or a bad one as `badCertificate` asks.
  bool tls = false;
  BadCertificate badCertificate = BadCertificate::none;
};
// Faults (drop/stall/truncate/nonXml) apply to gateway, item page, listing page and picture
// requests, never to /app3.xml; they are drawn from a generator seeded by `seed`.

struct ReceivedRequest {
  std::string method;
  std::string target;  // as on the request line, still percent-encoded
  // Header lines as received. The HTTP library groups them by name (names
  // compared without case); lines of one name keep their arrival order.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

class SimServer {
 public:
  explicit SimServer(SimOptions options = {});  // listening when the constructor returns
  ~SimServer();                                 // stops and joins; running stalls end at once
  SimServer(const SimServer&) = delete;
  SimServer& operator=(const SimServer&) = delete;

  uint16_t port() const;
  // Addresses start with "https://" instead of "http://" in TLS mode.
  std::string baseUrl() const;         // "http://127.0.0.1:PORT" (also ConfigServerBase)
  std::string storeHost() const;       // "127.0.0.1:PORT": store search and listing pages
  std::string itemHost() const;        // "localhost:PORT": item pages; differs from storeHost
                                       // because adding a store refuses the item host
  std::string mallHost() const;        // "localhost:PORT"
  std::string gatewayHost() const;     // "127.0.0.1:PORT" (path /router/rest)
  const Catalogue& catalogue() const;  // the generated items and the keys
  // The [services] section of options/services.ini pointing at this server (GBK text, CR LF),
  // its hosts with their scheme; a ca_file line may be appended to it.
  std::string servicesIni(int timeLimitSeconds) const;
  // The test CA's certificate (PEM) that clients trust in TLS mode; empty otherwise.
  std::string caPem() const;
  // Every request received so far, in arrival order (method, target, headers, body).
  std::vector<ReceivedRequest> receivedRequests() const;
  // How many connections the server has accepted so far.
  size_t connectionsAccepted() const;
  // Whether the gateway answers this item as gone.
  bool answersGone(const std::string& itemId) const;
  // Gateway requests for this item so far, whatever their answer.
  int gatewayCallsFor(const std::string& itemId) const;
  // Bans the call limit has imposed so far: one per key and second exceeded.
  int callLimitBans() const;
  // Ends the gateway's current second for every key, as time would.
  void endGatewaySecond();
  // While replies are held, every request waits for its reply until they are
  // let go or the server stops: a test holds a reply for as long as it
  // watches a client wait for it.
  void holdReplies();
  void letRepliesGo();

  // Addresses a user would type for this store.
  std::string storeAddress() const;  // "http://127.0.0.1:PORT/index.htm"
  std::string itemPageAddress(const std::string& itemId) const;  // on the item host
  // A category listing address of list kind 1 (scid), 2 (catId), 3 (a whole
  // address ending in "pageNum="), 4 (a "category-N.htm" address, also kind 2)
  // or 5 (as today's stores link a category:
  // "/category-N.htm?search=y&categoryp=CID&scid=N").
  std::string listAddress(int form, const std::string& categoryId) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace shopmover::sim
