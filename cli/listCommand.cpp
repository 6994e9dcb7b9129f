/*
 * Builds an item list file from the addresses on the command line. The options name the mode and
 * the output file; every argument that is not an option is an address. Each address goes to
 * addSourceToList together with one shared ListingCrawl, and the crawl is waited on before the
 * next address is taken. TerminalListHost gathers the rows in its ItemList, and they are read only
 * after the crawl's scope has closed. The file is written even when an address was not recognised;
 * that only changes the exit code.
 */
#include "cli/listCommand.h"

#include <algorithm>
#include <optional>

#include "itemlist/listFile.h"
#include "platform/codePage.h"
#include "platform/runDirectory.h"
#include "sources/ItemList.h"
#include "sources/ListingCrawl.h"
#include "sources/addSource.h"
#include "text/gbkText.h"

namespace shopmover::cli {
namespace {

constexpr std::string_view kUsage =
    "用法：shopmover-cli [--home 文件夹] list --mode item|list|store 地址... --out 清单.txt\n";

// The terminal as the list's front end: rows are kept for the file, log
// lines go straight to standard error (they carry the row counts already).
class TerminalListHost final : public ListHost {
 public:
  RowsAdded appendRows(std::vector<ItemListRow> rows) override {
    // The crawl gets back whatever ItemList::append reports about the rows it was given.
    return list.append(std::move(rows));
  }
  void log(std::string line) override { printGbk(line); }
  void showRowCount(size_t) override {}

  ItemList list;
};

// Only these three lowercase words match; any other word gives nothing, which the caller treats as
// a usage error.
std::optional<SourceMode> sourceModeNamed(std::string_view name) {
  if (name == "item") return SourceMode::singleItem;
  if (name == "list") return SourceMode::list;
  if (name == "store") return SourceMode::store;
  return std::nullopt;
}

}  // namespace

int listCommand(const CommandLine& line) {
  const CommandOptions options = readCommandOptions(line.arguments, {"--mode", "--out"});
  const std::optional<std::string> modeName = options.value("--mode");
  const std::optional<std::string> listFile = options.value("--out");
  const std::optional<SourceMode> mode = modeName ? sourceModeNamed(*modeName) : std::nullopt;
  // Whatever is not an option is an address.
  const std::vector<std::string>& addresses = options.unknown;
  // An unclaimed argument such as "--mod" is a mistyped option, not an address, so it counts as a
  // usage error.
  const bool strayOption = std::ranges::any_of(
      addresses, [](const std::string& argument) { return argument.starts_with("--"); });
  if (!mode || !listFile || addresses.empty() || strayOption) {
    printUtf8(kUsage);
    return kExitStartFailed;
  }

  const std::optional<ServiceConfig> services = prepareServices(line.home);
  if (!services) return kExitStartFailed;
  TerminalListHost host;
  bool allRecognised = true;
  {
    ListingCrawl crawl(host, *services);
    for (const std::string& address : addresses) {
      // A failed address clears the flag, but the loop still goes on to the remaining addresses.
      if (!addSourceToList(utf8ToGbk(address), *mode, *services, host, crawl))
        allRecognised = false;
      // Called for every address, recognised or not, so at most one crawl is in flight at any
      // time.
      crawl.waitUntilDone();
    }
  }

  const std::vector<ItemListRow> rows = host.list.rows();
  // The list's folder is made as a package's folder is.
  const std::filesystem::path listPath = std::filesystem::absolute(pathFromUtf8(*listFile));
  std::error_code folderError;
  // Any error here is ignored; if the folder is still missing, writeListFile's error reports it.
  std::filesystem::create_directories(listPath.parent_path(), folderError);
  std::string error;
  if (!writeListFile(listPath, rows, &error)) {
    printUtf8("清单 " + *listFile + " 无法写入：" + error + "\n");
    return kExitOutputFailed;
  }
  printResult(gbk("宝贝数：") + formatInteger(static_cast<long long>(rows.size())) + "\n");
  // An unrecognised address still leaves a written file, but the exit code is 2.
  return allRecognised ? kExitDone : kExitStartFailed;
}

}  // namespace shopmover::cli
