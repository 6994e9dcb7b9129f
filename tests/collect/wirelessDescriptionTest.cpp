/*
 * Tests wirelessDescription, which turns a cleaned GBK description into its mobile form. That form
 * is a wapDesc element holding txt and img children in the order the text runs and pictures
 * appear. It is an empty text when the description has neither. cleanedAsRead rebuilds the input
 * as the picture pass receives it: markup escaped as in the gateway's reply, then passed through
 * cleanDescription.
 */
#include <gtest/gtest.h>

#include <vector>

#include "collect/item/contentRules.h"
#include "collect/package/wirelessDescription.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

// A description as the picture pass gets it: the seller's HTML (UTF-8), as the
// gateway's reply writes it (references for "&", "<", ">" and double quotes,
// which the reader keeps), cleaned.
std::string cleanedAsRead(std::string_view html) {
  // "&" is replaced first. Replacing it after the others would turn the "&lt;" just written into
  // "&amp;lt;".
  std::string reply = replaceAll(html, "&", "&amp;");
  reply = replaceAll(reply, "<", "&lt;");
  reply = replaceAll(reply, ">", "&gt;");
  reply = replaceAll(reply, "\"", "&quot;");
  return cleanDescription(gbk(reply));
}

TEST(WirelessDescription, FollowsTheCleanedDescriptionsPicturesAndTexts) {
  struct Case {
    const char* name;
    std::string html;      // UTF-8, as the seller wrote it
    std::string expected;  // UTF-8
  };
  const Case cases[] = {
      {"pictures and texts interleaved",
       "<p>一</p><img src=\"https://a.example/1.jpg\"><p>二</p>\r\n<img "
       "src=\"http://a.example/2.jpg\">",
       "<wapDesc><txt>一</txt><img>https://a.example/1.jpg</img><txt>二</txt>"
       "<img>http://a.example/2.jpg</img></wapDesc>"},
      {"nested tags", "<div><p><b>粗</b>体 <span style=\"color:red\">红</span></p></div>",
       "<wapDesc><txt>粗</txt><txt>体</txt><txt>红</txt></wapDesc>"},
      {"references of the reply and of the page, and quotes",
       "<p>A&amp;B&nbsp;&#20013; &hellip;&ldquo;引&rdquo; a &lt; b, \"c\"</p>",
       "<wapDesc><txt>A&amp;B 中 …“引” a &lt; b， \"c\"</txt></wapDesc>"},
      {"runs of white space alone", "<p> </p>\r\n<p>&nbsp;\t</p><p>　</p><br/>\n", ""},
      {"only pictures",
       "<img src=\"https://a.example/1.jpg\"><IMG border=0 src=\"//a.example/2.jpg\">",
       "<wapDesc><img>https://a.example/1.jpg</img><img>https://a.example/2.jpg</img></wapDesc>"},
      {"only text", "纯文字说明", "<wapDesc><txt>纯文字说明</txt></wapDesc>"},
      {"empty", "", ""},
      {"the first web address of a tag, its references decoded",
       "<img alt=\"\" data-x=\"a\" src=\"//img.example/a.jpg?x=1&amp;y=2\" "
       "data-src=\"https://img.example/b.jpg\">",
       "<wapDesc><img>https://img.example/a.jpg?x=1&amp;y=2</img></wapDesc>"},
      {"image tags without a web address and other tags",
       "<img src=\"/local.jpg\"><img><image src=\"https://a.example/1.jpg\"><imgx "
       "src=\"https://a.example/2.jpg\">",
       ""},
      {"an opening without a closing is text", "a < b", "<wapDesc><txt>a &lt; b</txt></wapDesc>"},
  };
  for (const Case& c : cases) {
    // No stored pictures are given, so each img takes its address from its tag. The cases show
    // several rules. Text is split at tags and trimmed, and runs that are only white space vanish.
    // A "//" address gains https. Only the first web address of a real img tag counts. The tags
    // "image" and "imgx" give nothing.
    EXPECT_EQ(wirelessDescription(cleanedAsRead(c.html), {}), gbk(c.expected)) << c.name;
  }
}

TEST(WirelessDescription, GivesAStoredPictureByTheAddressItsReferenceReplaced) {
  // Each entry pairs the local reference the picture pass wrote with the address it replaced. An
  // img whose reference matches is given that address, "//" becoming https, and an img whose
  // reference matches no entry is dropped.
  const std::vector<StoredDescriptionPicture> stored = {
      {"file:///C:\\pkg\\shop\\a.jpg", "//img.example/a.jpg"},
      {"file:///tmp/pkg/shop/b.png", "HTTP://img.example/b.png?w=1&amp;amp;h=2"},
  };
  // The picture pass put the references in place of the addresses.
  const std::string description = cleanedAsRead(
      "<p>看</p><img src=\"file:///C:\\pkg\\shop\\a.jpg\">"
      "<img src=\"file:///tmp/pkg/shop/b.png\"><img src=\"file:///other.jpg\">");
  EXPECT_EQ(wirelessDescription(description, stored),
            gbk("<wapDesc><txt>看</txt><img>https://img.example/a.jpg</img>"
                "<img>HTTP://img.example/b.png?w=1&amp;h=2</img></wapDesc>"));
}

// A description byte that starts a double-byte character without one to
// end it leaves the "<", "&" and ">" after it to be written as references:
// the XML stays whole.
TEST(WirelessDescription, AStrayLeadByteHidesNoMarkupCharacter) {
  // The stray byte is kept as it is, and the "<", "&" or ">" after it is still escaped.
  EXPECT_EQ(wirelessDescription("\xCD<", {}), "<wapDesc><txt>\xCD&lt;</txt></wapDesc>");
  EXPECT_EQ(wirelessDescription("<p>\xE5&x\xE5></p>", {}),
            "<wapDesc><txt>\xE5&amp;x\xE5&gt;</txt></wapDesc>");
}

TEST(WirelessDescription, TakesADescriptionOf200KilobytesWhole) {
  std::string description;
  std::string expected = "<wapDesc>";
  // Sections are added until the description reaches 200 KiB. Each section has a numbered text and
  // picture, and the expected output grows in step with it.
  for (int k = 0; description.size() < 200 * 1024; ++k) {
    const std::string number = std::to_string(k);
    description +=
        "<div><p>段" + number + "</p><img src=\"https://img.example/" + number + ".jpg\"></div>";
    expected += "<txt>段" + number + "</txt><img>https://img.example/" + number + ".jpg</img>";
  }
  EXPECT_EQ(wirelessDescription(cleanedAsRead(description), {}), gbk(expected + "</wapDesc>"));
}

}  // namespace
}  // namespace shopmover
