#include "sources/refusedPage.h"

#include <algorithm>
#include <vector>

#include "text/gbkText.h"

namespace shopmover {
namespace {

// The host of an address: after "://" or a leading "//" (from the start
// without either), up to the path, query or fragment, without user name and
// port.
std::string_view hostOf(std::string_view address) {
  if (const size_t scheme = address.find("://"); scheme != std::string_view::npos) {
    address.remove_prefix(scheme + 3);
  } else if (address.starts_with("//")) {
    address.remove_prefix(2);
  }
  address = address.substr(0, address.find_first_of("/?#"));
  if (const size_t user = address.rfind('@'); user != std::string_view::npos) {
    address.remove_prefix(user + 1);
  }
  return address.substr(0, address.find(':'));
}

PageRefusal refusalOfAddress(std::string_view address) {
  const std::string_view host = hostOf(address);
  if (startsWithText(host, "login.", true) || startsWithText(host, "passport.", true)) {
    return PageRefusal::login;
  }
  if (containsText(address, "_____tmd_____") || containsText(address, "punish") ||
      containsText(address, "x5sec")) {
    return PageRefusal::verification;
  }
  return PageRefusal::none;
}

bool carriesVerificationText(std::string_view text) {
  static const std::string kMarkers[] = {
      "_____tmd_____",
      "punish",
      "RGV587_ERROR",
      gbk("拖动滑块完成安全验证"),
      gbk("系统检测到当前访问存在异常"),
      gbk("访问异常提示"),
      "unusual traffic",
  };
  return std::ranges::any_of(
      kMarkers, [text](const std::string& marker) { return containsText(text, marker); });
}

// The addresses a page came through: where each redirect pointed, in order,
// then where the body came from.
std::vector<std::string_view> addressesOf(const PageText& page) {
  std::vector<std::string_view> addresses(page.redirects.begin(), page.redirects.end());
  addresses.emplace_back(page.finalAddress);
  return addresses;
}

}  // namespace

PageRefusal pageRefusalOf(const PageText& page) {
  for (std::string_view address : addressesOf(page)) {
    if (const PageRefusal refusal = refusalOfAddress(address); refusal != PageRefusal::none) {
      return refusal;
    }
  }
  return carriesVerificationText(page.text) ? PageRefusal::verification : PageRefusal::none;
}

std::string refusedPageMessage(PageRefusal refusal, std::string_view address) {
  std::string message = refusal == PageRefusal::login ? gbk("  淘宝要求先登录，本页未读取：")
                                                      : gbk("  淘宝要求滑块验证，本页未读取：");
  message += address;
  message += "\r\n";
  return message;
}

bool isMissingStorePage(const PageText& page) {
  static const std::string kNoStoreText = gbk("没有找到相应的店铺信息");
  return std::ranges::any_of(
             addressesOf(page),
             [](std::string_view address) { return containsText(address, "/noshop.htm", true); }) ||
         containsText(page.text, kNoStoreText);
}

std::string missingStoreMessage(std::string_view address) {
  return gbk("  店铺不存在：") + std::string(address) + "\r\n";
}

std::string unreadPageMessage(std::string_view address) {
  return gbk("  页面读取失败（没有内容、超时或无法连接）：") + std::string(address) + "\r\n";
}

}  // namespace shopmover
