#include "collect/CollectionRun.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

#include "collect/item/itemReader.h"
#include "collect/item/itemReply.h"
#include "collect/journal/JournalWriter.h"
#include "collect/journal/RunJournal.h"
#include "collect/journal/journalPackage.h"
#include "collect/options/RunOptions.h"
#include "collect/package/failedItems.h"
#include "collect/package/packageTarget.h"
#include "collect/package/packageWriter.h"
#include "collect/pictures/longReferences.h"
#include "collect/pictures/pictureFetch.h"
#include "collect/pictures/pictureFolder.h"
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

// What becomes of the journal when a run lets go of it.
enum class JournalEnd { keep, markPackageWritten, remove };

}  // namespace

// The state of one run, shared by its five workers and the front end.
struct CollectionRunState {
  CollectionRunState(RunHost& host, const AppKeyList& keys, const ServiceConfig& services,
                     std::chrono::nanoseconds gatewaySecond)
      : host(host),
        keys(keys),
        services(services),
        keyRotation(static_cast<int>(keys.size()),
                    std::chrono::duration_cast<KeyRotation::Clock::duration>(gatewaySecond)) {}

  // Waits while the run is paused; ends the calling worker once it is stopped.
  void checkpoint() {
    std::unique_lock lock(stateLock);
    resume.wait(lock, [this] { return !pauseRequested || stop.stop_requested(); });
    if (stop.stop_requested()) throw RunStopped{};
  }

