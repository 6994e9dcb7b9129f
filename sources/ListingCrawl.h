#pragma once
// The listing crawl: crawler threads that read the pages of a store or a
// category listing and append their items to the list through a ListHost.
//
// The listing's first page goes out alone; the others follow once it came
// back, five at a time. Pages come back in any order, but their rows go into
// the list in page order, with their log lines, so the list shows the items
// as the store lists them.
//
// When the marketplace answers a page with its login page or a slider
// verification, the crawl says so once and hands out no further pages; pages
// still under way that come back refused too are passed over without a word.
//
// A listing that loads its item grid by itself is read from its grid pages.
// It ends early at the first page that says it found nothing, or, when its
// pager shows no count, that links no next page; pages after that one are
// not handed out, and those read already or under way are dropped.
//
// A listing read to its end says so once: how many items this crawl added and
// skipped as listed already, and how long the list is now; a listing with
// pages that could not be read then names them, as the list may lack their
// items.
//
// A crawl keeps the source mode and settings it was started with. Starting
// another crawl while one runs replaces them and restarts the page count,
// and the running threads go on with the new ones; pages of the crawl
// replaced still under way go into the list as they come. Settings, mode and
// the page counter are read and written under the crawl lock only.
//
// Threads: all members may be called from any thread. The destructor
// abandons the pages being fetched and joins every crawler thread, so the
// host must outlive this object and its calls must not wait for the thread
// that destroys it.

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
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

  // One page handed out to a crawler thread.
  struct ClaimedPage {
    int page = 0;
    int crawlNumber = 0;  // of the crawl that handed it out
    std::string address;
    std::string totalText;  // the page total for the log; "?" while not known
    bool fromGrid = false;
  };
  // What a page that came back tells about its listing.
  struct PageOutcome {
    bool refused = false;          // a login or verification page
    bool foundNothing = false;     // a grid page that says it found nothing
    bool linksNoNextPage = false;  // a grid page that came and links no later page
  };
  // What becomes of a page that came back.
  enum class PageFate {
    taken,       // logged and, in its turn, appended
    passedOver,  // refused after its listing was refused: counts in the order, says nothing
    dropped,     // after the listing's end: not part of the listing
  };
  // A page read, waiting for the pages before it to go into the list.
  struct ReadPage {
    int page = 0;
    std::string threadText;  // "  线程：N" of the thread that read it
    std::string pageLine;    // the message that it was read
    std::string address;
    bool unread = false;  // nothing came: named unread rather than counted
    bool silent = false;  // refused or passed over: appends nothing and logs nothing
    std::vector<ItemListRow> rows;
  };

  void crawlListingPages(int threadNumber);
  // Waits while the crawl's first page is under way, then hands out the next
  // page; nothing when no page is left or the crawl is stopping.
  std::optional<ClaimedPage> claimPage();
  // Under the lock, once `claimed` came back: what becomes of it, noting
  // what it tells about its listing.
  PageFate fateOf(const ClaimedPage& claimed, const PageOutcome& outcome);
  // Hands `read` over to go into the list in page order and appends every
  // page whose turn has come, logging its lines.
  void appendInOrder(const ClaimedPage& claimed, ReadPage read);
  // What the current crawl's pages did to the list so far.
  struct CrawlTally {
    size_t added = 0;
    size_t skipped = 0;            // listed already
    std::vector<int> unreadPages;  // in page order
  };

  // Appends one page's rows and logs its lines; what the append did.
  RowsAdded appendReadPage(ReadPage& read);
  // The closing lines of a listing read to its end with `rowCount` rows in
  // the list.
  void logListingEnd(size_t rowCount);
  void joinFinishedThreads();

  ListHost& host_;
  const ServiceConfig services_;

  mutable std::mutex lock_;
  std::condition_variable allDone_;
  std::condition_variable firstPageBack_;
  SourceMode mode_ = SourceMode::none;
  CrawlSettings settings_;
  int crawlNumber_ = 0;        // counts the crawls started
  bool firstPageOut_ = false;  // the current crawl's first page is under way
  // A page came back as a login or verification page: no more pages are
  // handed out and no finish line is logged.
  bool listingRefused_ = false;
  // Pages of the current crawl read but not yet appended, by page number,
  // and the page whose turn it is.
  std::map<int, ReadPage> readPages_;
  int nextPageToAppend_ = 1;
  int runningThreads_ = 0;
  // Held while pages go into the list, so that they go in page order; taken
  // before the crawl lock, never while holding it.
  std::mutex appendOrder_;
  CrawlTally tally_;  // under appendOrder_
  // Hosts this crawl could not reach securely, each logged once.
  SecureFailureLog secureFailures_;
  // Set once, by the destructor; also ends the fetches under way.
  std::stop_source stopping_;
  std::vector<std::thread> threads_;
};

}  // namespace shopmover
