#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <map>

#include "collect/pictures/pictureNames.h"
#include "collect/pictures/pictures.h"
#include "platform/atomicFile.h"
#include "platform/runDirectory.h"
#include "tests/support/testFolder.h"
#include "text/RegexMatcher.h"
#include "text/XmlDocument.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

namespace fs = std::filesystem;

// Serves canned pictures and records what the picture steps asked for.
class FakeWorker final : public PictureWorker {
 public:
  // Each fetch of `address` takes the next answer; the last one repeats.
  void serve(const std::string& address, std::deque<std::string> answers) {
    answers_[address] = std::move(answers);
  }
  void log(std::string_view message) override { lines.emplace_back(message); }
  std::string fetchPicture(std::string_view address) override {
    fetched.emplace_back(address);
    auto found = answers_.find(std::string(address));
    if (found == answers_.end()) return {};
    std::string answer = found->second.front();
    if (found->second.size() > 1) found->second.pop_front();
    return answer;
  }

  std::vector<std::string> lines;
  std::vector<std::string> fetched;

 private:
  std::map<std::string, std::deque<std::string>> answers_;
};

const std::string kJpeg("\xFF\xD8\xFF\xE0jpeg-bytes", 14);
const std::string kPng("\x89PNG\r\n\x1A\npng-bytes", 17);

class PicturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    item_.title = gbk("连衣裙 A");
    item_.num_iid = "520000000001";
  }

  PictureJob job(PictureFailurePolicy policy = PictureFailurePolicy::keep,
                 PackageFormat format = PackageFormat::assistant5) {
    settings_.pictureFailurePolicy = policy;
    return PictureJob{worker_,
                      imageMatcher_,
                      backgroundMatcher_,
                      characterMatcher_,
                      namer_,
                      settings_,
                      format,
                      gbkFromPath(folder_),
                      2,
                      7,
                      12};
  }
  std::string descFolder() const { return gbkFromPath(folder_) + "/" + gbk("连衣裙A"); }
  std::string reference(const std::string& address, const std::string& type) const {
    return fileUrl(descFolder() + "/" + md5Short(address) + "." + type);
  }
  std::string fileBytes(const std::string& gbkPath) const {
    std::string bytes;
    EXPECT_TRUE(readWholeFile(pathFromGbk(gbkPath), bytes)) << gbkPath;
    return bytes;
  }
  // A description line of worker 2 for item 7 of 12.
  static std::string line(const std::string& lead, const std::string& tail) {
    return gbk(" 线程：2" + lead + "7/12 个宝贝 描述图片" + tail + "\r\n");
  }

  const TestFolder testFolder_;
  const fs::path folder_ = testFolder_.path();
  ItemRecord item_;
  RunOptions settings_;
  FakeWorker worker_;
  RegexMatcher imageMatcher_;
  RegexMatcher backgroundMatcher_;
  RegexMatcher characterMatcher_;
  PictureNamer namer_;
};

