#include "sources/refusedPage.h"

#include "text/gbkText.h"

namespace shopmover {
namespace {

// The host of an address: after "://" (or from the start without one), up
// to the path, query or fragment, without user name and port.
std::string_view hostOf(std::string_view address) {
  if (const size_t scheme = address.find("://"); scheme != std::string_view::npos) {
    address.remove_prefix(scheme + 3);
  }
  address = address.substr(0, address.find_first_of("/?#"));
  if (const size_t user = address.rfind('@'); user != std::string_view::npos) {
    address.remove_prefix(user + 1);
  }
  return address.substr(0, address.find(':'));
}

bool carriesVerificationMarker(std::string_view text) {
  return containsText(text, "_____tmd_____") || containsText(text, "punish");
}

}  // namespace

PageRefusal pageRefusalOf(const PageText& page) {
  if (startsWithText(hostOf(page.finalAddress), "login.", true)) return PageRefusal::login;
  if (carriesVerificationMarker(page.finalAddress) || carriesVerificationMarker(page.text)) {
    return PageRefusal::verification;
  }
  return PageRefusal::none;
}

std::string refusedPageMessage(PageRefusal refusal, std::string_view address) {
  std::string message = refusal == PageRefusal::login ? gbk("  淘宝要求先登录，本页未读取：")
                                                      : gbk("  淘宝要求滑块验证，本页未读取：");
  message += address;
  message += "\r\n";
  return message;
}

std::string unreadPageMessage(std::string_view address) {
  return gbk("  页面读取失败（没有内容、超时或无法连接）：") + std::string(address) + "\r\n";
}

}  // namespace shopmover
