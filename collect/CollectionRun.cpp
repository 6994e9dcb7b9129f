#include "collect/CollectionRun.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

#include "collect/journal/JournalWriter.h"
#include "collect/journal/RunJournal.h"
#include "collect/package/failedItems.h"
#include "collect/item/itemReader.h"
#include "collect/item/itemRequest.h"
#include "collect/package/packagePath.h"
#include "collect/package/packageTarget.h"
#include "collect/package/packageWriter.h"
#include "collect/pictures/pictureFetch.h"
#include "collect/pictures/pictureNames.h"
#include "collect/pictures/pictures.h"
#include "net/SecureFailureLog.h"
#include "net/requestWithTimeLimit.h"
#include "platform/codePage.h"
#include "platform/runDirectory.h"
#include "text/RegexMatcher.h"
#include "text/XmlDocument.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

// Thrown inside a worker of a stopped run at its next step; the worker ends
// where it stands.
struct RunStopped {};

}  // namespace

// The state of one run, shared by its five workers and the front end.
struct CollectionRunState {
  CollectionRunState(RunHost& host, const AppKeyList& keys, const ServiceConfig& services)
      : host(host), keys(keys), services(services) {}

  // Waits while the run is paused; ends the calling worker once it is stopped.
  void checkpoint() {
    std::unique_lock lock(stateLock);
    resume.wait(lock, [this] { return !pauseRequested || stop.stop_requested(); });
    if (stop.stop_requested()) throw RunStopped{};
  }

  // One log line, unless the run was stopped: after stopRun returns no worker
  // of this run reaches the host again.
  void log(std::string_view message) {
    checkpoint();
    std::lock_guard lock(stateLock);
    if (stop.stop_requested()) throw RunStopped{};
    host.log(logLine(message));
  }

  // Names the host of `address` in the log the first time a secure connection
  // to it fails.
  void logSecureFailure(std::string_view address, std::string_view reason) {
    if (reason.empty()) return;
    if (const std::string line = secureFailures.lineFor(address, reason); !line.empty()) log(line);
  }

  RunHost& host;
  const AppKeyList keys;
  const ServiceConfig services;

  // Makes an item done once its record is on the disk: its row or its
  // failure, its counts and its line. Runs on the journal writer's thread.
  void completeItem(const ItemOutcome& outcome, int worker,
                    const std::optional<FailedItem>& failed) {
    try {
      picturesFailed += outcome.picturesFailed;
      if (failed) {
        {
          std::lock_guard lock(packageLock);
          failedItems.push_back(*failed);
        }
        log(failedItemMessage(*failed, worker, itemTotal));
      } else {
        {
          std::lock_guard lock(packageLock);
          packageRows += outcome.row;
          ++succeeded;
        }
        log(gbk(" 线程：" + formatInteger(worker) + " 第：" + formatInteger(outcome.position) +
                "/" + formatInteger(itemTotal) + " 个宝贝 下载完成！\r\n"));
      }
      ++itemsDone;
    } catch (const RunStopped&) {
      // A stopped run counts nothing more; the record stays for a later run.
    }
  }

  // The first records that cannot be written (a full disk) wind the run
  // down: no further item is claimed and no package is written.
  void journalWriteFailed(const std::string& reason) {
    journalFailed = true;
    try {
      log(gbk(" 采集记录写入失败，采集停止，不写数据包：") + packagePath + gbk(".journal：") +
          utf8ToGbk(reason) + "\r\n");
    } catch (const RunStopped&) {
      // A stopped run says nothing more.
    }
  }

  // Lets go of the journal: deleted once the package is whole, kept otherwise
  // for a later run to take up. The records handed in are written first.
  // Only the first call acts.
  void endJournal(bool packageWritten) {
    std::lock_guard lock(journalEndLock);
    if (journalEnded) return;
    journalEnded = true;
    if (journalWriter) journalWriter->close();
    journal.close();
    std::error_code ignored;
    if (packageWritten) std::filesystem::remove(journalPath(packagePath), ignored);
    journalLock.release();
  }

  // Taken once when the run starts.
  int itemTotal = 0;
  std::vector<ListedItem> items;
  Settings settings;
  PackageFormat format = PackageFormat::assistant5;
  std::string packagePath;
  std::string pictureFolder;
  std::vector<int> pendingRows;  // the rows to collect; the journal gave the others

