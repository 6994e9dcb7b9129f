/*
 * Tests the XML reader in layers: XmlTree parses text into numbered nodes, the load steps split
 * and normalise the raw text, and XmlDocument answers path queries over the tree. Nodes are
 * numbered in post-order from 1, with 0 standing for the root, and paths mix names, "@n" child
 * positions and "@#n" node numbers. Values and attributes stay as written, with only UTF-8
 * conversion to GBK on load. A failed load must leave an empty document, and every prefix of a
 * real reply must load or fail without reading past its buffer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "platform/atomicFile.h"
#include "platform/codePage.h"
#include "text/XmlDocument.h"
#include "text/XmlTree.h"
#include "text/gbkText.h"
#include "text/xmlLoadSteps.h"

namespace shopmover {
namespace {

// SHOPMOVER_TEST_DATA names the folder holding the sample replies.
std::string fixture(const char* name) {
  std::string bytes;
  EXPECT_TRUE(readWholeFile(std::string(SHOPMOVER_TEST_DATA) + "/" + name, bytes)) << name;
  return bytes;
}

// A missing node fails the test and yields a default-built record.
XmlNode nodeOf(const XmlTree& tree, int number) {
  XmlNode record;
  EXPECT_TRUE(tree.node(number, record)) << number;
  return record;
}

// Children are numbered before their parent, so the root gets the last number. check gives 0 for
// the root, 1 for another stored node and -1 for 0 or a number past the count, although node(0)
// does return the root.
TEST(XmlTreeTest, NumbersElementsInPostOrder) {
  XmlTree tree;
  ASSERT_TRUE(tree.load("<a><b>1</b><c>2</c></a>"));
  EXPECT_EQ(tree.nodeCount(), 3);
  EXPECT_EQ(tree.root(), 3);
  XmlNode a = nodeOf(tree, 3), b = nodeOf(tree, 1), c = nodeOf(tree, 2);
  EXPECT_EQ(a.name, "a");
  EXPECT_EQ(a.value, "");
  EXPECT_EQ(a.children, (std::vector<int>{1, 2}));
  EXPECT_EQ(a.parent, 0);
  EXPECT_EQ(b.name, "b");
  EXPECT_EQ(b.value, "1");
  EXPECT_EQ(b.parent, 3);
  EXPECT_EQ(c.value, "2");
  EXPECT_EQ(c.parent, 3);
  EXPECT_EQ(nodeOf(tree, 0).name, "a");  // 0 stands for the root
  EXPECT_EQ(tree.check(3), 0);
  EXPECT_EQ(tree.check(1), 1);
  EXPECT_EQ(tree.check(0), -1);
  EXPECT_EQ(tree.check(4), -1);
  XmlNode untouched;
  EXPECT_FALSE(tree.node(4, untouched));
}

// With two top-level elements the last one closed becomes the root, and the earlier one is kept
// with parent 0.
TEST(XmlTreeTest, StoresTopLevelAndUnclosedElementsWithParentZero) {
  XmlTree tree;
  ASSERT_TRUE(tree.load("<a/><b/>"));
  EXPECT_EQ(tree.root(), 2);
  EXPECT_EQ(tree.nameOf(0), "b");
  EXPECT_EQ(nodeOf(tree, 1).name, "a");
  EXPECT_EQ(nodeOf(tree, 1).parent, 0);

  // The open "a" is dropped; its closed child stays, and is the last number given.
  ASSERT_TRUE(tree.load("<a><b>1</b>"));
  EXPECT_EQ(tree.nodeCount(), 1);
  EXPECT_EQ(tree.root(), 1);
  EXPECT_EQ(tree.nameOf(0), "b");
  EXPECT_EQ(nodeOf(tree, 1).parent, 0);
}

// One document, a path into it and the value expected there.
struct ValueCase {
  const char* name;
  std::string document;
  std::string path;
  std::string value;
};

class XmlValueTest : public testing::TestWithParam<ValueCase> {};

TEST_P(XmlValueTest, ReadsTheValueAsWritten) {
  XmlDocument document;
  ASSERT_TRUE(document.load(GetParam().document));
  EXPECT_EQ(document.valueAt(GetParam().path), GetParam().value);
}

// Only whitespace becomes empty; other text keeps its spaces, but a parent keeps only the text
// before its first child. Entities are never decoded. A CDATA section replaces the whole value, an
// unterminated one is ignored, and zero bytes survive, so those strings carry explicit lengths.
INSTANTIATE_TEST_SUITE_P(
    Values, XmlValueTest,
    testing::Values(
        ValueCase{"OnlyWhiteSpaceBecomesEmpty", "<a>  \r\n\t </a>", "a", ""},
        ValueCase{"OtherTextKeepsItsSpaces", "<a> x \r\n</a>", "a", " x \r\n"},
        ValueCase{"ParentKeepsTextBeforeFirstChild", "<a> x <b/>y</a>", "a", " x "},
        ValueCase{"SelfClosingHasNoValue", "<r><b/></r>", "r/b", ""},
        ValueCase{"EntitiesStayAsWritten", "<t>a &amp; b &lt;c&gt;</t>", "t",
                  "a &amp; b &lt;c&gt;"},
        ValueCase{"UndefinedEntitiesStayToo", "<t>x &le; 3&nbsp;</t>", "t", "x &le; 3&nbsp;"},
        ValueCase{"CommentAfterRootIsSkipped", "<r><msg>bad key</msg></r><!--top173158.cm3-->",
                  "@1/msg", "bad key"},
        ValueCase{"DeclarationAndDoctypeAreSkipped",
                  "<?xml version=\"1.0\"?>\n<!DOCTYPE r>\n<r>v</r>\n", "r", "v"},
        ValueCase{"CdataReplacesTheWholeValue", "<a>x<![CDATA[<b>y</b>]]>z</a>", "a", "<b>y</b>"},
        ValueCase{"SecondCdataSection", "<r><a><![CDATA[1]]></a><b><![CDATA[2]]></b></r>", "r/b",
                  "2"},
        ValueCase{"EmptyCdataGivesEmptyValue", "<a><![CDATA[]]></a>", "a", ""},
        ValueCase{"UnterminatedCdataLeavesTextAsItIs", "<a>x<![CDATA[y</a>", "a", "x"},
        ValueCase{"GbkTextStaysAsWritten", "<a>" + gbk("譢輡 中文") + "</a>", "a",
                  gbk("譢輡 中文")},
        ValueCase{"ZeroBytesAreKept", std::string("<a>x\0y</a>", 10), "a", std::string("x\0y", 3)}),
    [](const auto& info) { return info.param.name; });

// CDATA content is stored raw in cdataSections and never parsed as elements.
TEST(XmlTreeTest, CdataMarkupCreatesNoElements) {
  XmlTree tree;
  ASSERT_TRUE(tree.load("<a>x<![CDATA[<b>y</b>]]>z</a>"));
  EXPECT_EQ(tree.nodeCount(), 1);
  EXPECT_EQ(tree.cdataSections(), (std::vector<std::string>{"<b>y</b>"}));
}

// Blanks around "=" are allowed, single quotes stay part of the value, the first of two equal
// names wins and "e=" gives an empty value. A failed lookup leaves the output untouched, and
// attributeCount counts duplicates, so "b" has three.
TEST(XmlDocumentTest, ReadsAttributes) {
  XmlDocument document;
  ASSERT_TRUE(document.load("<r><a x = \"1\"  y=\"2 3\"/><b k='v' k=\"w\" e=>t</b></r>"));
  std::vector<std::string> names;
  EXPECT_TRUE(document.attributeNames("r/a", names));
  EXPECT_EQ(names, (std::vector<std::string>{"x", "y"}));
  std::string value = "unchanged";
  EXPECT_TRUE(document.attributeValue("r/a", "y", value));
  EXPECT_EQ(value, "2 3");
  EXPECT_FALSE(document.attributeValue("r/a", "z", value));
  EXPECT_FALSE(document.attributeValue("r/c", "x", value));
  EXPECT_EQ(value, "2 3");
  // Single quotes stay; the first of two equal names wins; "e=" has an empty value.
  EXPECT_TRUE(document.attributeValue("r/b", "k", value));
  EXPECT_EQ(value, "'v'");
  EXPECT_TRUE(document.attributeValue("r/b", "e", value));
  EXPECT_EQ(value, "");
  EXPECT_EQ(document.valueAt("r/b"), "t");
  bool found = false;
  EXPECT_EQ(document.attributeCount("r/b", &found), 3);
  EXPECT_TRUE(found);
  EXPECT_EQ(document.attributeCount("r/x", &found), 0);
  EXPECT_FALSE(found);
}

// A plain split cuts the tag at the "<" inside the attribute value, so the default load fails; the
// third argument asks for a split that skips quoted text.
TEST(XmlDocumentTest, QuoteAwareSplitKeepsLessThanInsideQuotes) {
  const std::string text = "<r><a t=\"1<2\">v</a></r>";
  XmlDocument document;
  EXPECT_FALSE(document.load(text));
  ASSERT_TRUE(document.load(text, false, true));
  std::string value;
  EXPECT_TRUE(document.attributeValue("r/a", "t", value));
  EXPECT_EQ(value, "1<2");
  EXPECT_EQ(document.valueAt("r/a"), "v");
}

// Text with no element loads successfully but has no root name.
TEST(XmlDocumentTest, EmptyTextsLoadAsEmptyDocuments) {
  for (std::string text : {"", " \r\n", "<?xml version=\"1.0\" encoding=\"utf-8\"?>", "<!-- -->"}) {
    XmlDocument document;
    EXPECT_TRUE(document.load(text)) << text;
    bool found = true;
    EXPECT_EQ(document.rootNameText(&found), "") << text;
    EXPECT_FALSE(found);
  }
}

struct FailureCase {
  const char* name;
  std::string document;
};

class XmlLoadFailureTest : public testing::TestWithParam<FailureCase> {};

// The first load gives the tree and document old content, so the checks prove a failed load
// removes it instead of keeping it.
TEST_P(XmlLoadFailureTest, FailsAndLeavesTheDocumentEmpty) {
  XmlTree tree;
  ASSERT_TRUE(tree.load("<r><old>1</old></r>"));
  EXPECT_FALSE(tree.load(GetParam().document));
  EXPECT_EQ(tree.root(), 0);
  EXPECT_EQ(tree.nodeCount(), 0);
  EXPECT_TRUE(tree.cdataSections().empty());

  XmlDocument document;
  document.load("<r><old>1</old></r>");
  EXPECT_FALSE(document.load(GetParam().document));
  // found starts true so each call must set it to false.
  bool found = true;
  for (const char* path : {"@1", "r", "r/old", "@#1", "@#0", "@1/msg"}) {
    EXPECT_EQ(document.valueAt(path), "") << path;
    EXPECT_EQ(document.childCount(path, &found), 0) << path;
    EXPECT_FALSE(found) << path;
  }
  std::string name = "x";
  EXPECT_FALSE(document.rootName(name));
  EXPECT_EQ(name, "");
}

// Closing names compare with case, a tab does not separate a tag name from an attribute, and a "<"
// inside a comment or a raw ">" in a value fails the load.
INSTANTIATE_TEST_SUITE_P(
    Failures, XmlLoadFailureTest,
    testing::Values(FailureCase{"PieceWithoutGreaterThan", "<a>1</a"},
                    FailureCase{"LeadingText", "hello<a/>"},
                    FailureCase{"ClosingTagEndingInSlash", "<a></a/>"},
                    FailureCase{"ClosingTagOfAnotherElement", "<a>1</b>"},
                    FailureCase{"ClosingTagWithNothingOpen", "</a>"},
                    FailureCase{"ClosingNameDiffersInCase", "<a></A>"},
                    FailureCase{"TextAfterClosingTag", "<a>1</a>tail"},
                    FailureCase{"TagWithoutName", "<r><></r>"},
                    FailureCase{"SelfClosingWithoutName", "<r>< /></r>"},
                    FailureCase{"AttributeWithoutEquals", "<option selected>x</option>"},
                    FailureCase{"TabBetweenNameAndAttribute", "<a\tx=\"1\">v</a>"},
                    FailureCase{"CommentHoldingLessThan", "<r><!-- a<b --></r>"},
                    FailureCase{"RawGreaterThanInValue", "<r><a>1>2</a></r>"}),
    [](const auto& info) { return info.param.name; });

// An encoding="utf-8" declaration in double quotes, in any case and with blanks around "=",
// converts the text to GBK. The second load argument forces conversion when no declaration or a
// gbk one is present, but a gb2312 declaration blocks it.
TEST(XmlDocumentTest, ConvertsUtf8ByDeclarationOrByForce) {
  const std::string body = "<t>店铺宝贝</t>";
  struct Case {
    std::string declaration;
    bool force;
    bool converted;
  } cases[] = {
      {"<?xml version=\"1.0\" encoding=\"utf-8\"?>", false, true},
      {"<?xml version=\"1.0\" encoding = \"UTF-8\" ?>", false, true},
      {"<?xml version=\"1.0\" ENCODING=\"Utf-8\"?>", false, true},
      {"<?xml version=\"1.0\" encoding='utf-8'?>", false, false},  // single quotes unrecognised
      {"<?xml version=\"1.0\" encoding=\"gb2312\"?>", false, false},
      {"<?xml version=\"1.0\" encoding=\"gb2312\"?>", true, false},  // gb2312 wins over force
      {"", false, false},
      {"", true, true},
      {"<?xml version=\"1.0\" encoding=\"gbk\"?>", true, true},
  };
  for (const Case& c : cases) {
    XmlDocument document;
    ASSERT_TRUE(document.load(c.declaration + body, c.force)) << c.declaration;
    EXPECT_EQ(document.valueAt("t"), c.converted ? gbk("店铺宝贝") : "店铺宝贝")
        << c.declaration << " force " << c.force;
  }
}

// Each character GBK cannot hold becomes a single "?".
TEST(XmlDocumentTest, Utf8TextGbkCannotHoldBecomesReplacement) {
  XmlDocument document;
  ASSERT_TRUE(
      document.load("<?xml encoding=\"utf-8\"?><t>a\xF0\x9F\x98\x80"
                    "b</t>"));
  EXPECT_EQ(document.valueAt("t"), "a?b");
}

// Every "=" loses the whitespace on both sides, including line breaks and inside quoted values, so
// "a = = b" becomes "a==b".
TEST(XmlLoadStepsTest, NormaliseEqualsLeavesNoWhiteSpaceNextToEquals) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"a x = \"1\"", "a x=\"1\""},
      {"a x \t=\r\n \"1\"", "a x=\"1\""},
      {"a x=\" = \"", "a x=\"=\""},  // inside quotes too
      {"a = = b", "a==b"},
      {"no equals  here", "no equals  here"},
      {"=", "="},
  };
  for (const Case& c : cases) EXPECT_EQ(normaliseEquals(c.in), c.out) << c.in;
}

// n separators give n + 1 pieces, so "<" alone gives two empty pieces and empty text one.
// splitAtByte ignores quotes and cuts at every "<".
TEST(XmlLoadStepsTest, SplitsOutsideQuotesOnly) {
  EXPECT_EQ(splitOutsideQuotes("a<b c=\"<\"<d", '<'),
            (std::vector<std::string_view>{"a", "b c=\"<\"", "d"}));
  EXPECT_EQ(splitOutsideQuotes("<", '<'), (std::vector<std::string_view>{"", ""}));
  EXPECT_EQ(splitOutsideQuotes("", '<'), (std::vector<std::string_view>{""}));
  EXPECT_EQ(splitAtByte("a<b\"<\"", '<'), (std::vector<std::string_view>{"a", "b\"", "\""}));
}

// Whitespace, "/" and ">" are removed wherever they sit, so text after ">" joins the name.
TEST(XmlLoadStepsTest, ClosingNameDropsWhiteSpaceSlashAndGreaterThan) {
  EXPECT_EQ(closingName("/item >\r\n"), "item");
  EXPECT_EQ(closingName("/a>tail"), "atail");
}

// closesElement must give, for each pair, exactly the answer of comparing closingName with the
// name.
TEST(XmlLoadStepsTest, ClosesElementAgreesWithClosingName) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/item>", "item"},   {"/item >\r\n", "item"}, {"/a>tail", "atail"}, {"/a>tail", "a"},
      {"/item>", "ite"},    {"/ite>", "item"},       {"/>", ""},          {"/a/b>", "ab"},
      {"/a/b>", "a/b"},     {"", ""},                {"/x y>", "xy"}};
  for (const auto& [piece, name] : cases) {
    EXPECT_EQ(closesElement(piece, name), closingName(piece) == name) << piece << " " << name;
  }
}

// A marker is "@" followed by capitals, five by default or as many as the second argument says,
// and never a substring of the given text; when every candidate occurs, it is empty.
TEST(XmlLoadStepsTest, MarkerNeverOccursInTheText) {
  std::string marker = makeMarker("abc");
  ASSERT_EQ(marker.size(), 6u);
  EXPECT_EQ(marker[0], '@');
  for (char letter : marker.substr(1)) EXPECT_TRUE(letter >= 'A' && letter <= 'Z') << marker;
  EXPECT_EQ(makeMarker("", 3).size(), 4u);
  // With one letter there are 26 candidates; a text holding them all leaves none.
  std::string allOneLetterMarkers;
  // Builds "@A@B" through "@Z", every one-letter candidate.
  for (char letter = 'A'; letter <= 'Z'; ++letter) allOneLetterMarkers += {'@', letter};
  EXPECT_EQ(makeMarker(allOneLetterMarkers, 1), "");
}

// Paths over «<r><a>1</a><b>2</b><a>3</a></r>»: a = 1, b = 2, a = 3, r = 4.
struct PathCase {
  const char* path;
  bool found;
  std::string value;
};

class XmlPathTest : public testing::TestWithParam<PathCase> {};

TEST_P(XmlPathTest, ResolvesByTheRules) {
  XmlDocument document;
  ASSERT_TRUE(document.load("<r><a>1</a><b>2</b><a>3</a></r>"));
  // found starts opposite to the expected result, so the test sees childCount write it.
  bool found = !GetParam().found;
  document.childCount(GetParam().path, &found);
  EXPECT_EQ(found, GetParam().found) << GetParam().path;
  EXPECT_EQ(document.valueAt(GetParam().path), GetParam().value) << GetParam().path;
}

const PathCase kPathCases[] = {
        PathCase{"r/a", true, "1"},  // first match wins
        PathCase{"r/@3", true, "3"}, PathCase{"@1/@2", true, "2"}, PathCase{"r", true, ""},
        PathCase{"@1", true, ""}, PathCase{"r/a/", true, "1"},
        PathCase{"@1/@ 2", true, "2"},  // read as atoi reads
        PathCase{"@1/@+3x", true, "3"}, PathCase{"@#2", true, "2"}, PathCase{"@#0", true, ""},
        PathCase{"r/@#3", true, "3"}, PathCase{"@#0/@1", true, "1"}, PathCase{"r/@0", false, ""},
        PathCase{"r/@4", false, ""}, PathCase{"r/@x", false, ""}, PathCase{"r/@-1", false, ""},
        PathCase{"r/@", false, ""}, PathCase{"@", false, ""}, PathCase{"@2", false, ""},
        PathCase{"x", false, ""}, PathCase{"R/a", false, ""}, PathCase{"r/a ", false, ""},
        PathCase{"/r/a", false, ""}, PathCase{"r//a", false, ""}, PathCase{"r/a//", false, ""},
        PathCase{"", false, ""}, PathCase{"/", false, ""}, PathCase{"@#5", false, ""},
        PathCase{"@#00", false, ""}, PathCase{"@#x", false, ""}, PathCase{"@#-4/r", false, ""},
        PathCase{"@1/@99999999999", false, ""}, PathCase{"r/b/x", false, ""},
        PathCase{"r/x/a", false, ""}};

INSTANTIATE_TEST_SUITE_P(
    Paths, XmlPathTest, testing::ValuesIn(kPathCases),
    [](const auto& info) {
      std::string name;
      for (char c : std::string(info.param.path)) {
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      }
      return "p" + std::to_string(info.index) + "_" + name;
    });

// A walk remembers where the last parent path led: reading the cases one
// after another on one document, forwards and backwards, gives what each
// gives alone.
TEST(XmlPathTest, ReadsInSequenceAsAlone) {
  XmlDocument document;
  ASSERT_TRUE(document.load("<r><a>1</a><b>2</b><a>3</a></r>"));
  const std::vector<PathCase> forwards(std::begin(kPathCases), std::end(kPathCases));
  // Running the list forwards and then backwards catches state a remembered walk could carry from
  // one path to the next.
  for (const auto& cases : {forwards, std::vector(forwards.rbegin(), forwards.rend())}) {
    for (const PathCase& c : cases) EXPECT_EQ(document.valueAt(c.path), c.value) << c.path;
  }
}

// A failed lookup sets the count to 0 and empties the name list, even a list that held an entry
// before.
TEST(XmlDocumentTest, CountsAndNamesChildren) {
  XmlDocument document;
  ASSERT_TRUE(document.load("<r><a>1</a><b>2</b><a>3</a></r>"));
  EXPECT_EQ(document.childCount("r"), 3);
  EXPECT_EQ(document.childCount("@1"), 3);
  EXPECT_EQ(document.childCount("r/a"), 0);
  int count = -1;
  EXPECT_TRUE(document.childCountAt("@1", count));
  EXPECT_EQ(count, 3);
  EXPECT_FALSE(document.childCountAt("q", count));
  EXPECT_EQ(count, 0);
  std::vector<std::string> names{"stale"};
  EXPECT_TRUE(document.childNames("r", names));
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "a"}));
  EXPECT_FALSE(document.childNames("q", names));
  EXPECT_TRUE(names.empty());
  std::string root;
  EXPECT_TRUE(document.rootName(root));
  EXPECT_EQ(root, "r");
}

// pathOf gives the "@n" positions from the root, 0 stands for the root, numbers past the count
// give empty text, and find turns the path back into the node number.
TEST(XmlTreeTest, PathOfGivesPositionsFromTheRoot) {
  XmlTree tree;
  // c = 1, d = 2, b = 3, e = 4, a = 5
  ASSERT_TRUE(tree.load("<a><b><c/><d/></b><e/></a>"));
  EXPECT_EQ(tree.pathOf(2), "@1/@1/@2");
  EXPECT_EQ(tree.pathOf(4), "@1/@2");
  EXPECT_EQ(tree.pathOf(5), "@1");
  EXPECT_EQ(tree.pathOf(0), "@1");
  EXPECT_EQ(tree.pathOf(6), "");
  EXPECT_EQ(tree.find(tree.pathOf(2)), 2);

  ASSERT_TRUE(tree.load("<x/><a/>"));
  // "x" is a top-level element beside root "a" and cannot be reached from the root.
  EXPECT_EQ(tree.pathOf(1), "");  // a top-level element beside the root has no path
  tree.clear();
  EXPECT_EQ(tree.pathOf(0), "");
}

// The real reply keeps entities such as "&amp;" as written, "@1/msg" is empty because a successful
// reply has no message, and the long description must arrive whole.
TEST(XmlDocumentTest, ReadsAGatewayItemReply) {
  XmlDocument document;
  ASSERT_TRUE(document.load(fixture("itemGetReply.xml")));
  EXPECT_EQ(document.rootNameText(), "item_get_response");
  EXPECT_EQ(document.valueAt("@1/msg"), "");
  const std::string item = "item_get_response/item/";
  EXPECT_EQ(document.valueAt(item + "title"),
            gbk("2013夏装新款 韩版修身短袖T恤 女 纯棉圆领打底衫 &amp; 包邮"));
  EXPECT_EQ(document.valueAt(item + "location/city"), gbk("杭州"));
  EXPECT_EQ(document.valueAt(item + "price"), "128.00");
  EXPECT_EQ(document.childCount(item + "skus"), 30);
  EXPECT_EQ(document.valueAt(item + "skus/@30/price"), "128.00");
  EXPECT_EQ(document.valueAt(item + "skus/@1/outer_id"), "");
  EXPECT_EQ(document.valueAt(item + "skus/@2/properties"), "1627207:28320;20509:28314");
  EXPECT_EQ(document.childCount(item + "item_imgs"), 5);
  std::string list;
  EXPECT_TRUE(document.attributeValue(item + "item_imgs", "list", list));
  EXPECT_EQ(list, "true");
  EXPECT_EQ(document.childCount(item + "prop_imgs"), 6);
  const std::string desc = document.valueAt(item + "desc");
  EXPECT_GT(desc.size(), 40000u);
  EXPECT_TRUE(startsWithText(desc, "&lt;p style=\"text-align:center;\"&gt;"));
  EXPECT_TRUE(containsText(desc, gbk("洗涤温度&le;40")));
}

// "@1" reaches whatever the root is called, so the error message reads without knowing the root
// name; the trailing comment does not stop the load.
TEST(XmlDocumentTest, ReadsAnErrorReply) {
  XmlDocument document;
  document.load(
      "<?xml version=\"1.0\" encoding=\"utf-8\" ?><error_response><code>7</code>"
      "<msg>App Call Limited</msg><sub_code>accesscontrol.limited-by-app-access-count</sub_code>"
      "</error_response><!--top173158.cm3-->");
  EXPECT_EQ(document.valueAt("@1/msg"), "App Call Limited");
  EXPECT_EQ(document.valueAt("item_get_response/item/title"), "");
  EXPECT_EQ(document.childCount("item_get_response/item/skus"), 0);
}

// Each load rebuilds the tree, so old paths, CDATA values and node numbers vanish. In
// "<c><d>2</d></c>" d is 1 and c is 2, so "@#2" is c with one child and no value, and "@#3" does
// not exist.
TEST(XmlDocumentTest, ReloadKeepsNothingOfThePreviousDocument) {
  XmlDocument document;
  ASSERT_TRUE(document.load("<c><d><x>1</x></d></c>"));
  EXPECT_EQ(document.valueAt("c/d/x"), "1");
  ASSERT_TRUE(document.load("<c><e/><d><y/><x>2</x></d></c>"));
  EXPECT_EQ(document.valueAt("c/d/x"), "2");
  ASSERT_TRUE(document.load("<a><![CDATA[one]]><b/></a>"));
  EXPECT_EQ(document.valueAt("c/d/x"), "");
  ASSERT_TRUE(document.load("<c><d>2</d></c>"));
  EXPECT_EQ(document.valueAt("a"), "");
  EXPECT_EQ(document.valueAt("@#1"), "2");
  EXPECT_EQ(document.valueAt("@#2"), "");  // c, where the CDATA-valued a stood before
  EXPECT_EQ(document.childCount("@#2"), 1);
  bool found = true;
  document.childCount("@#3", &found);
  EXPECT_FALSE(found);
}

// Every prefix of a reply, each in a heap buffer of exactly its size, so that
// the address sanitizer sees any read past the end: a prefix may end inside a
// tag, a CDATA section, an entity or a double-byte character.
void loadEveryPrefix(const std::string& reply, bool forceUtf8) {
  // Only successful loads are counted, but the queries run after failed loads too, to probe the
  // empty state.
  int loaded = 0;
  for (size_t length = 0; length <= reply.size(); ++length) {
    // new char[length] holds no terminator, so any read past the end lands outside the allocation;
    // length 0 is allowed.
    std::unique_ptr<char[]> buffer(new char[length]);
    std::copy_n(reply.data(), length, buffer.get());
    XmlDocument document;
    if (document.load(std::string_view(buffer.get(), length), forceUtf8)) ++loaded;
    document.valueAt("item_get_response/item/title");
    document.valueAt("item_get_response/item/features");
    document.childCount("item_get_response/item/skus");
    document.valueAt("item_get_response/item/skus/@2/properties");
  }
  // Prefixes that stop right after a closing tag or inside a value load.
  EXPECT_GT(loaded, 100);
}

TEST(XmlTruncationTest, LoadsEveryPrefixOfAUtf8Reply) {
  const std::string reply = fixture("itemGetReplySmall.xml");
  ASSERT_GT(reply.size(), 3000u);
  loadEveryPrefix(reply, false);
  // The same prefixes are loaded once as declared and once with conversion forced.
  loadEveryPrefix(reply, true);
}

TEST(XmlTruncationTest, LoadsEveryPrefixOfAGbkReply) {
  std::string reply = utf8ToGbk(fixture("itemGetReplySmall.xml"));
  // Declaring gb2312 blocks conversion, so the loader walks raw double-byte GBK, prefixes cut
  // mid-character included.
  reply = replaceAll(reply, "encoding=\"utf-8\"", "encoding=\"gb2312\"");
  ASSERT_TRUE(containsText(reply, "gb2312"));
  loadEveryPrefix(reply, false);
}

}  // namespace
}  // namespace shopmover
