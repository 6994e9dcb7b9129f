#include "sources/gridAddress.h"

#include <atomic>
#include <chrono>

#include "sources/pageMarkup.h"
#include "text/characterReferences.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

// The path and query of an address: without its "scheme://host" or "//host".
std::string_view pathOf(std::string_view address) {
  size_t hostStart = npos;
  if (const size_t scheme = findText(address, "://"); scheme != npos) {
    hostStart = scheme + 3;
  } else if (address.starts_with("//")) {
    hostStart = 2;
  }
  if (hostStart == npos) return address;
  const size_t path = address.find('/', hostStart);
  return path == std::string_view::npos ? std::string_view() : address.substr(path);
}

}  // namespace

std::string gridAddressOf(std::string_view page, std::string_view storeScheme,
                          std::string_view storeHost) {
  for (std::optional<StartTag> input = nextStartTag(page, 0, "input"); input;
       input = nextStartTag(page, input->end, "input")) {
    if (attributeValue(input->text, "id") != "J_ShopAsynSearchURL") continue;
    const std::string value = decodeCharacterReferences(attributeValue(input->text, "value"));
    const std::string_view path = pathOf(trimBlanks(value));
    if (path.empty()) return {};
    return std::string(storeScheme) + std::string(storeHost) + (path.starts_with('/') ? "" : "/") +
           std::string(path);
  }
  return {};
}

PageText fetchGridPage(std::string_view pageAddress, const ServiceConfig& services,
                       std::stop_token stop) {
  static std::atomic<long long> requestsMade{0};
  const std::string number = formatInteger(++requestsMade);
  const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  const std::string milliseconds =
      formatInteger(std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count());
  return fetchPageText(std::string(pageAddress) + "&_ksTS=" + milliseconds + "_" + number +
                           "&callback=jsonp" + number,
                       services, std::move(stop));
}

}  // namespace shopmover
