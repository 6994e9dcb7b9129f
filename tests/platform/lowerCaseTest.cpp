#include <gtest/gtest.h>

#include "platform/lowerCase.h"

namespace shopmover {
namespace {

TEST(LowerCaseTest, MapsCapitalsOfEveryAlphabetTheEngineFolds) {
  const struct {
    const char* name;
    char32_t c, lower;
  } cases[] = {
      {"ASCII capital", U'Q', U'q'},
      {"ASCII small letter", U'q', U'q'},
      {"accented Latin", U'\u00C9', U'\u00E9'},
      {"Greek", U'\u03A3', U'\u03C3'},
      {"Cyrillic", U'\u042F', U'\u044F'},
      {"full-width Latin", U'\uFF21', U'\uFF41'},
      {"outside the Basic Multilingual Plane", U'\U00010400', U'\U00010428'},
      {"Chinese character", U'\u4E2D', U'\u4E2D'},
      {"digit", U'7', U'7'},
      {"full-width blank", U'\u3000', U'\u3000'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lowerCaseOf(c.c), c.lower);
  }
}

}  // namespace
}  // namespace shopmover
