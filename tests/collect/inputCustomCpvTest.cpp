/*
 * Checks that inputCustomCpv pairs each typed value in inputStr with the property id at the same
 * place in inputPids and with the value id that props gives for that exact id, writing
 * pid:vid:text; in inputPids order. A pair is dropped when props lacks the id, when it has no
 * value or when its value is empty. Character references are decoded.
 */
#include <gtest/gtest.h>

#include "collect/package/inputCustomCpv.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

TEST(InputCustomCpv, PairsEachTypedValueWithItsPropertyAndValueIds) {
  struct Case {
    const char* name;
    std::string inputPids, inputStr, props;
    std::string expected;  // UTF-8
  };
  const Case cases[] = {
      {"one value", "20000", "自由品牌", "20000:3275069;1627207:28341;", "20000:3275069:自由品牌;"},
      {"two values in the order of the ids", "20000,13021751", "自由品牌,X1",
       "13021751:99;20000:5;", "20000:5:自由品牌;13021751:99:X1;"},
      {"a property props does not name", "20000", "品牌", "1627207:1;", ""},
      {"an id that only begins another", "2000", "A", "20000:1;2000:3;", "2000:3:A;"},
      {"more ids than values", "20000,30000", "A", "20000:1;30000:2", "20000:1:A;"},
      {"an empty value", "20000,30000", ",B", "20000:1;30000:2;", "30000:2:B;"},
      {"references as the reply writes them", "20000", "A&amp;B", "20000:1;", "20000:1:A&B;"},
      {"nothing typed", "", "", "20000:1;", ""},
  };
  for (const Case& c : cases) {
    // Typed text and the expected result go through gbk, while props is passed as it stands.
    EXPECT_EQ(inputCustomCpv(gbk(c.inputPids), gbk(c.inputStr), c.props), gbk(c.expected))
        << c.name;
  }
}

}  // namespace
}  // namespace shopmover
