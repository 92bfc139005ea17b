// Language tags as people type them, from ICU's lists of languages and countries, its
// display names and its likely subtags.
#include "charset/language_tags.h"

#include <unicode/uchar.h>
#include <unicode/uloc.h>
#include <unicode/uscript.h>
#include <unicode/ustring.h>
#include <unicode/uversion.h>

#include <algorithm>
#include <cstring>

#include "base/format.h"

namespace idxfmt {

namespace {

std::string lower_ascii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

bool in_list(const char* const* list, std::string_view code) {
  for (const char* const* p = list; *p != nullptr; ++p) {
    if (code == *p) return true;
  }
  return false;
}

// The English name of a locale id's language; empty when ICU has none.
std::string english_name(const char* locale_id) {
  // Returns empty also when ICU only fell back to default data (U_USING_DEFAULT_WARNING) or when
  // the name filled all 128 units and so may be cut short.
  UChar name[128];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = uloc_getDisplayLanguage(locale_id, "en", name, 128, &status);
  if (U_FAILURE(status) || status == U_USING_DEFAULT_WARNING || length <= 0 || length >= 128) return {};
  // A UTF-16 unit takes at most 3 bytes of UTF-8, so 512 bytes hold any name under 128 units;
  // written reaching the buffer size still counts as no name.
  char utf8[512];
  int32_t written = 0;
  status = U_ZERO_ERROR;
  u_strToUTF8(utf8, sizeof utf8, &written, name, length, &status);
  return U_FAILURE(status) || written >= static_cast<int32_t>(sizeof utf8) ? std::string()
                                                                          : std::string(utf8, static_cast<std::size_t>(written));
}

// The locale id of a well-formed tag, and its language; nothing when the tag is not one.
struct parsed_tag {
  std::string id;
  std::string language;
};

bool parse_tag(const std::string& tag, parsed_tag& out) {
  char id[ULOC_FULLNAME_CAPACITY] = {};
  int32_t parsed = 0;
  UErrorCode status = U_ZERO_ERROR;
  // parsed must cover the whole tag, so a well-formed prefix followed by other text (cs_CZ.UTF-8)
  // is rejected rather than read as that prefix; a truncated id (U_STRING_NOT_TERMINATED_WARNING)
  // is rejected too.
  uloc_forLanguageTag(tag.c_str(), id, sizeof id, &parsed, &status);
  if (tag.empty() || U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING ||
      parsed != static_cast<int32_t>(tag.size())) {
    return false;
  }
  char language[ULOC_LANG_CAPACITY] = {};
  status = U_ZERO_ERROR;
  uloc_getLanguage(id, language, sizeof language, &status);
  if (U_FAILURE(status)) return false;
  out.id = id;
  out.language = language;
  return true;
}

// A tag that is usable as it stands: well-formed, of a language ICU knows by name.
bool usable_tag(const std::string& tag, parsed_tag& parsed) {
  return parse_tag(tag, parsed) && !parsed.language.empty() && language_has_name(parsed.language);
}

// The main language of a country code (cz: cs), by ICU's likely subtags.
std::string language_of_country(std::string_view code) {
  if (code.size() != 2) return {};
  // ICU's country list holds upper-case codes, so the code is lowered and then raised: cz and Cz
  // both become CZ.
  std::string country = lower_ascii(code);
  for (char& c : country) c = static_cast<char>(c - 'a' + 'A');
  if (!in_list(uloc_getISOCountries(), country)) return {};
  char likely[ULOC_FULLNAME_CAPACITY] = {};
  UErrorCode status = U_ZERO_ERROR;
  // The country alone under und is filled out by likely subtags, for example und_CZ to cs_Latn_CZ,
  // whose language cs is taken.
  uloc_addLikelySubtags(("und_" + country).c_str(), likely, sizeof likely, &status);
  if (U_FAILURE(status)) return {};
  char language[ULOC_LANG_CAPACITY] = {};
  uloc_getLanguage(likely, language, sizeof language, &status);
  // A result still in und, or with no language at all, means ICU knows no main language for the
  // country.
  if (U_FAILURE(status) || language[0] == '\0' || std::strcmp(language, "und") == 0) return {};
  return language;
}

// The language whose English name or own name is the text, compared without case.
std::string language_of_name(std::string_view text) {
  // Texts under 3 or over 64 bytes are not looked up; 64 bytes of UTF-8 give at most 64 UTF-16
  // units, within wanted's 128.
  if (text.size() < 3 || text.size() > 64) return {};
  UChar wanted[128];
  int32_t wanted_length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8(wanted, 128, &wanted_length, text.data(), static_cast<int32_t>(text.size()), &status);
  if (U_FAILURE(status)) return {};
  for (const char* const* p = uloc_getISOLanguages(); *p != nullptr; ++p) {
    // Each ISO language is tried by its English name, then by its name in itself; the first
    // language in ICU's list order that matches is returned, at two display-name lookups per
    // language.
    for (const char* display_locale : {"en", *p}) {
      UChar name[128];
      status = U_ZERO_ERROR;
      const int32_t length = uloc_getDisplayLanguage(*p, display_locale, name, 128, &status);
      if (U_FAILURE(status) || status == U_USING_DEFAULT_WARNING || length <= 0) continue;
      if (u_strCaseCompare(name, length, wanted, wanted_length, U_FOLD_CASE_DEFAULT, &status) == 0 &&
          U_SUCCESS(status)) {
        return *p;
      }
    }
  }
  return {};
}

// The tag of a POSIX locale name: cs_CZ.UTF-8@euro gives cs-CZ.
std::string tag_of_locale_name(std::string_view text) {
  // The tag ends at the first '.' or '@', or at the text's end when neither occurs.
  const std::size_t cut = text.find_first_of(".@");
  std::string tag(text.substr(0, cut));
  for (char& c : tag) {
    if (c == '_') c = '-';
  }
  // When nothing was cut or replaced, the text gives no candidate: cs_CZ.UTF-8@euro gives cs-CZ,
  // but xx gives empty.
  return tag == text ? std::string() : tag;
}

}  // namespace

std::string icu_version_text() {
  UVersionInfo version;
  u_getVersion(version);
  char text[U_MAX_VERSION_STRING_LENGTH] = {};
  u_versionToString(version, text);
  return text;
}

bool language_has_name(std::string_view language) {
  // Longer codes are rejected before any lookup; the ISO list is case-sensitive, hence the
  // lowering.
  if (language.empty() || language.size() > 8) return false;
  const std::string code = lower_ascii(language);
  if (in_list(uloc_getISOLanguages(), code)) return true;
  UChar name[128];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = uloc_getDisplayLanguage(code.c_str(), "en", name, 128, &status);
  return U_SUCCESS(status) && status != U_USING_DEFAULT_WARNING && length > 0;
}

std::string language_of_same_name(std::string_view language) {
  const std::string code = lower_ascii(language);
  if (code.size() != 3) return {};
  const std::string name = english_name(code.c_str());
  if (name.empty()) return {};
  for (const char* const* p = uloc_getISOLanguages(); *p != nullptr; ++p) {
    // Only two-letter codes are compared, and the first whose English name equals the three-letter
    // code's name wins.
    if (std::strlen(*p) == 2 && english_name(*p) == name) return *p;
  }
  return {};
}

std::string language_tag_hint(std::string_view tag) {
  // The POSIX reading is tried first; only when it gives nothing usable are the country code and
  // then the language's name tried, each result checked again by usable_tag so that parsed holds
  // its id.
  std::string meant = tag_of_locale_name(tag);
  parsed_tag parsed;
  if (meant.empty() || !usable_tag(meant, parsed)) {
    meant = language_of_country(tag);
    if (meant.empty()) meant = language_of_name(tag);
    if (meant.empty() || !usable_tag(meant, parsed)) return {};
  }
  // A candidate equal to the tag adds nothing, so there is no hint.
  if (meant == tag) return {};
  // The name shown is taken from parsed.id, which the last successful usable_tag call filled for
  // meant.
  const std::string name = english_name(parsed.id.c_str());
  if (name.empty()) {
    return format("Hint: %s names no language; did you mean %s?\n", printable(tag), printable(meant));
  }
  return format("Hint: %s names no language; did you mean %s (%s)?\n", printable(tag), printable(meant),
                name);
}

std::string likely_language_of_script(std::string_view script_code) {
  const std::string id = "und_" + std::string(script_code);
  char likely[ULOC_FULLNAME_CAPACITY] = {};
  UErrorCode status = U_ZERO_ERROR;
  uloc_addLikelySubtags(id.c_str(), likely, sizeof likely, &status);
  if (U_FAILURE(status)) return {};
  char language[ULOC_LANG_CAPACITY] = {};
  uloc_getLanguage(likely, language, sizeof language, &status);
  if (U_FAILURE(status) || language[0] == '\0' || std::strcmp(language, "und") == 0) return {};
  return language;
}

namespace {

// The scripts a script_tally counts, in the order of its counts, with what plain -utf8
// does with their keys and what the language's order does instead.
struct poorly_ordered {
  UScriptCode script;
  const char* name;
  const char* as_is;
  const char* by_language;
};

// The entries' order is fixed: kana and han below index into it, and script_count in the header
// must equal its length of 8.
constexpr poorly_ordered poorly_ordered_scripts[] = {
    {USCRIPT_HAN, "Han characters", "sort by code point", "sorts them by pinyin"},
    {USCRIPT_HIRAGANA, "kana", "get a group per kana, hiragana apart from katakana",
     "sorts and groups them as Japanese dictionaries do"},
    {USCRIPT_HANGUL, "Hangul", "get a group per syllable", "groups them by their first consonant"},
    {USCRIPT_THAI, "Thai letters", "sort by their leading vowels", "sorts them by their consonants"},
    {USCRIPT_LAO, "Lao letters", "sort by their leading vowels", "sorts them by their consonants"},
    {USCRIPT_HEBREW, "Hebrew letters", "sort by their vowel points", "sorts them by their letters"},
    {USCRIPT_ARABIC, "Arabic letters", "get a group per form of alef", "files the forms together"},
    {USCRIPT_DEVANAGARI, "Devanagari", "put vowel signs before the bare consonant",
     "sorts them as Hindi dictionaries do"},
};

constexpr int kana = 1;
constexpr int han = 0;

}  // namespace

// Code points below 0x590 return at once, before any script lookup.
void script_tally::add(uint32_t c) {
  // Below Hebrew every script is served well (Latin, Greek, Cyrillic, Armenian).
  if (c < 0x590) return;
  UErrorCode status = U_ZERO_ERROR;
  UScriptCode script = uscript_getScript(static_cast<UChar32>(c), &status);
  if (U_FAILURE(status)) return;
  // Katakana is folded into hiragana so both count under the one kana entry.
  if (script == USCRIPT_KATAKANA) script = USCRIPT_HIRAGANA;
  for (int k = 0; k < script_count; ++k) {
    if (poorly_ordered_scripts[k].script == script) {
      ++counts_[k];
      return;
    }
  }
}

// The counts are copied so that merging the Han count into kana leaves counts_ unchanged for later
// calls.
std::string script_tally::hint() const {
  uint64_t counts[script_count];
  std::copy(counts_, counts_ + script_count, counts);
  // With any kana key, Han keys count as kana: Han 10 and kana 3 become kana 13 and Han 0, so the
  // hint names kana, not Han.
  if (counts[kana] > 0) {
    counts[kana] += counts[han];
    counts[han] = 0;
  }
  int most = 0;
  // Only a strictly larger count replaces the leader, so on a tie the entry earlier in the table
  // wins.
  for (int k = 1; k < script_count; ++k) {
    if (counts[k] > counts[most]) most = k;
  }
  if (counts[most] == 0) return {};
  const poorly_ordered& p = poorly_ordered_scripts[most];
  // The script's short ICU code (Hani, Hira, ...) gives the language offered after --lang; with
  // none, no hint is given.
  const std::string tag = likely_language_of_script(uscript_getShortName(p.script));
  if (tag.empty()) return {};
  return format("Hint: keys in %s %s; --lang=%s %s.\n", p.name, p.as_is, tag, p.by_language);
}

}  // namespace idxfmt
