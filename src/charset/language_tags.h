// Language tags as people type them: which languages ICU knows by name, the tag meant
// by a mistyped one (a country code, a language's name, a POSIX locale name), the
// language most texts in a script are written in, the scripts whose keys want a
// language's order, and ICU's own version.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace idxfmt {

// The version of the ICU library the program runs with, as "72.1".
std::string icu_version_text();

// Whether ICU knows a language code (cs, eu, ast; lower case) by name: it is an ISO 639
// code or ICU has a display name for it. Such a language can be ordered, by its own
// collation data or else by the common Unicode order.
bool language_has_name(std::string_view language);

// The two-letter code of the language that a second code (cze, ger: the bibliographic
// codes) names, by their English names: cs for cze. Empty when there is none.
std::string language_of_same_name(std::string_view language);

// The hint after a tag that names no language, when a tag that does is near: the main
// language of a country code (cz: cs), a language's English or own name (russian: ru,
// Deutsch: de), the tag of a POSIX locale name (cs_CZ.UTF-8: cs-CZ). Empty when none is.
std::string language_tag_hint(std::string_view tag);

// The language most texts in a script (an ICU script code such as "Hani") are written
// in, by ICU's likely subtags: zh for Hani, ja for Hira. Empty when ICU names none.
std::string likely_language_of_script(std::string_view script_code);

// The first characters of a run's main keys, counted by the scripts that the common
// order of -utf8 serves poorly: Han (by code point), kana (a group per kana, hiragana
// apart from katakana), Hangul (a group per syllable), Thai and Lao (by leading vowels),
// Hebrew (by vowel points), Arabic (a group per form of alef) and Devanagari (vowel
// signs before the bare consonant).
class script_tally {
 public:
  // Counts the key whose first character is c (a code point).
  void add(uint32_t c);
  // "Hint: keys in Han characters sort by code point; --lang=zh sorts them by pinyin."
  // for the script most keys begin with (kana taking the Han keys along, as Japanese
  // writes both), with the language most texts in it are written in; empty when no key
  // begins with one of these scripts.
  std::string hint() const;

 private:
  static constexpr int script_count = 8;
  uint64_t counts_[script_count] = {};
};

}  // namespace idxfmt
