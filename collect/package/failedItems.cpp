#include "collect/package/failedItems.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "itemlist/listFile.h"
#include "platform/codePage.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

std::string reasonText(const FailedItem& failed) {
  switch (failed.failure) {
    case ItemFailure::refusedByEveryKey:
      return gbk("每一组App都被淘宝接口拒绝（") + failed.gatewayMessage + gbk("）");
    case ItemFailure::gatewayError:
      if (failed.gatewayMessage.empty()) return gbk("淘宝接口没有应答或应答无法读取");
      return gbk("淘宝接口出错（") + failed.gatewayMessage + gbk("）");
    case ItemFailure::itemGone:
      return gbk("宝贝不存在或已下架");
    case ItemFailure::noTitle:
      return gbk("接口返回的宝贝没有标题");
    case ItemFailure::noMainPicture:
      return gbk("没有可用的主图");
    case ItemFailure::stopped:
      return gbk("采集已停止");
  }
  return {};
}

// The reason without what the gateway said, so that items refused alike
// count together.
std::string reasonKind(const FailedItem& failed) {
  switch (failed.failure) {
    case ItemFailure::refusedByEveryKey:
      return gbk("每一组App都被淘宝接口拒绝");
    case ItemFailure::gatewayError:
      return gbk("淘宝接口出错或没有应答");
    default:
      return reasonText(failed);
  }
}

}  // namespace

std::string failureReasonCounts(const std::vector<FailedItem>& failed) {
  std::vector<std::pair<std::string, int>> counts;
  for (const FailedItem& item : failed) {
    const std::string kind = reasonKind(item);
    const auto found = std::find_if(counts.begin(), counts.end(),
                                    [&kind](const auto& count) { return count.first == kind; });
    if (found == counts.end()) {
      counts.emplace_back(kind, 1);
    } else {
      ++found->second;
    }
  }
  std::string text;
  for (const auto& [kind, count] : counts) {
    if (!text.empty()) text += gbk("，");
    text += kind + gbk("：") + formatInteger(count);
  }
  return text;
}

std::string failedItemMessage(const FailedItem& failed, int workerNumber, int total) {
  return gbk(" 线程：" + formatInteger(workerNumber) + " 第：" + formatInteger(failed.row) + "/" +
             formatInteger(total) + " 个宝贝 采集失败！ID：") +
         failed.item.itemId + gbk(" 标题：") + failed.item.title + gbk(" 原因：") +
         reasonText(failed) + "\r\n";
}

std::string failedRunTitle(int failedCount) {
  return gbk("复制完成，" + formatInteger(failedCount) + " 个宝贝失败");
}

FailedList keepFailedItems(const PackageLocation& location, std::vector<FailedItem> failed) {
  const LocatedPath& list = location.failedList;
  if (failed.empty()) {
    // An old list would offer items of an earlier run.
    std::error_code ignored;
    std::filesystem::remove(list.path, ignored);
    return {};
  }
  std::sort(failed.begin(), failed.end(),
            [](const FailedItem& a, const FailedItem& b) { return a.row < b.row; });
  std::vector<ItemListRow> rows;
  for (const FailedItem& item : failed) {
    rows.push_back({item.item.title, item.item.price, item.item.link, item.item.itemId});
  }
  std::string error;
  if (!writeListFile(list.path, rows, &error)) {
    return {
        {},
        gbk(" 采集失败的宝贝列表无法写入：") + list.text + gbk("：") + utf8ToGbk(error) + "\r\n"};
  }
  return {list.text, gbk(" 采集失败的 " + formatInteger(static_cast<long long>(failed.size())) +
                         " 个宝贝已写入列表：") +
                         list.text + "\r\n"};
}

}  // namespace shopmover
