#pragma once
// The character rules of the Windows scripting engine's RegExp for
// Boost.Regex over UTF-32 (`boost::basic_regex<char32_t, ScriptRegexTraits>`):
// the classes \d, \w and \s, and with \w the word boundary, over ASCII only,
// so a Chinese character is neither a word character nor white space; case
// ignored through the system's case mapping, which folds letters beyond
// ASCII too. Nothing depends on a locale or on collation: ranges compare
// code points, and collating names and equivalence classes are refused.
// Stateless; any thread may use it.

#include <cstddef>
#include <cstdint>
#include <string>

namespace shopmover {

class ScriptRegexTraits {
 public:
  using char_type = char32_t;
  using size_type = std::size_t;
  using string_type = std::u32string;
  using char_class_type = std::uint32_t;
  struct locale_type {};

  static size_type length(const char_type* text) {
    return std::char_traits<char_type>::length(text);
  }
  char_type translate(char_type c) const { return c; }
  char_type translate_nocase(char_type c) const;
  string_type transform(const char_type* first, const char_type* last) const {
    return string_type(first, last);
  }
  string_type transform_primary(const char_type*, const char_type*) const { return {}; }
  string_type lookup_collatename(const char_type*, const char_type*) const { return {}; }
  // The classes Boost asks for: "d", "w", "s" (any case, as the escapes
  // name them) and "alpha", "lower", "upper"; 0 for any other name.
  char_class_type lookup_classname(const char_type* first, const char_type* last) const;
  bool isctype(char_type c, char_class_type classes) const;
  // The value of an ASCII digit in `radix` (up to 16), or -1.
  int value(char_type c, int radix) const;
  locale_type imbue(locale_type locale) { return locale; }
  locale_type getloc() const { return {}; }
};

}  // namespace shopmover
