#include "sim/heavyDescription.h"

#include <array>
#include <cctype>
#include <cstdint>

#include "sim/pictureFiles.h"
#include "text/gbkText.h"

namespace shopmover::sim {
namespace {

constexpr std::string_view kPictureFolder = "/img/imgextra/i";
constexpr std::string_view kPictureMark = "_h";
constexpr int kFewestPictures = 10;
constexpr int kMostPictures = 30;

constexpr std::array<const char*, 8> kSentences = {
    "本店所有商品均为正品，支持专柜验货，假一赔十，请放心购买。",
    "面料柔软亲肤，透气性好，经过多道工序处理，久穿不起球不变形。",
    "由于显示器不同，图片与实物可能存在轻微色差，请以收到的实物为准。",
    "尺码为平铺测量，可能存在1-3厘米误差，拿不准尺码请咨询客服。",
    "下单后48小时内发货，默认中通快递，偏远地区请联系客服补邮费。",
    "收到商品后如有质量问题，请在七天内联系我们，运费由本店承担。",
    "清洗时请用冷水手洗，不可漂白，不可暴晒，平铺晾干效果最好。",
    "买二件立减十元，满三百元送精美礼品一份，活动时间以页面为准。"};

constexpr std::array<std::array<const char*, 2>, 6> kSpecifications = {{{"品牌", "自由品牌"},
                                                                        {"材质", "棉95% 氨纶5%"},
                                                                        {"产地", "浙江杭州"},
                                                                        {"适用季节", "春秋"},
                                                                        {"风格", "简约 通勤"},
                                                                        {"货号", "HH-2013"}}};

constexpr std::array<const char*, 3> kExtensions = {"jpg", "png", "gif"};
constexpr std::array<PictureKind, 3> kKinds = {PictureKind::jpeg, PictureKind::png,
                                               PictureKind::gif};

// FNV-1a of the item id: what varies one item's description from another's.
uint32_t itemHash(std::string_view id) {
  uint32_t hash = 2166136261u;
  for (const char c : id) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return hash;
}

std::string paragraph(uint32_t hash, int number) {
  std::string text =
      "<p style=\"margin:0 0 10px;line-height:1.8\"><span style=\"font-size:14px;"
      "color:#333333;font-family:microsoft yahei\">";
  for (int k = 0; k < 3; ++k) text += gbk(kSentences[(hash + number * 3 + k) % kSentences.size()]);
  return text + "</span></p>\r\n";
}

std::string specificationTable(const SimItem& item) {
  std::string table =
      "<table border=\"1\" cellpadding=\"4\" cellspacing=\"0\" width=\"750\" "
      "style=\"border-collapse:collapse;font-size:12px\"><tbody>\r\n";
  for (const auto& [name, value] : kSpecifications) {
    table += "<tr><td width=\"150\" bgcolor=\"#f5f5f5\">" + gbk(name) + "</td><td>" + gbk(value) +
             "</td></tr>\r\n";
  }
  table += "<tr><td bgcolor=\"#f5f5f5\">" + gbk("价格") + "</td><td>" + item.price + gbk("元") +
           "</td></tr>\r\n";
  return table + "</tbody></table>\r\n";
}

std::string picture(std::string_view baseUrl, const SimItem& item, uint32_t hash, int number) {
  const std::string path = std::string(kPictureFolder) + formatInteger((hash + number) % 4 + 1) +
                           "/taobao/" + item.id + std::string(kPictureMark) +
                           formatInteger(number) + "." + kExtensions[number % kExtensions.size()];
  return "<p align=\"center\"><img src=\"" + std::string(baseUrl) + path +
         "\" width=\"750\" style=\"display:block\" /></p>\r\n";
}

bool allDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace

std::string heavyDescription(const SimItem& item, int kilobytes, std::string_view baseUrl) {
  const uint32_t hash = itemHash(item.id);
  const int pictures =
      kFewestPictures + static_cast<int>(hash % (kMostPictures - kFewestPictures + 1));
  const size_t wanted = static_cast<size_t>(kilobytes) * 1024;
  std::string text = "<div style=\"width:750px;margin:0 auto\">\r\n";
  text.reserve(wanted + 1024);
  // The text is spread evenly between the pictures, a table now and then.
  int paragraphs = 0;
  for (int number = 0; number < pictures; ++number) {
    const size_t sectionEnd =
        wanted * static_cast<size_t>(number + 1) / static_cast<size_t>(pictures);
    if (number % 4 == 1) text += specificationTable(item);
    while (text.size() < sectionEnd) text += paragraph(hash, paragraphs++);
    text += picture(baseUrl, item, hash, number);
  }
  return text + "</div>";
}

std::optional<SimPicture> heavyDescriptionPicture(std::string_view decodedPath) {
  // "/img/imgextra/iN/taobao/ID_hK.EXT"
  if (!startsWithText(decodedPath, kPictureFolder)) return std::nullopt;
  const size_t name = findLastText(decodedPath, "/");
  const size_t mark = findText(decodedPath, kPictureMark, name);
  const size_t dot = findLastText(decodedPath, ".");
  if (mark == npos || dot == npos || dot < mark ||
      !allDigits(decodedPath.substr(name + 1, mark - name - 1)) ||
      !allDigits(
          decodedPath.substr(mark + kPictureMark.size(), dot - mark - kPictureMark.size()))) {
    return std::nullopt;
  }
  const std::string_view extension = decodedPath.substr(dot + 1);
  for (size_t k = 0; k < kExtensions.size(); ++k) {
    if (extension == kExtensions[k]) {
      return SimPicture{kKinds[k], pictureBytes(kKinds[k], decodedPath)};
    }
  }
  return std::nullopt;
}

}  // namespace shopmover::sim
