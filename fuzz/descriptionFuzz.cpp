// The passes over an item's description, other people's HTML: the seller's
// replacements outside its tags, the cleaning, the picture pass that stores
// the pictures it finds and points the description at them (each failure
// policy, fetches that come or fail), and the mobile description built from
// the result. The input is the item's title (first line), up to three words
// to replace (second line, split at tabs) and the description (the rest); its
// first byte chooses the policy, the picture-space mode and which fetches
// come. Besides any crash:
// - replacing words with themselves changes nothing, replacements never
//   change a tag, and a description without tags is replaced whole;
// - every picture that came is stored in the picture folder (never outside
//   it, whatever the title), the description points only at stored files,
//   and with nothing stored under "keep" it stays as it was;
// - the mobile description is "<wapDesc>" followed by <img> and <txt>
//   elements of escaped text and web addresses, then "</wapDesc>", or nothing.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "collect/item/contentRules.h"
#include "collect/package/wirelessDescription.h"
#include "collect/pictures/pictureNames.h"
#include "collect/pictures/pictures.h"
#include "fuzz/fuzzSupport.h"
#include "platform/runDirectory.h"
#include "text/RegexMatcher.h"
#include "text/gbkText.h"

namespace {

using shopmover::npos;
using shopmover::PictureFailurePolicy;
using shopmover::RunOptions;
using shopmover::fuzz::ExactBytes;
using shopmover::fuzz::require;

// The tags of a description as the replacements see them: from "<" or
// "&lt;" to the next ">" or "&gt;".
std::vector<std::string> tagsOf(std::string_view text) {
  std::vector<std::string> tags;
  size_t from = 0;
  while (true) {
    const size_t plain = shopmover::findText(text, "<", from);
    const size_t escaped = shopmover::findText(text, "&lt;", from);
    const size_t open = std::min(plain, escaped);
    if (open == npos) break;
    const size_t afterOpen = open + (open == plain ? 1 : 4);
    const size_t plainClose = shopmover::findText(text, ">", afterOpen);
    const size_t escapedClose = shopmover::findText(text, "&gt;", afterOpen);
    const size_t close = std::min(plainClose, escapedClose);
    if (close == npos) break;
    const size_t end = close + (close == plainClose ? 1 : 4);
    tags.emplace_back(text.substr(open, end - open));
    from = end;
  }
  return tags;
}

void checkReplacements(std::string_view description, const std::vector<std::string>& words) {
  RunOptions same;
  RunOptions marked;
  bool wordsTouchTags = false;
  for (size_t i = 0; i < words.size() && i < 3; ++i) {
    same.replaceFrom[i] = same.replaceTo[i] = words[i];
    marked.replaceFrom[i] = words[i];
    marked.replaceTo[i] = std::string(i + 1, 'Q');
    wordsTouchTags = wordsTouchTags || words[i].find_first_of("<>&;") != std::string::npos;
  }
  require(shopmover::applyReplacementsOutsideTags(description, same) == description,
          "words replaced with themselves change nothing");
  const std::string replaced = shopmover::applyReplacementsOutsideTags(description, marked);
  if (!wordsTouchTags) {
    require(tagsOf(replaced) == tagsOf(description), "replacements never change a tag");
  }
  if (description.find_first_of("<>&") == std::string_view::npos) {
    require(replaced == shopmover::applyReplacements(description, marked),
            "a description without tags is replaced whole");
  }
}

// Fetches that come or fail as the input's first byte says.
class Pictures final : public shopmover::PictureWorker {
 public:
  explicit Pictures(uint8_t which) : which_(which) {}
  void log(std::string_view) override {}
  std::string fetchPicture(std::string_view) override {
    const bool comes = which_ == 0 ? false : which_ == 1 ? true : (++fetches_ % 2) == 0;
    if (comes) ++came_;
    return comes ? std::string("\x89PNG\r\n\x1a\n....", 12) : std::string();
  }
  int came() const { return came_; }

