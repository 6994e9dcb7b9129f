#include "text/RegexMatcher.h"

#include <boost/regex.hpp>
#include <boost/regex/pending/unicode_iterator.hpp>
#include <exception>

#include "platform/codePage.h"
#include "text/ScriptRegexTraits.h"

namespace shopmover {
namespace {

// Matching runs over UTF-32 so that the engine can step through the text
// by index: with a UTF-8 iterator it would also give up on a runaway match
// only after its largest budget of steps, whatever the length of the text.
using Utf32Iterator = std::u32string::const_iterator;
using Utf32Match = boost::match_results<Utf32Iterator>;
using ScriptRegex = boost::basic_regex<char32_t, ScriptRegexTraits>;

bool hasHexDigits(std::string_view pattern, size_t pos, size_t count) {
  return pos + count <= pattern.size() &&
         pattern.substr(pos, count).find_first_not_of("0123456789abcdefABCDEF") ==
             std::string_view::npos;
}

// The Boost form of the escape whose letter stands at `pattern[pos]`; moves
// `pos` onto the last character the escape uses.
std::string translateEscape(std::string_view pattern, size_t& pos, bool inClass) {
  const char letter = pattern[pos];
  switch (letter) {
    case 'u':
      if (!hasHexDigits(pattern, pos + 1, 4)) return "u";
      pos += 4;
      return "\\x{" + std::string(pattern.substr(pos - 3, 4)) + "}";
    case 'x':
      if (!hasHexDigits(pattern, pos + 1, 2)) return "x";
      pos += 2;
      return "\\x{" + std::string(pattern.substr(pos - 1, 2)) + "}";
    case 'v':
      return "\\x{0B}";
    // In a class "\b" is the backspace and "\B" the letter, as to the
    // scripting engine; outside, Boost's word boundaries mean the same.
    case 'b':
      return inClass ? "\\x{08}" : "\\b";
    case 'B':
      return inClass ? "B" : "\\B";
    // The classes and their negations keep their escapes: the traits give
    // them the engine's ASCII meaning.
    case 'd':
    case 'D':
    case 's':
    case 'S':
    case 'w':
    case 'W':
    case 'c':
    case 'f':
    case 'n':
    case 'r':
    case 't':
      return std::string{'\\', letter};
  }
  const auto byte = static_cast<unsigned char>(letter);
  if (byte >= '0' && byte <= '9') return std::string{'\\', letter};
  // Any other escaped letter, and an escaped non-ASCII character, is the
  // character itself to the scripting engine, whereas Boost gives many
  // letters a meaning of their own (\e, \h, \l, \Q, ...).
  if (byte >= 0x80 || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z')) {
    return std::string{letter};
  }
  return std::string{'\\', letter};
}

// Rewrites a pattern of the scripting engine (UTF-8) into Boost's Perl syntax
// with the same meaning.
std::string toBoostSyntax(std::string_view pattern) {
  std::string out;
  out.reserve(pattern.size() + 16);
  bool inClass = false;
  for (size_t pos = 0; pos < pattern.size(); ++pos) {
    const char c = pattern[pos];
    if (c == '\\' && pos + 1 < pattern.size()) {
      ++pos;
      out += translateEscape(pattern, pos, inClass);
    } else if (c == '[' && !inClass) {
      // "[]" never matches and "[^]" matches any character; Boost would read
      // the "]" as a member and look for another one.
      if (pattern.substr(pos, 2) == "[]") {
        out += "(?!)";
        ++pos;
      } else if (pattern.substr(pos, 3) == "[^]") {
        out += "[\\s\\S]";
        pos += 2;
      } else {
        out += c;
        inClass = true;
        if (pattern.substr(pos + 1, 1) == "^") out += pattern[++pos];
      }
    } else if (c == '[') {
      out += "\\[";  // literal in a class; Boost would start "[:alpha:]" and the like
    } else {
      if (c == ']') inClass = false;
      out += c;
    }
  }
  return out;
}

std::u32string utf8ToUtf32(std::string_view utf8) {
  using Decoder = boost::u8_to_u32_iterator<std::string_view::const_iterator, char32_t>;
  return std::u32string(Decoder(utf8.begin(), utf8.begin(), utf8.end()),
                        Decoder(utf8.end(), utf8.begin(), utf8.end()));
}

std::u32string toUtf32(std::string_view gbkText) { return utf8ToUtf32(gbkToUtf8(gbkText)); }

std::string toGbk(Utf32Iterator first, Utf32Iterator last) {
  using Encoder = boost::u32_to_u8_iterator<Utf32Iterator, char>;
  return utf8ToGbk(std::string(Encoder(first), Encoder(last)));
}

// Calls `onMatch` for each match in `subject` the way the scripting engine's
// Execute finds them: left to right, the next search starting where the
// last match ended, or one character further after an empty match. Lets
// through what Boost throws (a match that runs away).
template <class OnMatch>
void forEachMatch(const ScriptRegex& regex, boost::match_flag_type flags, bool global,
                  const std::u32string& subject, OnMatch onMatch) {
  Utf32Match what;
  Utf32Iterator start = subject.begin();
  const Utf32Iterator end = subject.end();
  for (;;) {
    const auto here = start == subject.begin() ? flags : flags | boost::match_prev_avail;
    if (!boost::regex_search(start, end, what, regex, here, subject.begin())) return;
    onMatch(what);
    if (!global) return;
    start = what[0].second;
    if (what[0].first == what[0].second) {
      if (start == end) return;
      ++start;
    }
  }
}

// Appends `format` with its "$" references filled in from `what`, by the
// scripting engine's rules: "$nn" takes two digits when that group exists,
// and a "$" that refers to nothing stays as written.
void appendExpansion(std::u32string& out, std::u32string_view format, const Utf32Match& what,
                     const std::u32string& subject) {
  const size_t groups = what.size() - 1;
  auto digitAt = [&](size_t pos) {
    return pos < format.size() && format[pos] >= U'0' && format[pos] <= U'9'
               ? int(format[pos] - U'0')
               : -1;
  };
  for (size_t pos = 0; pos < format.size(); ++pos) {
    if (format[pos] != U'$' || pos + 1 == format.size()) {
      out += format[pos];
      continue;
    }
    switch (format[pos + 1]) {
      case U'$':
        out += U'$';
        ++pos;
        continue;
      case U'&':
        out.append(what[0].first, what[0].second);
        ++pos;
        continue;
      case U'`':
        out.append(subject.begin(), what[0].first);
        ++pos;
        continue;
      case U'\'':
        out.append(what[0].second, subject.end());
        ++pos;
        continue;
    }
    size_t group = 0;
    size_t digits = 0;
    if (const int first = digitAt(pos + 1); first >= 0) {
      group = size_t(first);
      digits = 1;
      const size_t twoDigits = group * 10 + size_t(digitAt(pos + 2));
      if (digitAt(pos + 2) >= 0 && twoDigits >= 1 && twoDigits <= groups) {
        group = twoDigits;
        digits = 2;
      }
    }
    if (group < 1 || group > groups) {
      out += U'$';
      continue;
    }
    if (what[group].matched) out.append(what[group].first, what[group].second);
    pos += digits;
  }
}

}  // namespace

struct RegexMatcher::Engine {
  std::string pattern;
  ScriptRegex regex;
  boost::match_flag_type flags;
  bool global;
};

bool RegexMatcher::create(std::string_view pattern, bool ignoreCase, bool multiline, bool global) {
  engine_.reset();
  matches_.clear();
  boost::regex_constants::syntax_option_type syntax = boost::regex_constants::perl;
  if (ignoreCase) syntax |= boost::regex_constants::icase;
  boost::match_flag_type flags = boost::match_default | boost::match_not_dot_newline;
  if (!multiline) flags |= boost::match_single_line;
  try {
    const std::u32string boostPattern = utf8ToUtf32(toBoostSyntax(gbkToUtf8(pattern)));
    engine_ = std::make_shared<const Engine>(
        Engine{std::string(pattern),
               ScriptRegex(boostPattern.data(), boostPattern.data() + boostPattern.size(), syntax),
               flags, global});
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

std::string RegexMatcher::pattern() const { return engine_ ? engine_->pattern : std::string(); }

std::string RegexMatcher::replace(std::string_view text, std::string_view replacement) const {
  if (!engine_) return {};
  const std::u32string subject = toUtf32(text);
  const std::u32string format = toUtf32(replacement);
  std::u32string out;
  Utf32Iterator copiedTo = subject.begin();
  try {
    forEachMatch(engine_->regex, engine_->flags, engine_->global, subject,
                 [&](const Utf32Match& what) {
                   out.append(copiedTo, what[0].first);
                   appendExpansion(out, format, what, subject);
                   copiedTo = what[0].second;
                 });
  } catch (const std::exception&) {
    return {};
  }
  out.append(copiedTo, subject.end());
  return toGbk(out.begin(), out.end());
}

int RegexMatcher::execute(std::string_view text) {
  matches_.clear();
  if (!engine_) return 0;
  const std::u32string subject = toUtf32(text);
  std::vector<Match> found;
  try {
    forEachMatch(
        engine_->regex, engine_->flags, engine_->global, subject, [&](const Utf32Match& what) {
          Match match{toGbk(what[0].first, what[0].second), {}};
          match.groups.reserve(what.size() - 1);
          for (size_t group = 1; group < what.size(); ++group) {
            match.groups.push_back(
                what[group].matched ? toGbk(what[group].first, what[group].second) : std::string());
          }
          found.push_back(std::move(match));
        });
  } catch (const std::exception&) {
    return 0;
  }
  matches_ = std::move(found);
  return matchCount();
}

int RegexMatcher::matchCount() const { return static_cast<int>(matches_.size()); }

std::string RegexMatcher::matchText(int i) const {
  if (i < 1 || i > matchCount()) return {};
  return matches_[size_t(i - 1)].text;
}

std::string RegexMatcher::subMatch(int i, int j) const {
  if (i < 1 || i > matchCount()) return {};
  const std::vector<std::string>& groups = matches_[size_t(i - 1)].groups;
  if (j < 1 || size_t(j) > groups.size()) return {};
  return groups[size_t(j - 1)];
}

int RegexMatcher::subMatchCount() const {
  return matches_.empty() ? 0 : static_cast<int>(matches_.front().groups.size());
}

}  // namespace shopmover