  FileLock journalLock;
  RunJournal journal;
  std::mutex journalEndLock;
  bool journalEnded = false;
  std::atomic<bool> journalFailed{false};  // a record could not be written: the run winds down

  std::atomic<int> rowsClaimed{0};
  std::atomic<int> workersFinished{0};
  std::atomic<int> workersExited{0};
  std::atomic<int> itemsDone{0};
  std::atomic<int> picturesFailed{0};  // main and property pictures left out
  PictureNamer namer;
  SecureFailureLog secureFailures;

  std::mutex packageLock;
  std::string packageRows;  // the rows in the order the items finished
  int succeeded = 0;
  std::vector<FailedItem> failedItems;  // in the order the items finished

  // The row each worker has in hand (by worker number - 1), 0 when none.
  std::array<std::atomic<int>, CollectionRun::kWorkers> rowsInHand{};

  // Set by the flags' owner under stateLock; a stop also ends the fetches in
  // flight at once.
  std::mutex stateLock;
  std::condition_variable resume;
  std::stop_source stop;
  bool pauseRequested = false;
  bool ended = false;
  RunCompletion completion;

  std::vector<std::thread> workers;

  // Set once the journal is open. Its completions reach the members above,
  // so it is the last member: it ends its thread before any of them goes.
  std::optional<JournalWriter> journalWriter;
};

namespace {

class Worker final : public PictureWorker {
 public:
  Worker(CollectionRunState& run, int number) : run_(run), number_(number) {}

  void work() {
    try {
      collectRows();
      if (++run_.workersFinished == CollectionRun::kWorkers) finishRun();
    } catch (const RunStopped&) {
      // A stopped worker leaves without a trace: no row, no line, no count.
    }
    ++run_.workersExited;
  }

  void log(std::string_view message) override { run_.log(message); }

  std::string fetchPicture(std::string_view address) override {
    run_.checkpoint();
    std::string secureFailure;
    std::string bytes = shopmover::fetchPicture(address, itemPage_, run_.services,
                                                run_.stop.get_token(), &secureFailure);
    run_.checkpoint();
    run_.logSecureFailure(address, secureFailure);
    return bytes;
  }

 private:
  void collectRows() {
    const int total = static_cast<int>(run_.pendingRows.size());
    const int keyCount = static_cast<int>(run_.keys.size());
    while (run_.rowsClaimed.load() < total && !run_.journalFailed) {
      if (keyIndex_ == keyCount) keyIndex_ = 0;
      ++keyIndex_;
      run_.checkpoint();
      const int claim = ++run_.rowsClaimed;
      if (claim > total) break;
      currentRow_ = run_.pendingRows[static_cast<size_t>(claim - 1)];
      run_.rowsInHand[number_ - 1] = currentRow_;
      collectItem(currentRow_);
      run_.rowsInHand[number_ - 1] = 0;
    }
  }

  void collectItem(int row) {
    const ListedItem& listed = run_.items[row - 1];
    const std::string progress = formatInteger(row) + "/" + formatInteger(run_.itemTotal);
    const std::string thread = "线程：" + formatInteger(number_);
    keyTries_ = 0;
    log(gbk(thread + "  开始下载 第：" + progress + " 个宝贝:") + listed.title + "\r\n");
    fetchReplyRotatingKeys(listed.itemId);
    log(gbk(thread + "  开始获取 第：" + progress + " 个宝贝   基本信息！\r\n"));

    const Settings& settings = run_.settings;
    ItemRecord item = readItemBasics(reply_, settings);
    item.num_iid = listed.itemId;
    log(gbk(thread + "  获取成功 第：" + progress + " 个宝贝   基本信息！\r\n"));
    log(gbk(thread + "  开始获取 第：" + progress + "  个宝贝   描述信息！\r\n"));
    item.desc = readItemDescription(reply_, settings);
    log(gbk(thread + "  成功获取 第：" + progress + "  个宝贝   描述信息！\r\n"));

    itemPage_ = serviceAddress(run_.services.itemHost, "/item.htm?id=" + listed.itemId);
    const PictureJob pictures{*this,      imageMatcher_, backgroundMatcher_, characterMatcher_,
                              run_.namer, settings,      run_.format,        run_.pictureFolder,
                              number_,    row,           run_.itemTotal};
    if (settings.downloadDescPictures) describePictures(item, pictures);
    const int picturesFailed =
        mainPictures(item, reply_, pictures) + propertyPictures(item, reply_, pictures);

    ItemOutcome outcome{row, listed.itemId, !item.title.empty(), {}, {}, 0};
    std::optional<FailedItem> failed;
    if (outcome.succeeded) {
      outcome.row = packageRow(item, run_.format, run_.services.mallHost);
      outcome.pictureFiles = std::move(item.pictureFiles);
      outcome.picturesFailed = picturesFailed;
    } else {
      failed = failureOf(row, listed);
    }
    // The item counts as done once its record is on the disk; meanwhile this
    // worker goes on to its next item.
    run_.journalWriter->write(std::move(outcome),
                              [&run = run_, worker = number_, failed](const ItemOutcome& written) {
                                run.completeItem(written, worker, failed);
                              });
  }