  // Returns once `due` has come; holds on while the run is paused and ends
  // the calling worker once it is stopped, both at once.
  void waitUntil(KeyRotation::Clock::time_point due) {
    std::unique_lock lock(stateLock);
    for (;;) {
      resume.wait_until(lock, due, [this] { return pauseRequested || stop.stop_requested(); });
      resume.wait(lock, [this] { return !pauseRequested || stop.stop_requested(); });
      if (stop.stop_requested()) throw RunStopped{};
      if (KeyRotation::Clock::now() >= due) return;
    }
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
  KeyRotation keyRotation;

  // Makes an item done once its record is on the disk: its row or its
  // failure, its counts and its line. Runs on the journal writer's thread.
  void completeItem(const ItemOutcome& outcome, int worker,
                    const std::optional<FailedItem>& failed) {
    try {
      picturesFailed += outcome.picturesFailed;
      descriptionPicturesFailed += outcome.descriptionPicturesFailed;
      if (failed) {
        {
          std::lock_guard lock(packageLock);
          failedItems.push_back(*failed);
        }
        log(failedItemMessage(*failed, worker, itemTotal));
      } else {
        {
          // The row stays in the journal alone until the package is written.
          std::lock_guard lock(packageLock);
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
      log(gbk(" 采集记录写入失败，采集停止，不写数据包：") + location.journal.text + gbk("：") +
          utf8ToGbk(reason) + "\r\n");
    } catch (const RunStopped&) {
      // A stopped run says nothing more.
    }
  }

  // The lines of a stop: each item in hand as failed, then the stop itself.
  // The caller holds stateLock.
  void logStop() {
    for (int number = 1; number <= CollectionRun::kWorkers; ++number) {
      const int row = rowsInHand[number - 1];
      if (row == 0) continue;
      const FailedItem failed{row, items->row(row), ItemFailure::stopped, {}};
      host.log(logLine(failedItemMessage(failed, number, itemTotal)));
    }
    host.log(logLine(gbk("  采集已停止：完成了 " + formatInteger(itemsDone.load()) + "/" +
                         formatInteger(itemTotal) + " 个宝贝，数据包没有写入\r\n")));
  }

  // Stops the run as 停止 does, because no key can be used any more, and
  // tells the front end why (`refusal`: the gateway's msg when it refused
  // the last key); the journal stays for a later run to go on with. Only the
  // first halt, or stop, of a run acts.
  void halt(RunHalt why, const std::string& refusal) {
    const bool quotaUsedUp = why == RunHalt::callQuotaUsedUp;
    const std::string reason = quotaUsedUp
                                   ? gbk("每一组App的调用次数都已用完")
                                   : gbk("没有一组App被淘宝接口接受（") + refusal + gbk("）");
    const std::string& journal = location.journal.text;
    {
      std::lock_guard lock(stateLock);
      if (ended || stop.stop_requested()) return;
      logStop();
      host.log(logLine(gbk("  ") + reason + gbk("，采集已停止，采集记录已保留：") + journal +
                       gbk(quotaUsedUp ? "；过些时候再点“生成数据包”选“继续”"
                                       : "；换上能用的App后点“生成数据包”选“继续”") +
                       gbk("（命令行加 --resume）接着采集\r\n")));
      stop.request_stop();
    }
    resume.notify_all();
    endJournal(JournalEnd::keep);
    RunCompletion counts;
    {
      std::lock_guard lock(packageLock);
      counts.succeeded = succeeded;
      counts.failed = static_cast<int>(failedItems.size());
    }
    std::lock_guard lock(stateLock);
    ended = true;
    completion.succeeded = counts.succeeded;
    completion.failed = counts.failed;
    completion.picturesFailed = picturesFailed.load() + descriptionPicturesFailed.load();
    completion.descriptionPicturesFailed = descriptionPicturesFailed.load();
    completion.packageWritten = false;
    completion.writeError = reason;
    completion.rowsKeptAt = journal;
    completion.halt = why;
    host.runFinished(completion);
  }

  // Lets go of the journal, the records handed in written first: kept for a
  // later run to take up, marked as that of a package written whole while
  // items failed (for a retry), or removed once the package holds every
  // item. Only the first call acts.
  void endJournal(JournalEnd end) {
    std::lock_guard lock(journalEndLock);
    if (journalEnded) return;
    journalEnded = true;
    if (journalWriter) journalWriter->close();
    // Should the mark not reach the disk, the journal reads as an unfinished
    // run's, which the next start takes up all the same.
    if (end == JournalEnd::markPackageWritten) journal.markPackageWritten(nullptr);
    journal.close();
    std::error_code ignored;
    if (end == JournalEnd::remove) std::filesystem::remove(location.journal.path, ignored);
    // A run that ends without its package leaves no empty picture folder
    // (remove takes a folder only when nothing is in it).
    if (end == JournalEnd::keep) std::filesystem::remove(location.pictureFolder.path, ignored);
    journalLock.release();
  }

  // Taken once when the run starts.
  int itemTotal = 0;
  // The host's rows, read as the workers come to them: a big list is not
  // held twice.
  std::optional<ListedItems> items;
  RunOptions options;
  PackageLocation location;
  std::string itemFields;        // what the gateway is asked for: what the layout writes
  std::vector<int> pendingRows;  // the rows to collect; the journal gave the others
  bool packageWasThere = false;  // a package file stood at the location: the run replaces it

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
  std::atomic<int> descriptionPicturesFailed{0};
  PictureNamer namer;
  SecureFailureLog secureFailures;

  std::mutex packageLock;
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

class Worker final : public PictureWorker, public GatewayWorker {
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

  std::string fetchGateway(std::string_view address) override {
    run_.checkpoint();
    std::string secureFailure;
    RequestOptions options;
    options.stop = run_.stop.get_token();
    options.secureFailureOut = &secureFailure;
    options.services = &run_.services;
    std::string body = requestWithTimeLimit(address, options);
    run_.checkpoint();
    run_.logSecureFailure(address, secureFailure);
    return body;
  }

  Clock::time_point now() override { return Clock::now(); }
  void waitUntil(Clock::time_point due) override { run_.waitUntil(due); }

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
    const ListedItem listed = run_.items->row(row);
    const std::string progress = formatInteger(row) + "/" + formatInteger(run_.itemTotal);
    const std::string thread = "线程：" + formatInteger(number_);
    log(gbk(thread + "  开始下载 第：" + progress + " 个宝贝:") + listed.title + "\r\n");
    const ItemReply answered = fetchItemReply(
        listed.itemId, keyIndex_, reply_,
        {*this, run_.keyRotation, run_.keys, run_.services.gatewayHost, number_, run_.itemFields});
    if (answered.end == ReplyEnd::everyKeyRestsLong || answered.end == ReplyEnd::noKeyAccepted) {
      run_.halt(answered.end == ReplyEnd::everyKeyRestsLong ? RunHalt::callQuotaUsedUp
                                                            : RunHalt::noKeyAccepted,
                answered.said);
      throw RunStopped{};
    }
    log(gbk(thread + "  开始获取 第：" + progress + " 个宝贝   基本信息！\r\n"));

    const RunOptions& options = run_.options;
    const PackageLocation& location = run_.location;
    ItemRecord item = readItemBasics(reply_, options, location.format);
    item.num_iid = listed.itemId;
    log(gbk(thread + "  获取成功 第：" + progress + " 个宝贝   基本信息！\r\n"));
    log(gbk(thread + "  开始获取 第：" + progress + "  个宝贝   描述信息！\r\n"));
    item.desc = readItemDescription(reply_, options);
    log(gbk(thread + "  成功获取 第：" + progress + "  个宝贝   描述信息！\r\n"));

    itemPage_ = serviceAddress(run_.services.itemHost, "/item.htm?id=" + listed.itemId);
    const PictureJob pictures{
        *this,      imageMatcher_, backgroundMatcher_, characterMatcher_,
        run_.namer, options,       location.format,    location.pictureFolder.text,
        number_,    row,           run_.itemTotal};
    const int descriptionFailed =
        options.downloadDescPictures ? describePictures(item, pictures) : 0;
    const int mainFailed = mainPictures(item, reply_, pictures);
    // An item whose reply lists no main picture at all is listed as it is;
    // one whose listed main pictures all failed would be listed without one.
    const bool noMainPicture = !item.title.empty() && item.pictures.empty() && mainFailed > 0;
    const int picturesFailed =
        noMainPicture ? mainFailed : mainFailed + propertyPictures(item, reply_, pictures);

    ItemOutcome outcome{row, listed.itemId, !item.title.empty() && !noMainPicture, {}, {}, 0, 0};
    std::optional<FailedItem> failed;
    if (outcome.succeeded) {
      outcome.row = packageRow(item, location.format, run_.services.mallHost);
      outcome.pictureFiles = std::move(item.pictureFiles);
      outcome.picturesFailed = picturesFailed;
      outcome.descriptionPicturesFailed = descriptionFailed;
    } else if (noMainPicture) {
      discardPictures(item);
      failed = FailedItem{row, listed, ItemFailure::noMainPicture, {}};
    } else {
      failed = failureOf(row, listed, answered);
    }
    // The item counts as done once its record is on the disk; meanwhile this
    // worker goes on to its next item.
    run_.journalWriter->write(std::move(outcome),
                              [&run = run_, worker = number_, failed](const ItemOutcome& written) {
                                run.completeItem(written, worker, failed);
                              });
  }

  // Removes the pictures stored for an item that failed, and the description
  // folders they leave empty, so that no package names or keeps them; a
  // picture that stood there before the item stored it stays. The picture
  // folder stays for the other workers' pictures.
  void discardPictures(const ItemRecord& item) const {
    const std::filesystem::path& pictureFolder = run_.location.pictureFolder.path;
    for (const std::string& file : item.pictureFiles) {
      // Another item, or the package this run replaces, names it as well.
      if (std::ranges::find(item.sharedPictureFiles, file) != item.sharedPictureFiles.end()) {
        continue;
      }
      const std::filesystem::path path = pathFromGbk(file);
      std::error_code ignored;
      std::filesystem::remove(path, ignored);
      // Removes only a folder left empty.
      if (path.parent_path() != pictureFolder) std::filesystem::remove(path.parent_path(), ignored);
    }
  }

  // Why the item in hand, whose reply gave no title, failed.
  static FailedItem failureOf(int row, const ListedItem& listed, const ItemReply& answered) {
    FailedItem failed{row, listed, ItemFailure::noTitle, answered.said};
    if (answered.end == ReplyEnd::refusedByEveryKey) {
      failed.failure = ItemFailure::refusedByEveryKey;
    } else if (answered.end == ReplyEnd::itemGone) {
      failed.failure = ItemFailure::itemGone;
    } else if (answered.end == ReplyEnd::gatewayTrouble) {
      failed.failure = ItemFailure::gatewayError;
    }
    return failed;
  }

  void finishRun() {
    run_.journalWriter->waitUntilWritten();
    int succeeded;
    std::vector<FailedItem> failedItems;
    {
      std::lock_guard lock(run_.packageLock);
      succeeded = run_.succeeded;
      failedItems = std::move(run_.failedItems);
    }
    const int failed = run_.itemTotal - succeeded;
    const int descriptionPicturesFailed = run_.descriptionPicturesFailed.load();
    const int picturesFailed = run_.picturesFailed.load() + descriptionPicturesFailed;
    std::string error = gbk("采集记录无法写入");
    bool written = false;
    NamedPictures pictures;  // the picture files the package names, when it replaced one
    std::string keptAt;
    std::string failureReasons;
    if (!run_.journalFailed && succeeded == 0) {
      // A package without a row would be taken for a finished copy; the
      // journal stays, so that a later run can go on with the same items.
      error = gbk("没有采集到任何宝贝");
      failureReasons = failureReasonCounts(failedItems);
      keptAt = run_.location.journal.text;
      log(gbk(" ") + error + gbk("：") + failureReasons + gbk("，数据包没有写入\r\n"));
    } else if (!run_.journalFailed) {
      log(gbk(" 线程：" + formatInteger(number_) + " 第：" + formatInteger(currentRow_) + "/" +
              formatInteger(run_.itemTotal) + " 个宝贝 下载完成！成功： " +
              formatInteger(succeeded) + " 失败：" + formatInteger(failed) + " 图片失败：" +
              formatInteger(picturesFailed) + " 正在写文件...\r\n"));
      error.clear();
      const PackageLocation& location = run_.location;
      const JournalPackage package = writePackageFromJournal(
          location, run_.itemTotal, succeeded, [&](const ItemOutcome& record) {
            if (!run_.packageWasThere) return;
            for (const std::string& file : record.pictureFiles) pictures.add(pathFromGbk(file));
          });
      written = package.written;
      error = package.error;
      if (written) {
        log(gbk(" 文件写成功！\r\n"));
      } else {
        // The folder may have gone since the start; the check names the reason
        // in the seller's words, the write's own text stands for anything else.
        const std::optional<PackageTargetFailure> failure = preparePackageTarget(location);
        error = failure ? failure->reason : utf8ToGbk(error);
        // The journal keeps every row for the next start to write again.
        keptAt = location.journal.text;
        log(gbk(" 文件写入失败！") + location.package.text + gbk("：") + error +
            gbk(" 已采集的宝贝保存在：") + keptAt + "\r\n");
      }
    }
    if (written) {
      run_.endJournal(failed == 0 ? JournalEnd::remove : JournalEnd::markPackageWritten);
      // The package this one replaced is gone now: so are its pictures that
      // this one does not name. They stayed until now, so that a stop or a
      // crash before the write left that package whole.
      if (run_.packageWasThere) {
        pictures.seal();
        removeUnnamedPictures(run_.location.pictureFolder.path, pictures);
      }
    } else {
      run_.endJournal(JournalEnd::keep);
    }
    const FailedList failedList = keepFailedItems(run_.location, std::move(failedItems));
    if (!failedList.message.empty()) log(failedList.message);
    std::lock_guard lock(run_.stateLock);
    if (run_.stop.stop_requested()) return;
    run_.ended = true;
    run_.completion.succeeded = succeeded;
    run_.completion.failed = failed;
    run_.completion.picturesFailed = picturesFailed;
    run_.completion.descriptionPicturesFailed = descriptionPicturesFailed;
    run_.completion.packageWritten = written;
    run_.completion.writeError = error;
    run_.completion.rowsKeptAt = keptAt;
    run_.completion.failedListPath = failedList.path;
    run_.completion.failureReasons = failureReasons;
    run_.host.runFinished(run_.completion);
  }

  CollectionRunState& run_;
  const int number_;
  int keyIndex_ = 0;  // 1-based position of the key in use; 0 before the first item
  int currentRow_ = 0;
  std::string itemPage_;  // the Referer of the item's pictures
  XmlDocument reply_;
  RegexMatcher imageMatcher_;
  RegexMatcher backgroundMatcher_;
  RegexMatcher characterMatcher_;
};

// The rows the journal gave go into the package as they stand in it; the
// other rows of the list are left to the workers.
void takeOverRecords(CollectionRunState& run, const JournalOpening& opening) {
  run.picturesFailed += opening.picturesFailed;
  run.descriptionPicturesFailed += opening.descriptionPicturesFailed;
  run.succeeded = opening.takenCount;
  run.itemsDone = run.succeeded;
  for (int row = 1; row <= run.itemTotal; ++row) {
    const auto index = static_cast<size_t>(row - 1);
    if (index >= opening.taken.size() || !opening.taken[index]) run.pendingRows.push_back(row);
  }
  if (opening.retried) {
    run.host.log(
        logLine(gbk(" 重新采集失败的宝贝：从采集记录取回 " + formatInteger(run.succeeded) +
                    " 个宝贝，重新采集 " + formatInteger(run.pendingRows.size()) + " 个\r\n")));
  } else if (opening.resumed) {
    run.host.log(
        logLine(gbk(" 接着上次的采集：从采集记录取回 " + formatInteger(run.succeeded) +
                    " 个宝贝，还剩 " + formatInteger(run.pendingRows.size()) + " 个待采集\r\n")));
  }
}

}  // namespace

CollectionRun::CollectionRun(RunHost& host, const AppKeyList& keys, ServiceConfig services,
                             std::chrono::nanoseconds gatewaySecond)
    : logFile_(host),
      host_(logFile_),
      keys_(keys),
      services_(std::move(services)),
      gatewaySecond_(gatewaySecond) {}

CollectionRun::~CollectionRun() {
  stopRun();
  if (current_) retired_.push_back(std::move(current_));
  for (const std::shared_ptr<CollectionRunState>& run : retired_) {
    for (std::thread& worker : run->workers) worker.join();
  }
}

RunPlan CollectionRun::planRun(const std::string& chosenPath) {
  RunPlan plan;
  plan.itemTotal = std::max(host_.listedItemCount(), 0);
  plan.settings = host_.settings();
  plan.identity = runIdentity(listedItems(plan.itemTotal), plan.settings, services_.mallHost);
  plan.location = packageLocation(chosenPath, plan.settings.packageFormat);
  return plan;
}

JournalCheck CollectionRun::checkJournal(const RunPlan& plan) const {
  if (plan.location.package.text.empty()) return {};
  return shopmover::checkJournal(plan.location, plan.identity);
}

RunStart CollectionRun::startRun(RunPlan plan, JournalChoice choice) {
  const PackageLocation& location = plan.location;
  if (running()) return {};
  const int itemTotal = plan.itemTotal;
  if (itemTotal <= 0) return {};
  if (location.package.text.empty()) return {false, gbk("请检查保存的文件名是否正确！")};
  if (location.baseName.empty()) return {false, gbk("请检查文件名是否正确！")};
  if (keys_.empty()) return {false, gbk("预定信息 加载失败，请重新启动--")};
  if (std::string problem = settingsProblemForRun(plan.settings); !problem.empty()) {
    return {false, problem};
  }
  if (std::string refusal = servicesRefusal(services_); !refusal.empty()) {
    return {false, std::move(refusal)};
  }
  // Nothing is fetched for a package that has nowhere to go.
  if (const std::optional<PackageTargetFailure> failure = preparePackageTarget(location)) {
    return {false, packageTargetRefusal(*failure)};
  }

  auto run = std::make_shared<CollectionRunState>(host_, keys_, services_, gatewaySecond_);
  run->itemTotal = itemTotal;
  run->options = runOptionsOf(plan.settings);
  run->location = location;
  std::error_code ignored;
  run->packageWasThere = std::filesystem::is_regular_file(location.package.path, ignored);
  run->itemFields = itemFieldsFor(location.format);
  run->items = listedItems(itemTotal);
  const JournalOpening opening =
      openJournal(location, plan.identity, *run->items, choice, run->journalLock, run->journal);
  if (!opening.refusal.empty()) return {false, opening.refusal};
  logFile_.keepFor(location, opening.resumed);
  // Only downloaded description pictures get local references. The run
  // goes on: the seller may move the package afterwards.
  if (plan.settings.downloadDescPictures) {
    if (const std::string warning = longReferenceWarning(location.pictureFolder.text, *run->items);
        !warning.empty()) {
      host_.log(logLine(warning));
    }
  }
  takeOverRecords(*run, opening);
  run->journalWriter.emplace(run->journal, [state = run.get()](const std::string& reason) {
    state->journalWriteFailed(reason);
  });
  joinEndedRuns();
  if (current_) retired_.push_back(std::move(current_));
  run->completion.total = itemTotal;
  run->completion.packagePath = location.package.text;

  for (int number = 1; number <= kWorkers; ++number) {
    run->workers.emplace_back([run, number] { Worker(*run, number).work(); });
  }
  current_ = std::move(run);
  return {true, {}};
}

ListedItems CollectionRun::listedItems(int itemTotal) {
  return ListedItems(itemTotal,
                     [&host = host_](int rowNumber) { return host.listedItem(rowNumber); });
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
    if (!current_->ended && !current_->stop.stop_requested()) current_->logStop();
    current_->stop.request_stop();
  }
  current_->resume.notify_all();
  current_->endJournal(JournalEnd::keep);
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