TEST_F(PicturesTest, PictureTextAndFilesInBothLayouts) {
  XmlDocument reply;
  ASSERT_TRUE(reply.load(
      "<item_get_response><item><item_imgs>"
      "<item_img><url>http://p.test/1.jpg</url></item_img>"
      "<item_img><url>http://p.test/2.jpg</url></item_img></item_imgs>"
      "<prop_imgs><prop_img><properties>1627207:28320</properties>"
      "<url>http://p.test/3.png</url></prop_img></prop_imgs></item></item_get_response>"));
  worker_.serve("http://p.test/1.jpg", {kJpeg});
  worker_.serve("http://p.test/3.png", {kPng});

  struct Layout {
    PackageFormat format;
    std::string mainMarker;
    std::string propertyMarker;
  };
  for (const Layout& layout : {Layout{PackageFormat::assistant4, ":0:", ":1:0:"},
                               Layout{PackageFormat::assistant5, ":1:", ":2:0:"}}) {
    item_.pictures = "left over";
    worker_.lines.clear();
    worker_.fetched.clear();
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    EXPECT_EQ(mainPictures(item_, reply, job(PictureFailurePolicy::keep, layout.format)), 1);
    EXPECT_EQ(propertyPictures(item_, reply, job(PictureFailurePolicy::keep, layout.format)), 0);

    // The unreadable second main picture is read twice, then left out.
    const std::vector<std::string> entries = splitText(item_.pictures, "|;");
    ASSERT_EQ(entries.size(), 3u) << item_.pictures;  // two entries and the empty end
    std::vector<std::string> names;
    for (int i = 0; i < 2; ++i) names.push_back(entries[i].substr(0, 32));
    EXPECT_EQ(item_.pictures, names[0] + layout.mainMarker + "0:|;" + names[1] +
                                  layout.propertyMarker + "1627207:28320|;");
    const std::string folder = gbkFromPath(folder_) + "/";
    EXPECT_EQ(fileBytes(folder + names[0] + ".tbi"), kJpeg);
    EXPECT_EQ(fileBytes(folder + names[1] + ".tbi"), kPng);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 2);
    EXPECT_EQ(worker_.fetched,
              (std::vector<std::string>{"http://p.test/1.jpg", "http://p.test/2.jpg",
                                        "http://p.test/2.jpg", "http://p.test/3.png"}));
    EXPECT_EQ(worker_.lines,
              (std::vector<std::string>{
                  gbk("  开始下载 第：7/12  个宝贝   宝贝主图数据！\r\n"),
                  gbk("  正在下载 第：1/2  张 宝贝主图数据... \r\n"),
                  gbk("  正在下载 第：2/2  张 宝贝主图数据... \r\n"),
                  gbk("  第：7/12 个宝贝（ID：520000000001） 第 2 张宝贝主图数据下载失败，"
                      "已从数据包中略去\r\n"),
                  gbk("  下载完毕 第：7/12  个宝贝   宝贝主图数据！\r\n"),
                  gbk("  开始下载 第：7/12  个宝贝   销售属性图片数据！\r\n"),
                  gbk("  正在下载 第：1/1  张 销售属性图片数据... \r\n"),
                  gbk("  下载完毕 第：7/12  个宝贝   销售属性图片数据！\r\n"),
              }));
  }
}

TEST_F(PicturesTest, Layout67WritesEachPicturesWebAddressAfterTheBar) {
  XmlDocument reply;
  ASSERT_TRUE(reply.load(
      "<item_get_response><item><item_imgs>"
      "<item_img><url>https://p.test/1.jpg</url></item_img>"
      "<item_img><url>https://p.test/gone.jpg</url></item_img>"
      "<item_img><url>http://p.test/2.jpg</url></item_img></item_imgs>"
      "<prop_imgs><prop_img><properties>1627207:28320</properties>"
      "<url>https://p.test/3.png</url></prop_img></prop_imgs></item></item_get_response>"));
  worker_.serve("https://p.test/1.jpg", {kJpeg});
  worker_.serve("http://p.test/2.jpg", {kJpeg});
  worker_.serve("https://p.test/3.png", {kPng});

  const PictureJob layout67 = job(PictureFailurePolicy::keep, PackageFormat::assistant67);
  EXPECT_EQ(mainPictures(item_, reply, layout67), 1);
  EXPECT_EQ(propertyPictures(item_, reply, layout67), 0);

  const std::vector<std::string> entries = splitText(item_.pictures, ";");
  ASSERT_EQ(entries.size(), 4u) << item_.pictures;  // three entries and the empty end
  EXPECT_EQ(entries[0].substr(32), ":1:0:|https://p.test/1.jpg");
  EXPECT_EQ(entries[1].substr(32), ":1:1:|http://p.test/2.jpg");
  EXPECT_EQ(entries[2].substr(32), ":2:0:1627207:28320|https://p.test/3.png");
  EXPECT_EQ(entries[3], "");
}

