#include "cli/collectCommand.h"

#include <algorithm>

#include "collect/CollectionRun.h"
#include "collect/RunEndSignal.h"
#include "collect/options/Settings.h"
#include "collect/package/failedItems.h"
#include "collect/package/packageTarget.h"
#include "collect/presetKeys.h"
#include "itemlist/listFile.h"
#include "platform/codePage.h"
#include "platform/runDirectory.h"
#include "text/gbkText.h"

namespace shopmover::cli {
namespace {

constexpr std::string_view kUsage =
    "用法：shopmover-cli [--home 文件夹] collect --list 清单.txt --out 数据包.csv "
    "[--resume | --restart | --retry-failed]\n";

// What the command line asks of the journal beside the package.
enum class CollectChoice { none, resume, restart, retryFailed };

// A retry takes the journal up as a resume does: only its failed items are
// collected again.
JournalChoice journalChoiceOf(CollectChoice choice) {
  switch (choice) {
    case CollectChoice::none:
      break;
    case CollectChoice::resume:
    case CollectChoice::retryFailed:
      return JournalChoice::resume;
    case CollectChoice::restart:
      return JournalChoice::restart;
  }
  return JournalChoice::none;
}

// The terminal as the run's front end: log lines go straight to standard
// error, the options are those read at start, and each row is read from the
// list file when the run asks for it.
class TerminalHost final : public RunHost {
 public:
  TerminalHost(ListFileRows& rows, Settings settings)
      : rows_(rows), settings_(std::move(settings)) {}

  void log(std::string line) override { printGbk(line); }
  int listedItemCount() override { return static_cast<int>(rows_.size()); }
  ListedItem listedItem(int rowNumber) override {
    ItemListRow row = rows_.row(static_cast<size_t>(rowNumber - 1));
    return {std::move(row.title), std::move(row.id), std::move(row.price), std::move(row.link)};
  }
  Settings settings() override { return settings_; }
  void runFinished(const RunCompletion& completion) override { end_.finish(completion); }

  RunCompletion waitForEnd() { return end_.wait(); }

