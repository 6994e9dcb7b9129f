#pragma once
// The listing crawl: crawler threads that read the pages of a store or a
// category listing and append their items to the list through a ListHost.
//
// When the marketplace answers a page with its login page or a slider
// verification, the crawl says so and hands out no further pages.
//
// A crawl keeps the source mode and settings it was started with. Starting
// another crawl while one runs replaces them and restarts the page count,
// and the running threads go on with the new ones. Settings, mode and the
// page counter are read and written under the crawl lock only.
//
// Threads: all members may be called from any thread. The destructor
// abandons the pages being fetched and joins every crawler thread, so the
// host must outlive this object and its calls must not wait for the thread
// that destroys it.

#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "net/SecureFailureLog.h"
#include "net/ServiceConfig.h"
#include "sources/CrawlSettings.h"
#include "sources/ListHost.h"
#include "sources/SourceMode.h"

namespace shopmover {

class ListingCrawl {
 public:
  // `services` give the marketplace item host the item links are built on,
  // and the time limit and ca_file of every page request.
  ListingCrawl(ListHost& host, ServiceConfig services);
  ~ListingCrawl();
  ListingCrawl(const ListingCrawl&) = delete;
  ListingCrawl& operator=(const ListingCrawl&) = delete;

  // Takes `mode` and `settings` with `pageTotal` set to `total` and no page
  // claimed, and starts five crawler threads numbered 1 to 5.
  void startListingCrawl(SourceMode mode, CrawlSettings settings, int total);
  // Blocks until every crawler thread has found no page left to claim.
  void waitUntilDone();
  // A copy of the current settings.
  CrawlSettings settings() const;

 private:
  static constexpr int kThreadCount = 5;

  void crawlListingPages(int threadNumber);
  void joinFinishedThreads();

  ListHost& host_;
  const ServiceConfig services_;

  mutable std::mutex lock_;
  std::condition_variable allDone_;
  SourceMode mode_ = SourceMode::none;
  CrawlSettings settings_;
  // A page came back as a login or verification page: no more pages are
  // handed out and no finish line is logged.
  bool listingRefused_ = false;
  int runningThreads_ = 0;
  // Hosts this crawl could not reach securely, each logged once.
  SecureFailureLog secureFailures_;
  // Set once, by the destructor; also ends the fetches under way.
  std::stop_source stopping_;
  std::vector<std::thread> threads_;
};

}  // namespace shopmover
