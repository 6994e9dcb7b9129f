#include "sources/ListingCrawl.h"

#include "sources/fetchPageText.h"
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
    stopping_.request_stop();
  }
  for (std::thread& thread : threads_) thread.join();
}

void ListingCrawl::startListingCrawl(SourceMode mode, CrawlSettings settings, int total) {
  std::lock_guard guard(lock_);
  if (stopping_.stop_requested()) return;
  joinFinishedThreads();
  mode_ = mode;
  settings_ = std::move(settings);
  settings_.pageTotal = total;
  settings_.pagesClaimed = 0;
  listingRefused_ = false;
  secureFailures_.forgetAll();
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

void ListingCrawl::crawlListingPages(int threadNumber) {
  const std::string threadText = gbk("  线程：") + formatInteger(threadNumber);
  for (;;) {
    int page = 0;
    int pageTotal = 0;
    std::string address;
    {
      std::lock_guard guard(lock_);
      if (stopping_.stop_requested() || listingRefused_ ||
          settings_.pagesClaimed >= settings_.pageTotal) {
        break;
      }
      page = ++settings_.pagesClaimed;
      pageTotal = settings_.pageTotal;
      address = listingPageAddress(mode_, settings_, page);
    }
    const PageText pageText =
        address.empty() ? PageText() : fetchPageText(address, services_, stopping_.get_token());
    if (stopping_.stop_requested()) break;
    host_.log(logLine(threadText + gbk("  正在读取宝贝列表 第：  ") + formatInteger(page) + " /" +
                      formatInteger(pageTotal) + gbk(" 页\r\n")));
    if (!pageText.secureFailure.empty()) {
      const std::string line = secureFailures_.lineFor(address, pageText.secureFailure);
      if (!line.empty()) host_.log(logLine(line));
    }
    if (const PageRefusal refusal = pageRefusalOf(pageText); refusal != PageRefusal::none) {
      host_.log(logLine(refusedPageMessage(refusal, address)));
      // The marketplace answers the listing's other pages alike: read none.
      std::lock_guard guard(lock_);
      listingRefused_ = true;
      continue;
    }

    const RowsAdded added = host_.appendRows(listingPageRows(pageText.text, services_.itemHost));
    const std::string rowCountText = formatInteger(static_cast<long long>(added.rowCount));
    if (!address.empty() && pageText.text.empty()) {
      host_.log(logLine(unreadPageMessage(address)));
    } else {
      host_.log(logLine(threadText + gbk("  读取成功，成功提取了：  ") + rowCountText +
                        gbk("  个宝贝\r\n")));
    }
    if (added.duplicatesSkipped > 0) {
      host_.log(logLine(duplicatesSkippedMessage(added.duplicatesSkipped)));
    }
    host_.showRowCount(added.rowCount);

    bool lastPageHandedOut = false;
    {
      std::lock_guard guard(lock_);
      lastPageHandedOut = settings_.pagesClaimed == settings_.pageTotal && !listingRefused_;
    }
    if (lastPageHandedOut) {
      host_.log(
          logLine(gbk("  宝贝下载完成 【共提取了：  ") + rowCountText + gbk("  个宝贝】\r\n")));
    }
  }
  {
    std::lock_guard guard(lock_);
    --runningThreads_;
  }
  allDone_.notify_all();
}

}  // namespace shopmover