 private:
  ListFileRows& rows_;
  const Settings settings_;
  RunEndSignal end_;
};

// What the run into `location` left behind, for standard output (GBK).
std::string completionSummary(const RunCompletion& completion, const PackageLocation& location) {
  std::string summary;
  if (completion.packageWritten) {
    // A run with failed items has not copied everything.
    summary = (completion.failed > 0 ? failedRunTitle(completion.failed) : gbk("复制已经完成：")) +
              gbk("\n数据包：") + completion.packagePath + gbk("\n图片文件夹：") +
              location.pictureFolder.text;
  } else if (!completion.failureReasons.empty()) {
    summary = completion.writeError + gbk("：") + completion.failureReasons +
              gbk("\n采集记录保存在：") + completion.rowsKeptAt;
  } else {
    summary = gbk("没有写入数据包：") + completion.packagePath + gbk("（") + completion.writeError +
              gbk("）\n") +
              (completion.rowsKeptAt.empty() ? gbk("已采集的宝贝没能保存。")
                                             : gbk("已采集的宝贝保存在：") + completion.rowsKeptAt);
  }
  return summary + gbk("\n下载总数： ") + formatInteger(completion.total) + gbk("\n成功下载： ") +
         formatInteger(completion.succeeded) + gbk("\n下载失败： ") +
         formatInteger(completion.failed) + gbk("\n图片失败： ") +
         formatInteger(completion.picturesFailed) + gbk("\n描述图片失败： ") +
         formatInteger(completion.descriptionPicturesFailed) + "\n" +
         (completion.failedListPath.empty()
              ? std::string()
              : gbk("采集失败的宝贝列表：") + completion.failedListPath + "\n") +
         (completion.logPath.empty() ? std::string()
                                     : gbk("采集日志：") + completion.logPath + "\n");
}

int startFailure(std::string_view utf8Message) {
  printUtf8(utf8Message);
  return kExitStartFailed;
}

// Takes a flag without a value out of the arguments no option claimed.
bool takeFlag(std::vector<std::string>& unclaimed, std::string_view flag) {
  const auto found = std::find(unclaimed.begin(), unclaimed.end(), flag);
  if (found == unclaimed.end()) return false;
  unclaimed.erase(found);
  return true;
}

// Why the run may not start over the journal an earlier run left, or nothing
// when it may. Without a choice, the journal of an unfinished run is never
// overwritten or taken up unasked; a finished run's is replaced as its
// package is. A retry needs a finished run's journal of the same list and
// options. `packagePath` is GBK.
std::optional<std::string> journalProblem(const JournalCheck& check, CollectChoice choice,
                                          const std::string& packagePath) {
  using State = JournalCheck::State;
  const std::string package = gbkToUtf8(packagePath);
  if (check.state == State::busy) return gbkToUtf8(check.reason) + "\n";
  if (choice == CollectChoice::retryFailed) {
    switch (check.state) {
      case State::retryable:
        return std::nullopt;
      case State::none:
        return "没有可以重新采集的失败宝贝：" + package + " 旁边没有保留有失败宝贝的采集记录\n";
      case State::notRetryable:
        return "上次写 " + package + " 的采集中失败的宝贝无法用这个清单和这些选项重新采集：" +
               gbkToUtf8(check.reason) + "\n";
      default:
        return "上次写 " + package +
               " 的采集没有完成；请加 --resume 接着采集，或加 --restart 重新采集\n";
    }
  }
  if (check.state != State::resumable && check.state != State::notResumable) return std::nullopt;
  const std::string why =
      check.state == State::notResumable ? "无法接着采集：" + gbkToUtf8(check.reason) + "；" : "";
  if (choice == CollectChoice::none) {
    return "上次写 " + package + " 的采集没有完成（已采集 " + std::to_string(check.done) +
           " 个，共 " + std::to_string(check.total) + " 个宝贝）；" + why +
           "请加 --resume 接着采集，或加 --restart 重新采集\n";
  }
  if (choice == CollectChoice::resume && check.state == State::notResumable) {
    return "上次写 " + package + " 的采集无法接着进行：" + gbkToUtf8(check.reason) +
           "\n请加 --restart 重新采集\n";
  }
  return std::nullopt;
}

}  // namespace

int collectCommand(const CommandLine& line) {
  CommandOptions options = readCommandOptions(line.arguments, {"--list", "--out"});
  const std::optional<std::string> listFile = options.value("--list");
  const std::optional<std::string> packageFile = options.value("--out");
  const bool resume = takeFlag(options.unknown, "--resume");
  const bool restart = takeFlag(options.unknown, "--restart");
  const bool retryFailed = takeFlag(options.unknown, "--retry-failed");
  if (!listFile || !packageFile || !options.unknown.empty() ||
      int(resume) + int(restart) + int(retryFailed) > 1) {
    return startFailure(kUsage);
  }
  const CollectChoice choice = resume        ? CollectChoice::resume
                               : restart     ? CollectChoice::restart
                               : retryFailed ? CollectChoice::retryFailed
                                             : CollectChoice::none;

  const std::optional<ServiceConfig> prepared = prepareServices(line.home);
  if (!prepared) return kExitStartFailed;
  const ServiceConfig& services = *prepared;
  const StartupKeys keys = loadStartupKeys(services);
  if (keys.keys.empty()) return startFailure(gbkToUtf8(missingKeysMessage()) + "\n");
  printGbk(logLine(keySourceMessage(keys)));

  Settings settings;
  loadSettings(optionsFilePath(line.home), settings);
  ListFileRows rows;
  if (!rows.open(pathFromUtf8(*listFile))) return startFailure("无法读取清单 " + *listFile + "\n");
  if (rows.size() == 0) return startFailure("清单 " + *listFile + " 里没有宝贝\n");

  // The package's pictures are referred to by absolute file addresses.
  const std::string packagePath =
      gbkFromPath(std::filesystem::absolute(pathFromUtf8(*packageFile)));
  TerminalHost host(rows, settings);
  CollectionRun run(host, keys.keys, services);
  RunPlan plan = run.planRun(packagePath);
  const PackageLocation location = plan.location;
  if (const auto problem = journalProblem(run.checkJournal(plan), choice, location.package.text)) {
    return startFailure(*problem);
  }
  // A package that cannot go where it should is a result that cannot be
  // written, whether that shows at the start or at the end.
  if (const std::optional<PackageTargetFailure> failure = preparePackageTarget(location)) {
    printGbk(packageTargetRefusal(*failure) + "\n");
    return kExitOutputFailed;
  }
  // The command line does not ask: a package there is replaced as the window
  // replaces it once the seller agrees.
  const RunStart start = run.startRun(std::move(plan), journalChoiceOf(choice));
  if (!start.started) return startFailure(gbkToUtf8(start.refusal) + "\n");
  const RunCompletion completion = host.waitForEnd();

  printResult(completionSummary(completion, location));
  if (completion.halt == RunHalt::callQuotaUsedUp) return kExitCallQuotaUsedUp;
  if (completion.halt == RunHalt::noKeyAccepted) return kExitNoKeyAccepted;
  if (!completion.packageWritten) return kExitOutputFailed;
  return kExitDone;
}

}  // namespace shopmover::cli
