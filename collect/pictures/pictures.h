#pragma once
// The picture steps of one item: the description pictures (stored in a
// folder per item and the description's addresses pointed at them), the main
// and the property pictures (stored as .tbi files) and the picture text of
// the package row.
//
// Each call works for one worker on that worker's own record, document and
// matchers; calls of different workers may run at the same time. Whatever the
// worker's log or fetch throws (a stopped run ends its worker that way)
// passes through; nothing here needs cleaning up behind it.

#include <string>
#include <string_view>

#include "collect/item/ItemRecord.h"
#include "collect/options/RunOptions.h"

namespace shopmover {

class PictureNamer;
class RegexMatcher;
class XmlDocument;

// The worker's side of the picture steps.
class PictureWorker {
 public:
  // Appends one log line with this message (GBK, CR LF included).
  virtual void log(std::string_view message) = 0;
  // The bytes of the picture at `address`, or empty bytes.
  virtual std::string fetchPicture(std::string_view address) = 0;

 protected:
  ~PictureWorker() = default;
};

// Everything the picture steps of one item rely on besides the record.
struct PictureJob {
  PictureWorker& worker;
  // The description's matchers, each serving one pattern, so that each is
  // compiled once per worker rather than once per item.
  RegexMatcher& imageMatcher;       // image tags
  RegexMatcher& backgroundMatcher;  // background attributes
  RegexMatcher& characterMatcher;   // Chinese characters in an address
  PictureNamer& namer;
  const RunOptions& options;  // taobaoSpaceOnly and pictureFailurePolicy
  PackageFormat format;
  std::string pictureFolder;  // GBK: PackageDir + PackageBaseName, no closing separator
  int workerNumber = 0;
  int row = 0;
  int total = 0;
};

// Writes a picture file whole, creating or replacing it at once (a reader
// finds the old file or the new one, never a part); false when it could not
// be written. `gbkPath` is a GBK path text.
bool writePictureFile(const std::string& gbkPath, std::string_view bytes);

// The picture text entries: "NAME:1:i:|;" and "NAME:2:0:pid:vid|;" (layout
// 4 marks them ":0:" and ":1:0:"). Layout 67 writes the picture's web
// `address` after the "|".
std::string mainPictureEntry(std::string_view name, int number, PackageFormat format,
                             std::string_view address);
std::string propertyPictureEntry(std::string_view name, std::string_view properties,
                                 PackageFormat format, std::string_view address);

// Stores the pictures of the description's image tags, then of its
// background attributes, and rewrites `item.desc` accordingly. A reference is
// rewritten to the local file only once the file was written (and noted in
// `item.descriptionPictures`); a picture that cannot be stored is kept,
// removed, or fetched once more and then removed, by the failure policy.
// Returns the pictures that could not be stored.
int describePictures(ItemRecord& item, const PictureJob& job);

// Empties `item.pictures`, stores every main picture of the reply and adds
// its entry. A picture still empty when read a second time (or whose file
// cannot be written) gets no file and no entry but a log line; the entries
// of the others are numbered without gaps. Returns the pictures left out.
int mainPictures(ItemRecord& item, const XmlDocument& reply, const PictureJob& job);

// Stores every property picture of the reply and adds its entry, leaving out
// failed pictures as mainPictures does. Returns the pictures left out.
int propertyPictures(ItemRecord& item, const XmlDocument& reply, const PictureJob& job);

}  // namespace shopmover
