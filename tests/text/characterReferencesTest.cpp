/*
 * Checks decodeCharacterReferences on GBK text. Named and numeric references become their GBK
 * bytes and are decoded only once, characters that GBK lacks become "?", and malformed or unknown
 * references stay as written.
 */
#include <gtest/gtest.h>

#include "text/characterReferences.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

// "&amp;amp;" gives "&amp;", not "&": text produced by decoding is not scanned again.
TEST(DecodeCharacterReferences, DecodesEachReferenceOnce) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {gbk("【包邮】H&amp;M同款"), gbk("【包邮】H&M同款")},
      {gbk("情侣款&apos;经典&apos;"), gbk("情侣款'经典'")},
      {"&lt;b&gt; &quot;x&quot;", "<b> \"x\""},
      {"a&nbsp;b&#160;c&#xa0;d", "a b c d"},
      {"&ldquo;x&rdquo;&hellip;", gbk("“x”…")},
      {"&amp;amp;", "&amp;"},
      {"&amp;lt;&lt;", "&lt;<"},
      {"&#20013;&#x6587;&#X6587;", gbk("中文文")},
      {"&#65;&#x42;&#0067;", "ABC"},
      // Characters GBK lacks.
      {"&#x1F600;&#1488;", "??"},
      {gbk("无引用的标题"), gbk("无引用的标题")},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(decodeCharacterReferences(c.text), c.expected) << c.text;
}

// Each text holds one reference that is malformed, out of range, unknown or in the wrong case, and
// it must come back unchanged.
TEST(DecodeCharacterReferences, KeepsBrokenReferencesAsWritten) {
  for (const std::string text :
       {"&amp", "&amp x;", "A&B", "&#xZZ;", "&#99999999;", "&#x110000;", "&#;", "&#x;", "&#0;",
        "&#xD800;", "&unknown;", "&AMP;", "&", "&&;", "&#00000000000000000065;"}) {
    EXPECT_EQ(decodeCharacterReferences(text), text) << text;
  }
  // A broken reference does not stop the references after it from decoding.
  EXPECT_EQ(decodeCharacterReferences("&amp&amp;&#xZZ;&#65;"), "&amp&&#xZZ;A");
  // A reference next to double-byte characters.
  EXPECT_EQ(decodeCharacterReferences(gbk("表&amp;里")), gbk("表&里"));
}

}  // namespace
}  // namespace shopmover
