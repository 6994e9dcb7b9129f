#include "collect/pictures/pictures.h"

#include <atomic>
#include <filesystem>
#include <fstream>

#include "collect/package/packagePath.h"
#include "collect/pictures/pictureNames.h"
#include "platform/runDirectory.h"
#include "text/XmlDocument.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

bool isLayout4(PackageFormat format) { return format == PackageFormat::assistant4; }

// "|", the web address where the layout carries it, and the closing ";".
std::string entryEnd(PackageFormat format, std::string_view address) {
  std::string end = "|";
  if (format == PackageFormat::assistant67) end += address;
  end += ';';
  return end;
}

std::string progress(long long done, long long total) {
  return formatInteger(done) + "/" + formatInteger(total);
}

// The reply lists the main pictures under "item_imgs" and the property
// pictures under "prop_imgs"; both are stored the same way, as .tbi files
// named afresh for each picture.
struct PictureList {
  std::string_view path;
  std::string_view kind;  // UTF-8 caption in the log lines
  bool withProperties;
};

// Stores the pictures of one list and returns how many were left out. A
// picture that comes back empty is read once more; one still empty, or one
// whose file cannot be written, is left out of the picture text, so that the
// listing tool never takes an empty file for the item's picture; the main
// pictures that remain are numbered without gaps.
int storeListedPictures(ItemRecord& item, const XmlDocument& reply, const PictureJob& job,
                        const PictureList& list) {
  const std::string itemProgress = progress(job.row, job.total);
  const std::string kind(list.kind);
  job.worker.log(gbk("  开始下载 第：" + itemProgress + "  个宝贝   " + kind + "！\r\n"));
  const int count = reply.childCount(list.path);
  int stored = 0;
  for (int i = 1; i <= count; ++i) {
    job.worker.log(gbk("  正在下载 第：" + progress(i, count) + "  张 " + kind + "... \r\n"));
    const std::string picture = std::string(list.path) + "/@" + formatInteger(i);
    const std::string address = reply.valueAt(picture + "/url");
    std::string bytes = job.worker.fetchPicture(address);
    if (bytes.empty()) bytes = job.worker.fetchPicture(address);
    // A name is fresh within the run; one that an older package's picture
    // happens to bear is passed over, so that the older package keeps its own.
    std::string name;
    std::string file;
    std::error_code ignored;
    do {
      name = job.namer.nextName(item.title, item.num_iid);
      file = job.pictureFolder + std::string(pathSeparator()) + name + ".tbi";
    } while (std::filesystem::exists(pathFromGbk(file), ignored));
    if (bytes.empty() || !writePictureFile(file, bytes)) {
      job.worker.log(gbk("  第：" + itemProgress + " 个宝贝（ID：") + item.num_iid +
                     gbk("） 第 " + formatInteger(i) + " 张" + kind +
                         (bytes.empty() ? "下载失败" : "无法保存") + "，已从数据包中略去\r\n"));
      continue;
    }
    ++stored;
    item.pictures += list.withProperties
                         ? propertyPictureEntry(name, reply.valueAt(picture + "/properties"),
                                                job.format, address)
                         : mainPictureEntry(name, stored, job.format, address);
    item.pictureFiles.push_back(file);
  }
  job.worker.log(gbk("  下载完毕 第：" + itemProgress + "  个宝贝   " + kind + "！\r\n"));
  return count - stored;
}

}  // namespace

bool writePictureFile(const std::string& gbkPath, std::string_view bytes) {
  // Pictures are written without the flush to disk that the package file
  // gets: a run stores thousands of them. They are written beside and renamed
  // into place, so that a description picture that an older package shares
  // is whole at every moment. The temporary name keeps the picture's own
  // form (a .tbi file, or a description picture's digits and type), so that
  // one left behind is removed with the pictures no package names.
  static std::atomic<unsigned long long> serial{0};
  const std::filesystem::path target = pathFromGbk(gbkPath);
  std::filesystem::path temporary = target;
  temporary.replace_filename(target.stem().native() +
                             std::filesystem::path(".part" + std::to_string(serial++)).native() +
                             target.extension().native());
  std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file.close();
  std::error_code error;
  if (!file.fail()) std::filesystem::rename(temporary, target, error);
  if (file.fail() || error) {
    std::filesystem::remove(temporary, error);
    return false;
  }
  return true;
}

std::string mainPictureEntry(std::string_view name, int number, PackageFormat format,
                             std::string_view address) {
  std::string entry(name);
  entry += isLayout4(format) ? ":0:" : ":1:";
  entry += formatInteger(number - 1);
  entry += ':';
  entry += entryEnd(format, address);
  return entry;
}

std::string propertyPictureEntry(std::string_view name, std::string_view properties,
                                 PackageFormat format, std::string_view address) {
  std::string entry(name);
  entry += isLayout4(format) ? ":1:0:" : ":2:0:";
  entry += properties;
  entry += entryEnd(format, address);
  return entry;
}

int mainPictures(ItemRecord& item, const XmlDocument& reply, const PictureJob& job) {
  item.pictures.clear();
  return storeListedPictures(item, reply, job,
                             {"item_get_response/item/item_imgs", "宝贝主图数据", false});
}

int propertyPictures(ItemRecord& item, const XmlDocument& reply, const PictureJob& job) {
  return storeListedPictures(item, reply, job,
                             {"item_get_response/item/prop_imgs", "销售属性图片数据", true});
}

}  // namespace shopmover