  // Why the item in hand, whose reply gave no title, failed.
  FailedItem failureOf(int row, const ListedItem& listed) const {
    FailedItem failed{row, listed, ItemFailure::noTitle, {}};
    if (lastReply_ == ReplyOutcome::refused) {
      failed.failure = ItemFailure::refusedByEveryKey;
      failed.gatewayMessage = reply_.valueAt("@1/msg");
    } else if (lastReply_ == ReplyOutcome::unreadable) {
      failed.failure = ItemFailure::gatewayError;
    }
    return failed;
  }

  // The reply for the item with the key in use; on an error reply the next
  // keys are tried, at most one round, and the last reply is used as it is.
  void fetchReplyRotatingKeys(const std::string& itemId) {
    const int keyCount = static_cast<int>(run_.keys.size());
    bool accepted = fetchReply(itemId);
    while (!accepted) {
      if (keyIndex_ == keyCount) keyIndex_ = 0;
      ++keyIndex_;
      ++keyTries_;
      accepted = fetchReply(itemId);
      log(gbk("线程：" + formatInteger(number_) +
              "  通过当前App参数调用'淘宝官方接口'失败！正在尝试下一组App\r\n"));
      if (keyTries_ == keyCount) {
        keyIndex_ = 0;
        log(gbk(
            "线程：" + formatInteger(number_) +
            " ####################淘宝接口忙,请点'暂停'按钮，停五分钟后点'继续'按钮接着处理\r\n"));
        return;
      }
    }
  }

  // Loads the reply for the key in use; false for an error reply (a "msg"
  // under the root). A key or secret left empty signs nothing: it counts as
  // an error reply without a request. An empty or unreadable body is no
  // error reply: the item goes on with empty fields.
  bool fetchReply(const std::string& itemId) {
    const AppKeyPair& key = run_.keys[keyIndex_ - 1];
    const std::string address =
        itemRequestUrl(run_.services.gatewayHost, itemId, key.appKey, key.appSecret,
                       std::chrono::system_clock::now(), itemFieldsFor(run_.format));
    if (address.empty()) {
      reply_.load({});
      lastReply_ = ReplyOutcome::refused;
      return false;
    }
    run_.checkpoint();
    std::string secureFailure;
    RequestOptions options;
    options.stop = run_.stop.get_token();
    options.secureFailureOut = &secureFailure;
    options.services = &run_.services;
    const std::string body = requestWithTimeLimit(address, options);
    run_.checkpoint();
    run_.logSecureFailure(address, secureFailure);
    const std::string_view text = std::string_view(body).substr(0, body.find('\0'));
    if (!reply_.load(text) || text.empty()) {
      lastReply_ = ReplyOutcome::unreadable;
      return true;
    }
    const bool accepted = reply_.valueAt("@1/msg").empty();
    lastReply_ = accepted ? ReplyOutcome::accepted : ReplyOutcome::refused;
    return accepted;
  }

