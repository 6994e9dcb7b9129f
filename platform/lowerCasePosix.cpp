#include <locale.h>
#include <wctype.h>

#include "platform/lowerCase.h"

namespace shopmover {
namespace {

// The C.UTF-8 locale maps case over all of Unicode whatever the process's
// own locale is; it is made once and kept for the life of the process.
locale_t unicodeLocale() {
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
  return locale;
}

}  // namespace

char32_t lowerCaseOf(char32_t c) {
  const locale_t locale = unicodeLocale();
  // Without the locale's files only ASCII letters have a case to ignore.
  if (locale == locale_t(0)) return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c;
  return char32_t(towlower_l(wint_t(c), locale));
}

}  // namespace shopmover
