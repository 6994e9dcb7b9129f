#include <filesystem>
#include <system_error>
#include <vector>

#include "collect/pictures/pictureNames.h"
#include "collect/pictures/pictures.h"
#include "platform/runDirectory.h"
#include "text/RegexMatcher.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

// Picture addresses come as "http://…", "https://…" or protocol-relative
// "//…". Group 1 is the scheme as written ("http:", "https:" or nothing),
// group 2 the address after the "//".
// The first quoted such address inside an image tag.
constexpr std::string_view kImagePattern = R"re(<IMG .*?"(https?:|)//(.*?)".*?>)re";
// A background attribute; its quotes are doubled by the description's cleaning.
constexpr std::string_view kBackgroundPattern = R"re(background=""(https?:|)//(.*?)"")re";
// One Chinese character, which a picture address has to carry percent-encoded.
constexpr std::string_view kChinesePattern = R"re(([\u4e00-\u9fa5]))re";

// The picture space's own hosts; any other picture is skipped in the
// picture-space-only mode.
bool isPictureSpaceAddress(std::string_view address) {
  return containsText(address, "taobao") || containsText(address, "alicdn.com");
}

// A picture address as matched: its scheme part as written ("http://",
// "https://", any case, or "//") and the rest, which names the picture file.
struct MatchedAddress {
  std::string scheme;
  std::string rest;

  // Protocol-relative addresses are read over https, as a browser on the
  // marketplace's https pages reads them.
  std::string_view fetchScheme() const {
    return equalsIgnoreCase(scheme, "http://") ? "http://" : "https://";
  }
};

// One run of the description pass over one pattern.
class DescriptionRun {
 public:
  DescriptionRun(ItemRecord& item, const PictureJob& job, bool backgroundRun)
      : item_(item), job_(job), backgroundRun_(backgroundRun) {}

  // The pictures that could not be stored; kept as remote references or
  // removed by the failure policy.
  int failed() const { return failed_; }

  void storeMatches(std::string_view pattern) {
    RegexMatcher& matcher = backgroundRun_ ? job_.backgroundMatcher : job_.imageMatcher;
    if (matcher.pattern() != pattern) matcher.create(pattern);
    matchCount_ = matcher.execute(item_.desc);
    if (matchCount_ <= 0) return;
    // The addresses as matched now; rewriting the description later does not
    // change them.
    std::vector<MatchedAddress> addresses;
    for (int k = 1; k <= matchCount_; ++k) {
      addresses.push_back({matcher.subMatch(k, 1) + "//", matcher.subMatch(k, 2)});
    }
    folder_ = descriptionPictureFolder(job_.pictureFolder, item_.title);
    std::error_code ignored;
    std::filesystem::create_directory(pathFromGbk(folder_), ignored);
    for (int k = 1; k <= matchCount_; ++k) storePicture(k, addresses[k - 1]);
  }

 private:
  void storePicture(int k, const MatchedAddress& matched) {
    const std::string& address = matched.rest;
    const bool spaceOnly = job_.options.taobaoSpaceOnly;
    if (spaceOnly && !isPictureSpaceAddress(address)) {
      log(k, "  正在下载第:", "  非淘宝空间图片 已跳过");
      return;
    }
    log(k, "  正在下载第:", "");
    const std::string_view scheme = matched.fetchScheme();
    const std::string plainAddress = std::string(scheme) + replaceAll(address, "amp;", "");
    const std::string storingAddress =
        spaceOnly ? plainAddress : addressForStoring(scheme, address);
    // The type comes from a separate read only where the stored bytes come
    // from another address; otherwise one read serves both. A type read that
    // brought no picture leaves the type to the stored bytes.
    std::string typeSource;
    const bool separateTypeRead = storingAddress != plainAddress;
    if (separateTypeRead) typeSource = job_.worker.fetchPicture(plainAddress);

    // An empty picture is never stored: the failure policy decides what
    // becomes of its reference.
    auto tryToStore = [&] {
      const std::string bytes = job_.worker.fetchPicture(storingAddress);
      if (bytes.empty()) return false;
      const std::string type = pictureType(typeSource.empty() ? bytes : typeSource);
      const std::string file = descriptionPictureFile(folder_, address, type);
      // An item of the same title, in this run or an older package, may have
      // stored the same picture there.
      std::error_code ignored;
      const bool shared = std::filesystem::exists(pathFromGbk(file), ignored);
      if (!writePictureFile(file, bytes)) return false;
      item_.pictureFiles.push_back(file);
      if (shared) item_.sharedPictureFiles.push_back(file);
      const std::string reference = fileUrl(file);
      replaceAddress(matched, reference);
      item_.descriptionPictures.push_back({reference, matched.scheme + matched.rest});
      return true;
    };
    if (tryToStore()) return;

    ++failed_;
    switch (job_.options.pictureFailurePolicy) {
      case PictureFailurePolicy::remove:
        removeReferences(matched);
        log(k, "  第:", " 字节集为0 已经删除 ", true);
        return;
      case PictureFailurePolicy::retryThenRemove:
        log(k, "  第:", " 字节集为0 正在重新下载 ", true);
        if (tryToStore()) {
          --failed_;
          return;
        }
        removeReferences(matched);
        if (backgroundRun_) log(k, "  第:", " 字节集为0 重新下载失败===已经删除图片 ", true);
        return;
      default:  // keep: the description goes on pointing at the remote picture
        return;
    }
  }