  void finishRun() {
    run_.journalWriter->waitUntilWritten();
    int succeeded;
    std::string rows;
    std::vector<FailedItem> failedItems;
    {
      std::lock_guard lock(run_.packageLock);
      succeeded = run_.succeeded;
      rows = std::move(run_.packageRows);
      failedItems = std::move(run_.failedItems);
    }
    const int failed = run_.itemTotal - succeeded;
    std::string error = gbk("采集记录无法写入");
    bool written = false;
    std::string keptAt;
    if (!run_.journalFailed) {
      log(gbk(" 线程：" + formatInteger(number_) + " 第：" + formatInteger(currentRow_) + "/" +
              formatInteger(run_.itemTotal) + " 个宝贝 下载完成！成功： " +
              formatInteger(succeeded) + " 失败：" + formatInteger(failed) + " 图片失败：" +
              formatInteger(run_.picturesFailed.load()) + " 正在写文件...\r\n"));
      error.clear();
      written = writePackageFile(pathFromGbk(run_.packagePath), run_.format, rows, &error);
      if (written) {
        log(gbk(" 文件写成功！\r\n"));
      } else {
        // The folder may have gone since the start; the check names the reason
        // in the seller's words, the write's own text stands for anything else.
        const std::optional<PackageTargetFailure> failure = preparePackageTarget(run_.packagePath);
        error = failure ? failure->reason : utf8ToGbk(error);
        // The journal keeps every row for the next start to write again.
        keptAt = run_.packagePath + ".journal";
        log(gbk(" 文件写入失败！") + run_.packagePath + gbk("：") + error +
            gbk(" 已采集的宝贝保存在：") + keptAt + "\r\n");
      }
    }
    run_.endJournal(written);
    const FailedList failedList = keepFailedItems(run_.packagePath, std::move(failedItems));
    if (!failedList.message.empty()) log(failedList.message);
    std::lock_guard lock(run_.stateLock);
    if (run_.stop.stop_requested()) return;
    run_.ended = true;
    run_.completion.succeeded = succeeded;
    run_.completion.failed = failed;
    run_.completion.picturesFailed = run_.picturesFailed.load();
    run_.completion.packageWritten = written;
    run_.completion.writeError = error;
    run_.completion.rowsKeptAt = keptAt;
    run_.completion.failedListPath = failedList.path;
    run_.host.runFinished(run_.completion);
  }

  CollectionRunState& run_;
  const int number_;
  int keyIndex_ = 0;  // 1-based position of the key in use; 0 before the first item
  int keyTries_ = 0;
  int currentRow_ = 0;
  // What the last gateway request of the item in hand came to.
  enum class ReplyOutcome { accepted, refused, unreadable };
  ReplyOutcome lastReply_ = ReplyOutcome::accepted;
  std::string itemPage_;  // the Referer of the item's pictures
  XmlDocument reply_;
  RegexMatcher imageMatcher_;
  RegexMatcher backgroundMatcher_;
  RegexMatcher characterMatcher_;
};

// The rows the journal gave go into the package as they are; the other rows
// of the list are left to the workers.
void takeOverRecords(CollectionRunState& run, const JournalOpening& opening) {
  const std::vector<ItemOutcome>& taken = opening.taken;
  std::vector<bool> done(static_cast<size_t>(run.itemTotal), false);
  for (const ItemOutcome& outcome : taken) {
    run.packageRows += outcome.row;
    run.picturesFailed += outcome.picturesFailed;
    done[static_cast<size_t>(outcome.position - 1)] = true;
  }
  run.succeeded = static_cast<int>(taken.size());
  run.itemsDone = run.succeeded;
  for (int row = 1; row <= run.itemTotal; ++row) {
    if (!done[static_cast<size_t>(row - 1)]) run.pendingRows.push_back(row);
  }
  if (opening.resumed) {
    run.host.log(
        logLine(gbk(" 接着上次的采集：从采集记录取回 " + formatInteger(run.succeeded) +
                    " 个宝贝，还剩 " + formatInteger(run.pendingRows.size()) + " 个待采集\r\n")));
  }
}

}  // namespace

CollectionRun::CollectionRun(RunHost& host, const AppKeyList& keys, ServiceConfig services)
    : host_(host), keys_(keys), services_(std::move(services)) {}

CollectionRun::~CollectionRun() {
  stopRun();
  if (current_) retired_.push_back(std::move(current_));
  for (const std::shared_ptr<CollectionRunState>& run : retired_) {
    for (std::thread& worker : run->workers) worker.join();
  }
}

JournalCheck CollectionRun::checkJournal(const std::string& chosenPath) {
  const std::string packagePath = safePackagePath(chosenPath);
  std::vector<ListedItem> items;
  const int itemTotal = host_.listedItemCount();
  for (int row = 1; row <= itemTotal; ++row) items.push_back(host_.listedItem(row));
  return shopmover::checkJournal(packagePath,
                                 runIdentity(items, host_.settings(), services_.mallHost));
}