 private:
  uint8_t which_;
  int fetches_ = 0;
  int came_ = 0;
};

bool insideFolder(const std::string& gbkFile, const std::filesystem::path& folder) {
  const std::filesystem::path relative =
      shopmover::pathFromGbk(gbkFile).lexically_normal().lexically_relative(folder);
  return !relative.empty() && *relative.begin() != ".." && relative.is_relative();
}

void checkWirelessDescription(std::string_view built) {
  if (built.empty()) return;
  require(built.starts_with("<wapDesc>") && built.ends_with("</wapDesc>"),
          "a mobile description is one wapDesc element");
  std::string_view parts = built.substr(9, built.size() - 9 - 10);
  require(!parts.empty(), "a mobile description holds a picture or a text");
  while (!parts.empty()) {
    const bool picture = parts.starts_with("<img>");
    require(picture || parts.starts_with("<txt>"), "a wapDesc holds img and txt elements");
    const std::string_view closing = picture ? "</img>" : "</txt>";
    const size_t end = parts.find(closing);
    require(end != std::string_view::npos, "each element is closed");
    const std::string_view content = parts.substr(5, end - 5);
    require(!content.empty() && content.find_first_of("<>") == std::string_view::npos,
            "an element holds escaped text");
    for (size_t amp = content.find('&'); amp != std::string_view::npos;
         amp = content.find('&', amp + 1)) {
      const std::string_view rest = content.substr(amp);
      require(rest.starts_with("&amp;") || rest.starts_with("&lt;") || rest.starts_with("&gt;"),
              "every & in an element starts a reference", built);
    }
    if (picture) {
      require(shopmover::startsWithText(content, "http://", true) ||
                  shopmover::startsWithText(content, "https://", true),
              "a picture is a web address");
    }
    parts.remove_prefix(end + closing.size());
  }
}

void checkPicturePass(std::string_view title, std::string_view description, uint8_t choice) {
  RunOptions options;
  options.downloadDescPictures = true;
  options.pictureFailurePolicy = static_cast<PictureFailurePolicy>(1 + (choice & 3) % 3);
  options.taobaoSpaceOnly = choice & 4;
  Pictures pictures(static_cast<uint8_t>((choice >> 3) % 3));
  // Kept from one input to the next, as a worker keeps its own: each
  // compiles its pattern once.
  static shopmover::RegexMatcher images, backgrounds, characters;
  shopmover::PictureNamer namer;
  const std::filesystem::path folder = shopmover::fuzz::scratchFolder() / "pictures";
  std::filesystem::create_directories(folder);
  const shopmover::PictureJob job{.worker = pictures,
                                  .imageMatcher = images,
                                  .backgroundMatcher = backgrounds,
                                  .characterMatcher = characters,
                                  .namer = namer,
                                  .options = options,
                                  .format = shopmover::PackageFormat::assistant5,
                                  .pictureFolder = shopmover::gbkFromPath(folder),
                                  .workerNumber = 1,
                                  .row = 1,
                                  .total = 1};
  shopmover::ItemRecord item;
  item.title = std::string(title);
  item.desc = shopmover::cleanDescription(description);
  const std::string before = item.desc;
  const int failed = shopmover::describePictures(item, job);

  require(failed >= 0, "a count of failures is never negative");
  require(item.descriptionPictures.size() == item.pictureFiles.size(),
          "every picture stored is noted once");
  for (const std::string& file : item.pictureFiles) {
    require(insideFolder(file, folder), "a description picture is stored in the picture folder");
  }
  if (pictures.came() == 0 && options.pictureFailurePolicy == PictureFailurePolicy::keep) {
    require(item.desc == before && failed >= 0, "with nothing stored, keep changes nothing");
  }
  if (!shopmover::containsText(before, "file:", true)) {
    for (size_t at = shopmover::findTextIgnoreCase(item.desc, "file:"); at != npos;
         at = shopmover::findTextIgnoreCase(item.desc, "file:", at + 1)) {
      bool stored = false;
      for (const shopmover::StoredDescriptionPicture& picture : item.descriptionPictures) {
        stored =
            stored || std::string_view(item.desc).substr(at).starts_with(picture.localReference);
      }
      require(stored, "the description points only at stored files");
    }
  }
  checkWirelessDescription(shopmover::wirelessDescription(item.desc, item.descriptionPictures));
  shopmover::fuzz::clearScratchFolder();
}

std::vector<std::string> wordsOf(std::string_view line) {
  std::vector<std::string> words;
  for (size_t from = 0; words.size() < 3;) {
    const size_t tab = line.find('\t', from);
    words.emplace_back(line.substr(from, tab == std::string_view::npos ? npos : tab - from));
    if (tab == std::string_view::npos) break;
    from = tab + 1;
  }
  return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const size_t titleEnd = std::min(rest.find('\n'), rest.size());
  const ExactBytes title(rest.substr(0, titleEnd));
  rest.remove_prefix(std::min(titleEnd + 1, rest.size()));
  const size_t wordsEnd = std::min(rest.find('\n'), rest.size());
  const std::vector<std::string> words = wordsOf(rest.substr(0, wordsEnd));
  const ExactBytes description(rest.substr(std::min(wordsEnd + 1, rest.size())));

  checkReplacements(description.view(), words);
  checkWirelessDescription(shopmover::wirelessDescription(description.view(), {}));
  checkPicturePass(title.view(), description.view(), data[0]);
  return 0;
}