TEST_F(PicturesTest, MainPicturesAreNumberedWithoutTheOnesLeftOut) {
  XmlDocument reply;
  ASSERT_TRUE(
      reply.load("<item_get_response><item><item_imgs>"
                 "<item_img><url>http://p.test/empty.jpg</url></item_img>"
                 "<item_img><url>http://p.test/second-read.jpg</url></item_img>"
                 "<item_img><url>http://p.test/good.jpg</url></item_img></item_imgs>"
                 "</item></item_get_response>"));
  worker_.serve("http://p.test/empty.jpg", {""});
  worker_.serve("http://p.test/second-read.jpg", {"", kPng});
  worker_.serve("http://p.test/good.jpg", {kJpeg});

  EXPECT_EQ(mainPictures(item_, reply, job()), 1);

  // The first good picture becomes the item's main picture.
  const std::vector<std::string> entries = splitText(item_.pictures, "|;");
  ASSERT_EQ(entries.size(), 3u) << item_.pictures;
  EXPECT_EQ(entries[0].substr(32), ":1:0:");
  EXPECT_EQ(entries[1].substr(32), ":1:1:");
  const std::string folder = gbkFromPath(folder_) + "/";
  EXPECT_EQ(fileBytes(folder + entries[0].substr(0, 32) + ".tbi"), kPng);
  EXPECT_EQ(fileBytes(folder + entries[1].substr(0, 32) + ".tbi"), kJpeg);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 2);
  EXPECT_EQ(std::count(worker_.lines.begin(), worker_.lines.end(),
                       gbk("  第：7/12 个宝贝（ID：520000000001） 第 1 张宝贝主图数据下载失败，"
                           "已从数据包中略去\r\n")),
            1);
}

TEST_F(PicturesTest, DescriptionPicturesPointAtTheirLocalFiles) {
  const std::string a = "img.taobao.com/a.jpg";
  const std::string thumb = "img.taobao.com/a.jpg_60x60.jpg";
  const std::string background = "img.taobao.com/bg.png";
  item_.desc = "<p><IMG src=\"\"http://" + a + "\"\"><img src=\"\"http://" + thumb +
               "\"\"></p><td background=\"\"http://" + background + "\"\">" +
               "<IMG src=\"\"http://" + a + "\"\">";
  worker_.serve("http://" + a, {kJpeg});
  worker_.serve("http://" + thumb, {kPng});
  worker_.serve("http://" + background, {kPng});

  describePictures(item_, job());

  EXPECT_EQ(item_.desc, "<p><IMG src=\"\"" + reference(a, "jpg") + "\"\"><img src=\"\"" +
                            reference(thumb, "png") + "\"\"></p><td background=\"\"" +
                            reference(background, "png") + "\"\"><IMG src=\"\"" +
                            reference(a, "jpg") + "\"\">");
  EXPECT_EQ(fileBytes(descFolder() + "/" + md5Short(a) + ".jpg"), kJpeg);
  EXPECT_EQ(fileBytes(descFolder() + "/" + md5Short(background) + ".png"), kPng);
  // One read per picture: the type comes from the stored bytes. The repeated
  // address is matched (and so read) twice.
  EXPECT_EQ(worker_.fetched.size(), 4u);
  EXPECT_EQ(worker_.lines, (std::vector<std::string>{
                               line("  正在下载第:", " 1/3"), line("  正在下载第:", " 2/3"),
                               line("  正在下载第:", " 3/3"), line("  正在下载第:", " 1/1")}));
}

TEST_F(PicturesTest, StoredDescriptionPicturesKeepTheAddressTheirReferenceReplaced) {
  const std::string a = "img.taobao.com/a.jpg";
  const std::string b = "img.taobao.com/b.png";
  const std::string lost = "img.taobao.com/lost.jpg";
  item_.desc = "<IMG src=\"\"//" + a + "\"\"><img src=\"\"HTTPS://" + b +
               "\"\"><img src=\"\"http://" + lost + "\"\">";
  worker_.serve("https://" + a, {kJpeg});
  worker_.serve("https://" + b, {kPng});

  describePictures(item_, job(PictureFailurePolicy::keep));

  // The picture that could not be stored keeps its address in the description.
  ASSERT_EQ(item_.descriptionPictures.size(), 2u);
  EXPECT_EQ(item_.descriptionPictures[0].localReference, reference(a, "jpg"));
  EXPECT_EQ(item_.descriptionPictures[0].address, "//" + a);
  EXPECT_EQ(item_.descriptionPictures[1].localReference, reference(b, "png"));
  EXPECT_EQ(item_.descriptionPictures[1].address, "HTTPS://" + b);
}

