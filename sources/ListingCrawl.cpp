/*
 * Crawler threads claim listing pages under lock_, fetch and parse them outside it, and pass them
 * to appendInOrder. appendInOrder buffers them by page number and appends them in page order under
 * appendOrder_. claimPage holds the threads back while page 1 is out. fateOf notes refusals and
 * lowers pageTotal when a returned page ends the listing. Each claimed page carries its crawl's
 * number, which keeps pages of a replaced crawl out of the current one's order and tally.
 */
#include "sources/ListingCrawl.h"

#include <algorithm>

#include "sources/fetchPageText.h"
#include "sources/gridAddress.h"
#include "sources/gridAnswer.h"
#include "sources/listingPageAddress.h"
#include "sources/listingTemplates.h"
#include "sources/refusedPage.h"
#include "text/gbkText.h"

namespace shopmover {

ListingCrawl::ListingCrawl(ListHost& host, ServiceConfig services)
    : host_(host), services_(std::move(services)) {}

ListingCrawl::~ListingCrawl() {
  {
    std::lock_guard guard(lock_);
    // The stop is requested under the lock so that a thread testing the claimPage wait predicate
    // cannot miss it; the token also ends fetches under way.
    stopping_.request_stop();
  }
  firstPageBack_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void ListingCrawl::startListingCrawl(SourceMode mode, CrawlSettings settings, int total) {
  // Holding appendOrder_ keeps any append from running halfway while the tally, the buffered pages
  // and the append cursor are reset.
  std::lock_guard order(appendOrder_);
  std::lock_guard guard(lock_);
  if (stopping_.stop_requested()) return;
  tally_ = {};
  joinFinishedThreads();
  mode_ = mode;
  settings_ = std::move(settings);
  settings_.pageTotal = total;
  settings_.pagesClaimed = 0;
  // Pages claimed from here on carry the new number; pages of the earlier crawl still under way
  // keep the old one.
  ++crawlNumber_;
  // Threads waiting for the first page of the crawl replaced go on with this one.
  firstPageOut_ = false;
  firstPageBack_.notify_all();
  listingRefused_ = false;
  readPages_.clear();
  nextPageToAppend_ = 1;
  secureFailures_.forgetAll();
  // Each call starts five new threads; threads of a replaced crawl that are still running claim
  // pages of this crawl too.
  for (int threadNumber = 1; threadNumber <= kThreadCount; ++threadNumber) {
    threads_.emplace_back(&ListingCrawl::crawlListingPages, this, threadNumber);
    ++runningThreads_;
  }
}

void ListingCrawl::joinFinishedThreads() {
  // Threads of earlier crawls are joined once none is left running; until
  // then they may still be claiming pages of the new crawl.
  if (runningThreads_ != 0) return;
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

void ListingCrawl::waitUntilDone() {
  std::unique_lock guard(lock_);
  allDone_.wait(guard, [this] { return runningThreads_ == 0; });
}

CrawlSettings ListingCrawl::settings() const {
  std::lock_guard guard(lock_);
  return settings_;
}

std::optional<ListingCrawl::ClaimedPage> ListingCrawl::claimPage() {
  std::unique_lock guard(lock_);
  // The first page tells whether the marketplace serves the listing at all:
  // refused, it costs one request and one line rather than five.
  firstPageBack_.wait(guard, [this] { return stopping_.stop_requested() || !firstPageOut_; });
  // A refusal, a stop or reaching the total ends the claiming; the total may have been lowered by
  // a page that ended the listing.
  if (stopping_.stop_requested() || listingRefused_ ||
      settings_.pagesClaimed >= settings_.pageTotal) {
    return std::nullopt;
  }
  ClaimedPage claimed;
  claimed.page = ++settings_.pagesClaimed;
  claimed.crawlNumber = crawlNumber_;
  claimed.address = listingPageAddress(mode_, settings_, claimed.page);
  // With followsNextLinks the total is only an upper bound, so the log shows "?" instead.
  claimed.totalText = settings_.followsNextLinks ? "?" : formatInteger(settings_.pageTotal);
  claimed.fromGrid = !settings_.gridAddress.empty();
  if (claimed.page == 1) firstPageOut_ = true;
  return claimed;
}

ListingCrawl::PageFate ListingCrawl::fateOf(const ClaimedPage& claimed,
                                            const PageOutcome& outcome) {
  // A page of a crawl that another one replaced is taken as it comes.
  if (claimed.crawlNumber != crawlNumber_) return PageFate::taken;
  if (claimed.page == 1 && firstPageOut_) {
    firstPageOut_ = false;
    firstPageBack_.notify_all();
  }
  // Example: with pageTotal 1000 and pages 1 to 6 out, a page 4 that links no next page sets the
  // total and the claim counter to 4. Pages 5 and 6 are then dropped when they come back.
  if (claimed.page > settings_.pageTotal) return PageFate::dropped;
  if (outcome.refused) {
    // Only the first refused page is taken, so its lines are logged once; later refused pages are
    // passed over. Both kinds still fill their place in the page order as silent pages.
    if (listingRefused_) return PageFate::passedOver;
    listingRefused_ = true;
  }
  // Pages come back in any order: the first page that ends the listing wins.
  if (outcome.foundNothing || (settings_.followsNextLinks && outcome.linksNoNextPage)) {
    settings_.pageTotal = claimed.page;
    settings_.pagesClaimed = std::min(settings_.pagesClaimed, claimed.page);
  }
  return PageFate::taken;
}

void ListingCrawl::crawlListingPages(int threadNumber) {
  const std::string threadText = gbk("  线程：") + formatInteger(threadNumber);
  while (const std::optional<ClaimedPage> claimed = claimPage()) {
    const std::string& address = claimed->address;
    PageText pageText;
    // An empty address is not fetched; its empty page is not counted as unread.
    if (!address.empty()) {
      pageText = claimed->fromGrid ? fetchGridPage(address, services_, stopping_.get_token())
                                   : fetchPageText(address, services_, stopping_.get_token());
    }
    if (stopping_.stop_requested()) break;

    const PageRefusal refusal = pageRefusalOf(pageText);
    PageOutcome outcome{.refused = refusal != PageRefusal::none};
    ReadPage read{.page = claimed->page,
                  .threadText = threadText,
                  .pageLine = threadText + gbk("  正在读取宝贝列表 第：  ") +
                              formatInteger(claimed->page) + " /" + claimed->totalText +
                              gbk(" 页\r\n"),
                  .address = address,
                  .unread = !address.empty() && pageText.text.empty(),
                  .silent = outcome.refused};
    if (!outcome.refused && claimed->fromGrid) {
      GridPage grid = readGridPage(gridMarkupOf(pageText.text), services_.itemHost);
      outcome.foundNothing = grid.itemNotFound;
      // An empty answer does not end the listing; otherwise, a page whose next link is not past
      // its own number is the last.
      outcome.linksNoNextPage = !pageText.text.empty() && grid.nextPage <= claimed->page;
      read.rows = std::move(grid.rows);
    } else if (!outcome.refused) {
      read.rows = listingPageRows(pageText.text, services_.itemHost);
    }
    PageFate fate = PageFate::taken;
    {
      std::lock_guard guard(lock_);
      fate = fateOf(*claimed, outcome);
    }
    if (fate == PageFate::dropped) continue;

    if (fate == PageFate::taken) {
      if (!pageText.secureFailure.empty()) {
        const std::string line = secureFailures_.lineFor(address, pageText.secureFailure);
        if (!line.empty()) host_.log(logLine(line));
      }
      if (outcome.refused) {
        // The marketplace answers the listing's other pages alike: none is read.
        host_.log(logLine(read.pageLine));
        host_.log(logLine(refusedPageMessage(refusal, address)));
      }
    }
    appendInOrder(*claimed, std::move(read));
  }
  {
    std::lock_guard guard(lock_);
    --runningThreads_;
  }
  allDone_.notify_all();
}

void ListingCrawl::appendInOrder(const ClaimedPage& claimed, ReadPage read) {
  std::lock_guard order(appendOrder_);
  std::vector<ReadPage> due;
  bool listingDone = false;
  bool ofCurrentCrawl = false;
  {
    std::lock_guard guard(lock_);
    ofCurrentCrawl = claimed.crawlNumber == crawlNumber_;
    // A page of a replaced crawl goes straight into the list, with no buffering and no tally.
    if (!ofCurrentCrawl) {
      due.push_back(std::move(read));
    } else {
      readPages_.emplace(claimed.page, std::move(read));
      // Pages are drained as a run from the page due, up to the total. Example: with pages 2 and 3
      // buffered, page 1 arriving appends 1, 2 and 3 and makes page 4 due.
      for (auto next = readPages_.find(nextPageToAppend_);
           next != readPages_.end() && nextPageToAppend_ <= settings_.pageTotal;
           next = readPages_.find(nextPageToAppend_)) {
        due.push_back(std::move(next->second));
        readPages_.erase(next);
        ++nextPageToAppend_;
      }
      // Only the call that drains past the total has pages due, so the end is logged once; a
      // refused listing logs no end.
      listingDone = !due.empty() && nextPageToAppend_ > settings_.pageTotal && !listingRefused_;
    }
  }
  // The host calls run outside lock_, so other threads keep claiming pages, while appendOrder_
  // keeps the appends in order.
  size_t rowCount = 0;
  for (ReadPage& page : due) {
    if (page.silent) continue;
    const size_t rowsRead = page.rows.size();
    const bool unread = page.unread;
    const int pageNumber = page.page;
    const RowsAdded added = appendReadPage(page);
    rowCount = added.rowCount;
    // Pages of a crawl that another one replaced count for neither.
    if (!ofCurrentCrawl) continue;
    tally_.added += rowsRead - added.duplicatesSkipped;
    tally_.skipped += added.duplicatesSkipped;
    if (unread) tally_.unreadPages.push_back(pageNumber);
  }
  if (listingDone) logListingEnd(rowCount);
}

void ListingCrawl::logListingEnd(size_t rowCount) {
  const auto count = [](size_t value) { return formatInteger(static_cast<long long>(value)); };
  host_.log(logLine(rowsAddedMessage(tally_.added, tally_.skipped, rowCount)));
  host_.log(
      logLine(gbk("  宝贝下载完成 【共提取了：  ") + count(rowCount) + gbk("  个宝贝】\r\n")));
  if (tally_.unreadPages.empty()) return;
  std::string pages;
  for (const int page : tally_.unreadPages) {
    if (!pages.empty()) pages += gbk("、");
    pages += formatInteger(page);
  }
  host_.log(logLine(gbk("  有 ") + count(tally_.unreadPages.size()) +
                    gbk(" 页没有读到，列表可能不完整：第 ") + pages + gbk(" 页\r\n")));
}

RowsAdded ListingCrawl::appendReadPage(ReadPage& read) {
  host_.log(logLine(read.pageLine));
  const RowsAdded added = host_.appendRows(std::move(read.rows));
  if (read.unread) {
    host_.log(logLine(unreadPageMessage(read.address)));
  } else {
    host_.log(logLine(read.threadText + gbk("  读取成功，成功提取了：  ") +
                      formatInteger(static_cast<long long>(added.rowCount)) + gbk("  个宝贝\r\n")));
  }
  if (added.duplicatesSkipped > 0) {
    host_.log(logLine(duplicatesSkippedMessage(added.duplicatesSkipped)));
  }
  host_.showRowCount(added.rowCount);
  return added;
}

}  // namespace shopmover