RunStart CollectionRun::startRun(const std::string& chosenPath, JournalChoice choice) {
  const std::string packagePath = safePackagePath(chosenPath);
  if (running()) return {};
  const int itemTotal = host_.listedItemCount();
  if (itemTotal <= 0) return {};
  if (packagePath.empty()) return {false, gbk("请检查保存的文件名是否正确！")};
  const PackagePath split = splitPackagePath(packagePath);
  if (split.baseName.empty()) return {false, gbk("请检查文件名是否正确！")};
  if (keys_.empty()) return {false, gbk("预定信息 加载失败，请重新启动--")};
  const Settings settings = host_.settings();
  if (std::string problem = settingsProblemForRun(settings); !problem.empty()) {
    return {false, problem};
  }
  // Nothing is fetched for a package that has nowhere to go.
  if (const std::optional<PackageTargetFailure> failure = preparePackageTarget(packagePath)) {
    return {false, packageTargetRefusal(*failure)};
  }

  auto run = std::make_shared<CollectionRunState>(host_, keys_, services_);
  run->itemTotal = itemTotal;
  run->items.reserve(static_cast<size_t>(itemTotal));
  for (int row = 1; row <= itemTotal; ++row) run->items.push_back(host_.listedItem(row));
  run->settings = settings;
  run->format = settings.packageFormat;
  run->packagePath = packagePath;
  const JournalOpening opening =
      openJournal(packagePath, runIdentity(run->items, settings, services_.mallHost), choice,
                  run->journalLock, run->journal);
  if (!opening.refusal.empty()) return {false, opening.refusal};
  takeOverRecords(*run, opening);
  run->journalWriter.emplace(run->journal, [state = run.get()](const std::string& reason) {
    state->journalWriteFailed(reason);
  });
  joinEndedRuns();
  if (current_) retired_.push_back(std::move(current_));
  run->pictureFolder = split.dir + split.baseName;
  run->completion.total = itemTotal;
  run->completion.packagePath = packagePath;

  for (int number = 1; number <= kWorkers; ++number) {
    run->workers.emplace_back([run, number] { Worker(*run, number).work(); });
  }
  current_ = std::move(run);
  return {true, {}};
}

bool CollectionRun::togglePause() {
  if (!current_) return false;
  std::lock_guard lock(current_->stateLock);
  current_->pauseRequested = !current_->pauseRequested;
  current_->resume.notify_all();
  if (!current_->ended && !current_->stop.stop_requested()) {
    host_.log(logLine(current_->pauseRequested
                          ? gbk("  已暂停：各线程做完手头这一步后停下，点“继续”接着采集\r\n")
                          : gbk("  继续采集\r\n")));
  }
  return current_->pauseRequested;
}

void CollectionRun::stopRun() {
  if (!current_) return;
  {
    // Under the state lock no worker line can slip in between these lines.
    std::lock_guard lock(current_->stateLock);
    if (!current_->ended && !current_->stop.stop_requested()) logStop(*current_);
    current_->stop.request_stop();
  }
  current_->resume.notify_all();
  current_->endJournal(false);
}

void CollectionRun::logStop(CollectionRunState& run) {
  for (int number = 1; number <= kWorkers; ++number) {
    const int row = run.rowsInHand[number - 1];
    if (row == 0) continue;
    const FailedItem failed{row, run.items[row - 1], ItemFailure::stopped, {}};
    host_.log(logLine(failedItemMessage(failed, number, run.itemTotal)));
  }
  host_.log(logLine(gbk("  采集已停止：完成了 " + formatInteger(run.itemsDone.load()) + "/" +
                        formatInteger(run.itemTotal) + " 个宝贝，数据包没有写入\r\n")));
}

bool CollectionRun::running() const {
  if (!current_) return false;
  std::lock_guard lock(current_->stateLock);
  return !current_->ended && !current_->stop.stop_requested();
}

bool CollectionRun::paused() const {
  if (!current_) return false;
  std::lock_guard lock(current_->stateLock);
  return current_->pauseRequested;
}

int CollectionRun::itemsDone() const { return current_ ? current_->itemsDone.load() : 0; }

RunCompletion CollectionRun::completion() const {
  if (!current_) return {};
  RunCompletion counts;
  {
    std::lock_guard lock(current_->stateLock);
    counts = current_->completion;
  }
  std::lock_guard lock(current_->packageLock);
  counts.succeeded = current_->succeeded;
  return counts;
}

void CollectionRun::joinEndedRuns() {
  std::erase_if(retired_, [](const std::shared_ptr<CollectionRunState>& run) {
    if (run->workersExited.load() < kWorkers) return false;
    for (std::thread& worker : run->workers) worker.join();
    return true;
  });
}

}  // namespace shopmover