  // The address with every Chinese character percent-encoded; the plain
  // address without "amp;" when it holds none.
  std::string addressForStoring(std::string_view scheme, const std::string& address) {
    RegexMatcher& characters = job_.characterMatcher;
    if (characters.pattern() != kChinesePattern) characters.create(kChinesePattern);
    const int count = characters.execute(address);
    if (count <= 0) return std::string(scheme) + replaceAll(address, "amp;", "");
    std::string encoded = address;
    for (int j = 1; j <= count; ++j) {
      const std::string character = characters.subMatch(j, 1);
      encoded = replaceAll(encoded, character, percentEncodeEveryByte(character));
    }
    return std::string(scheme) + encoded;
  }

  // Only whole addresses are replaced, their scheme included: an occurrence
  // counts when its closing quote follows, so ".../a.jpg" leaves
  // ".../a.jpg_60x60.jpg" alone. A protocol-relative address also needs its
  // opening quote, so that "//host/a.jpg" leaves "http://host/a.jpg" alone.
  void replaceAddress(const MatchedAddress& matched, const std::string& replacement) {
    const std::string opening = matched.scheme == "//" ? "\"" : "";
    item_.desc = replaceAll(item_.desc, opening + matched.scheme + matched.rest + "\"",
                            opening + replacement + "\"", true);
  }

  // Takes a lost picture out of the description: every image tag that refers
  // to it, whole, or in the background run every background attribute. An
  // empty address left behind would make the listing tool show a broken
  // picture.
  void removeReferences(const MatchedAddress& matched) {
    const std::string address = matched.scheme + matched.rest;
    if (backgroundRun_) {
      item_.desc = replaceAll(item_.desc, "background=\"\"" + address + "\"\"", "", true);
      return;
    }
    const std::string opening = matched.scheme == "//" ? "\"" : "";
    const std::string quoted = opening + address + "\"";
    size_t at = findTextIgnoreCase(item_.desc, quoted);
    while (at != npos) {
      const std::string_view before = std::string_view(item_.desc).substr(0, at);
      const size_t tagStart = findLastText(before, "<");
      const bool insideTag = tagStart != npos && findText(before, ">", tagStart) == npos;
      const size_t tagEnd = findText(item_.desc, ">", at + quoted.size());
      if (!insideTag || tagEnd == npos) {
        // Not inside a tag: only the address goes.
        item_.desc.erase(at + opening.size(), address.size());
        at = findTextIgnoreCase(item_.desc, quoted, at + 1);
        continue;
      }
      item_.desc.erase(tagStart, tagEnd + 1 - tagStart);
      at = findTextIgnoreCase(item_.desc, quoted, tagStart);
    }
  }

  // The description lines: " 线程：w" + lead + "r/T 个宝贝 描述图片" + ...
  // Progress k/n stands after the tail, or before it (`progressLast`).
  void log(int k, std::string_view lead, std::string_view tail, bool progressLast = false) {
    const std::string matchProgress = formatInteger(k) + "/" + formatInteger(matchCount_);
    std::string message = " 线程：" + formatInteger(job_.workerNumber) + std::string(lead) +
                          formatInteger(job_.row) + "/" + formatInteger(job_.total) +
                          " 个宝贝 描述图片";
    message +=
        progressLast ? std::string(tail) + matchProgress : " " + matchProgress + std::string(tail);
    message += "\r\n";
    job_.worker.log(gbk(message));
  }

  ItemRecord& item_;
  const PictureJob& job_;
  const bool backgroundRun_;
  int matchCount_ = 0;
  int failed_ = 0;
  std::string folder_;
};

}  // namespace

int describePictures(ItemRecord& item, const PictureJob& job) {
  DescriptionRun images(item, job, false);
  images.storeMatches(kImagePattern);
  DescriptionRun backgrounds(item, job, true);
  backgrounds.storeMatches(kBackgroundPattern);
  return images.failed() + backgrounds.failed();
}

}  // namespace shopmover