TEST_F(PicturesTest, PictureOfNoKnownTypeIsNamedAlikeInTheDescriptionAndOnDisk) {
  // An error page served where a picture should be.
  const std::string page = "img.taobao.com/gone.jpg";
  const std::string html = "<html><head><title>404</title></head></html>";
  item_.desc = "<IMG src=\"\"http://" + page + "\"\">";
  worker_.serve("http://" + page, {html});

  describePictures(item_, job());

  EXPECT_EQ(item_.desc, "<IMG src=\"\"" + reference(page, "3C68746D6C.JPG") + "\"\">");
  EXPECT_EQ(fileBytes(descFolder() + "/" + md5Short(page) + ".3C68746D6C.JPG"), html);
}

TEST_F(PicturesTest, DescriptionWithoutPicturesIsLeftAloneAndMakesNoFolder) {
  item_.desc = "<p>plain text <img src=\"\"/local.jpg\"\"></p>";
  const std::string before = item_.desc;
  describePictures(item_, job());
  EXPECT_EQ(item_.desc, before);
  EXPECT_TRUE(fs::is_empty(folder_));
  EXPECT_TRUE(worker_.lines.empty());
}

TEST_F(PicturesTest, FailedDescriptionPictureFollowsThePolicy) {
  const std::string lost = "img.taobao.com/lost.jpg";
  const std::string imageDesc = "<IMG src=\"\"http://" + lost + "\"\">";
  const std::string backgroundDesc = "<td background=\"\"http://" + lost + "\"\">";
  struct Case {
    const char* name;
    PictureFailurePolicy policy;
    std::string desc;
    std::deque<std::string> answers;
    std::string expectedDesc;
    std::vector<std::string> expectedLines;
    size_t expectedReads;
  };
  const std::string download = line("  正在下载第:", " 1/1");
  const std::string deleted = line("  第:", " 字节集为0 已经删除 1/1");
  const std::string retry = line("  第:", " 字节集为0 正在重新下载 1/1");
  const std::string retryFailed = line("  第:", " 字节集为0 重新下载失败===已经删除图片 1/1");
  const Case cases[] = {
      {"keep", PictureFailurePolicy::keep, imageDesc, {""}, imageDesc, {download}, 1},
      {"remove",
       PictureFailurePolicy::remove,
       "<p>a" + imageDesc + "b</p>",
       {""},
       "<p>ab</p>",
       {download, deleted},
       1},
      {"retry, image tag",
       PictureFailurePolicy::retryThenRemove,
       imageDesc,
       {""},
       "",
       {download, retry},
       2},
      {"retry, background",
       PictureFailurePolicy::retryThenRemove,
       backgroundDesc,
       {""},
       "<td >",
       {download, retry, retryFailed},
       2},
      {"retry succeeds",
       PictureFailurePolicy::retryThenRemove,
       imageDesc,
       {"", kJpeg},
       "<IMG src=\"\"" + reference(lost, "jpg") + "\"\">",
       {download, retry},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    item_.desc = c.desc;
    worker_ = FakeWorker();
    worker_.serve("http://" + lost, c.answers);
    describePictures(item_, job(c.policy));
    EXPECT_EQ(item_.desc, c.expectedDesc);
    EXPECT_EQ(worker_.lines, c.expectedLines);
    EXPECT_EQ(worker_.fetched.size(), c.expectedReads);
  }
}

TEST_F(PicturesTest, PictureThatCannotBeWrittenKeepsItsRemoteAddress) {
  const std::string a = "img.taobao.com/a.jpg";
  item_.desc = "<IMG src=\"\"http://" + a + "\"\">";
  worker_.serve("http://" + a, {kJpeg});
  PictureJob unwritable = job();
  // A file where the picture folder should be: nothing can be created inside.
  ASSERT_TRUE(writeFileAtomically(folder_ / "blocked", "x"));
  unwritable.pictureFolder = gbkFromPath(folder_ / "blocked");
  describePictures(item_, unwritable);
  EXPECT_EQ(item_.desc, "<IMG src=\"\"http://" + a + "\"\">");
}

TEST_F(PicturesTest, PictureSpaceOnlySkipsOtherHostsAndTreatsEmptyPicturesAsFailed) {
  settings_.taobaoSpaceOnly = true;
  const std::string other = "example.com/x.jpg";
  const std::string empty = "img.taobao.com/empty.jpg";
  item_.desc = "<IMG src=\"\"http://" + other + "\"\"><IMG src=\"\"http://" + empty + "\"\">";
  describePictures(item_, job(PictureFailurePolicy::remove));
  EXPECT_EQ(item_.desc, "<IMG src=\"\"http://" + other + "\"\">");
  EXPECT_TRUE(fs::is_empty(pathFromGbk(descFolder())));
  EXPECT_EQ(worker_.fetched, std::vector<std::string>{"http://" + empty});
  EXPECT_EQ(worker_.lines,
            (std::vector<std::string>{line("  正在下载第:", " 1/2  非淘宝空间图片 已跳过"),
                                      line("  正在下载第:", " 2/2"),
                                      line("  第:", " 字节集为0 已经删除 2/2")}));
}

TEST_F(PicturesTest, AddressesAreReadWithoutAmpersandEscapesAndWithChineseEncoded) {
  const std::string escaped = "img.taobao.com/a.jpg?w=1&amp;h=2";
  const std::string chinese = "img.taobao.com/" + gbk("图片") + ".jpg";
  item_.desc = "<IMG src=\"\"http://" + escaped + "\"\"><IMG src=\"\"http://" + chinese + "\"\">";
  worker_.serve("http://img.taobao.com/a.jpg?w=1&h=2", {kJpeg});
  worker_.serve("http://" + chinese, {kPng});
  worker_.serve("http://img.taobao.com/%CD%BC%C6%AC.jpg", {kJpeg});

  describePictures(item_, job());

  EXPECT_EQ(worker_.fetched,
            (std::vector<std::string>{"http://img.taobao.com/a.jpg?w=1&h=2", "http://" + chinese,
                                      "http://img.taobao.com/%CD%BC%C6%AC.jpg"}));
  // The type comes from the plain address, the stored bytes from the encoded one;
  // the reference is made from the address as the description has it.
  EXPECT_EQ(item_.desc, "<IMG src=\"\"" + reference(escaped, "jpg") + "\"\"><IMG src=\"\"" +
                            reference(chinese, "png") + "\"\">");
  EXPECT_EQ(fileBytes(descFolder() + "/" + md5Short(chinese) + ".png"), kJpeg);
}

TEST_F(PicturesTest, HttpsAndProtocolRelativePicturesAreReadOverHttpsAndReplacedWhole) {
  struct Case {
    const char* name;
    std::string desc;         // {} stands for the address as written
    std::string written;      // the address as the description writes it
    std::string fetched;      // the address read
    std::string afterScheme;  // what the file name is made from
  };
  const Case cases[] = {
      {"https image", "<p><IMG alt=\"\"x\"\" src=\"\"{}\"\"></p>",
       "https://img.alicdn.com/imgextra/a.jpg", "https://img.alicdn.com/imgextra/a.jpg",
       "img.alicdn.com/imgextra/a.jpg"},
      {"upper-case scheme", "<img src=\"\"{}\"\">", "HTTPS://img.alicdn.com/b.jpg",
       "https://img.alicdn.com/b.jpg", "img.alicdn.com/b.jpg"},
      {"protocol-relative image", "<IMG src=\"\"{}\"\">", "//gd1.alicdn.com/c.jpg?w=1&amp;h=2",
       "https://gd1.alicdn.com/c.jpg?w=1&h=2", "gd1.alicdn.com/c.jpg?w=1&amp;h=2"},
      {"https background", "<td background=\"\"{}\"\">", "https://img.taobao.com/bg.jpg",
       "https://img.taobao.com/bg.jpg", "img.taobao.com/bg.jpg"},
      {"protocol-relative background", "<td background=\"\"{}\"\">", "//img.taobao.com/bg.jpg",
       "https://img.taobao.com/bg.jpg", "img.taobao.com/bg.jpg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    worker_ = FakeWorker();
    worker_.serve(c.fetched, {kJpeg});
    item_.desc = replaceAll(c.desc, "{}", c.written);
    describePictures(item_, job());
    EXPECT_EQ(item_.desc, replaceAll(c.desc, "{}", reference(c.afterScheme, "jpg")));
    EXPECT_EQ(worker_.fetched, std::vector<std::string>{c.fetched});
    EXPECT_EQ(fileBytes(descFolder() + "/" + md5Short(c.afterScheme) + ".jpg"), kJpeg);
  }
}

TEST_F(PicturesTest, ProtocolRelativeAddressLeavesTheSameAddressWithASchemeToItsOwnMatch) {
  const std::string picture = "img.taobao.com/c.jpg";
  item_.desc = "<IMG src=\"\"//" + picture + "\"\"><IMG src=\"\"http://" + picture +
               "\"\"><IMG src=\"\"https://" + picture + "\"\">";
  worker_.serve("https://" + picture, {kPng});
  worker_.serve("http://" + picture, {kJpeg});

  describePictures(item_, job());

  // All three name one file; each occurrence is rewritten by its own match.
  const std::string local = reference(picture, "png");
  EXPECT_EQ(item_.desc, "<IMG src=\"\"" + reference(picture, "png") + "\"\"><IMG src=\"\"" +
                            reference(picture, "jpg") + "\"\"><IMG src=\"\"" + local + "\"\">");
  EXPECT_EQ(worker_.fetched, (std::vector<std::string>{"https://" + picture, "http://" + picture,
                                                       "https://" + picture}));
}

TEST_F(PicturesTest, FailedHttpsPictureIsRemovedWithItsScheme) {
  const std::string lost = "img.alicdn.com/lost.jpg";
  item_.desc = "<IMG src=\"\"https://" + lost + "\"\"><IMG src=\"\"//" + lost + "\"\">";
  describePictures(item_, job(PictureFailurePolicy::remove));
  EXPECT_EQ(item_.desc, "");
  EXPECT_EQ(worker_.fetched, (std::vector<std::string>{"https://" + lost, "https://" + lost}));
}

TEST_F(PicturesTest, PictureSpaceOnlyKnowsTheMarketplacesPictureHosts) {
  settings_.taobaoSpaceOnly = true;
  const std::string cdn = "img.alicdn.com/a.jpg";
  const std::string space = "img01.taobaocdn.com/b.jpg";
  const std::string other = "alicdn.example/c.jpg";  // "alicdn" alone is not enough
  item_.desc = "<IMG src=\"\"https://" + cdn + "\"\"><IMG src=\"\"//" + space +
               "\"\"><IMG src=\"\"https://" + other + "\"\">";
  worker_.serve("https://" + cdn, {kJpeg});
  worker_.serve("https://" + space, {kJpeg});
  describePictures(item_, job());
  EXPECT_EQ(item_.desc, "<IMG src=\"\"" + reference(cdn, "jpg") + "\"\"><IMG src=\"\"" +
                            reference(space, "jpg") + "\"\"><IMG src=\"\"https://" + other +
                            "\"\">");
  EXPECT_EQ(worker_.lines.back(), line("  正在下载第:", " 3/3  非淘宝空间图片 已跳过"));
}

}  // namespace
}  // namespace shopmover
