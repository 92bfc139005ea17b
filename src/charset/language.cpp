// --lang: a language's collation and alphabet from ICU, and the keys and buckets made
// with them.
#include "charset/language.h"

#include <unicode/alphaindex.h>
#include <unicode/coll.h>
#include <unicode/sortkey.h>
#include <unicode/utypes.h>
#include <unicode/locid.h>
#include <unicode/tblcoll.h>
#include <unicode/ucnv.h>
#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>
#include <unicode/uloc.h>
#include <unicode/ulocdata.h>
#include <unicode/uniset.h>
#include <unicode/uscript.h>
#include <unicode/usetiter.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "base/fatal.h"
#include "charset/language_tags.h"

namespace idxfmt {

namespace {

using immutable_index = icu::AlphabeticIndex::ImmutableIndex;

UCollator* collator_of(void* c) { return static_cast<UCollator*>(c); }
immutable_index* index_of(void* i) { return static_cast<immutable_index*>(i); }

const UChar* uchars(const char16_t* s) { return reinterpret_cast<const UChar*>(s); }
UChar* uchars(char16_t* s) { return reinterpret_cast<UChar*>(s); }

// The part of a collation key that holds the primary weights: up to the first level
// separator (or the end).
std::string_view primary_part(std::string_view key) {
  const std::size_t end = key.find_first_of(std::string_view("\x01\x00", 2));
  return end == std::string_view::npos ? key : key.substr(0, end);
}

}  // namespace

void stop_for_icu_error(int status, std::string_view what) {
  if (status == U_MEMORY_ALLOCATION_ERROR) throw std::bad_alloc();
  fatal_stop("ICU could not %s (%s).\n", what, u_errorName(static_cast<UErrorCode>(status)));
}

namespace {

// The collation key of a UTF-16 text, with its terminating zero byte.
void append_collation_key(const UCollator* c, const char16_t* text, std::size_t length,
                          std::string& out) {
  const std::size_t at = out.size();
  std::size_t room = 4 * length + 32;
  for (;;) {
    out.resize(at + room);
    const int32_t n = ucol_getSortKey(c, uchars(text), static_cast<int32_t>(length),
                                      reinterpret_cast<uint8_t*>(out.data() + at),
                                      static_cast<int32_t>(room));
    if (n <= 0) {
      // The collator could not work (a key has at least its terminating byte). An empty
      // key would be ordered first, silently: the run stops instead, with ICU's reason,
      // which the same key made through the class interface gives.
      UErrorCode status = U_ZERO_ERROR;
      icu::CollationKey key;
      icu::Collator::fromUCollator(c)->getCollationKey(
          icu::UnicodeString(false, uchars(text), static_cast<int32_t>(length)), key, status);
      // No reason given: most likely memory that was short for a moment.
      stop_for_icu_error(U_FAILURE(status) ? status : U_MEMORY_ALLOCATION_ERROR, "make a collation key");
    }
    if (static_cast<std::size_t>(n) <= room) {
      out.resize(at + static_cast<std::size_t>(n));
      return;
    }
    room = static_cast<std::size_t>(n);
  }
}

// The number of primary weights the collator gives a text.
int primary_count(const UCollator* c, const std::u16string& text) {
  UErrorCode status = U_ZERO_ERROR;
  UCollationElements* elements =
      ucol_openElements(c, uchars(text.data()), static_cast<int32_t>(text.size()), &status);
  if (U_FAILURE(status)) return -1;
  int count = 0;
  for (;;) {
    const int32_t ce = ucol_next(elements, &status);
    if (ce == UCOL_NULLORDER || U_FAILURE(status)) break;
    // The second half of a long element continues the one before it.
    const bool continuation = (ce & 0xC0) == 0xC0;
    if (!continuation && ucol_primaryOrder(ce) != 0) ++count;
  }
  ucol_closeElements(elements);
  return U_FAILURE(status) ? -1 : count;
}

std::string base_name_of(const char* locale_id) {
  char base[ULOC_FULLNAME_CAPACITY];
  UErrorCode status = U_ZERO_ERROR;
  uloc_getBaseName(locale_id, base, sizeof base, &status);
  return U_FAILURE(status) ? std::string() : std::string(base);
}

std::string base_language(const std::string& locale_id) {
  char language[ULOC_LANG_CAPACITY] = {};
  UErrorCode status = U_ZERO_ERROR;
  uloc_getLanguage(locale_id.c_str(), language, sizeof language, &status);
  return U_FAILURE(status) ? std::string() : std::string(language);
}

std::string language_tag_of(const char* locale_id) {
  char tag[ULOC_FULLNAME_CAPACITY];
  UErrorCode status = U_ZERO_ERROR;
  uloc_toLanguageTag(locale_id, tag, sizeof tag, false, &status);
  return U_FAILURE(status) ? std::string(locale_id) : std::string(tag);
}


// The capital letters of the language's standard alphabet (its exemplar characters) that
// its order gives a primary weight of their own, not yet among the alphabet's headings.
icu::UnicodeSet letters_of_their_own(const UCollator* collator, const std::string& locale_id,
                                     icu::AlphabeticIndex& alphabet, UErrorCode& status) {
  icu::UnicodeSet found;
  if (U_FAILURE(status)) return found;
  // The primary weights the headings have already.
  std::vector<std::string> taken;
  alphabet.resetBucketIterator(status);
  while (alphabet.nextBucket(status)) {
    if (alphabet.getBucketLabelType() != U_ALPHAINDEX_NORMAL) continue;
    const icu::UnicodeString& label = alphabet.getBucketLabel();
    std::string key;
    append_collation_key(collator, reinterpret_cast<const char16_t*>(label.getBuffer()),
                         static_cast<std::size_t>(label.length()), key);
    taken.emplace_back(primary_part(key));
  }
  UErrorCode data_status = U_ZERO_ERROR;
  ULocaleData* data = ulocdata_open(locale_id.c_str(), &data_status);
  if (U_FAILURE(data_status)) return found;
  USet* exemplars = ulocdata_getExemplarSet(data, nullptr, USET_ADD_CASE_MAPPINGS,
                                            ULOCDATA_ES_STANDARD, &data_status);
  ulocdata_close(data);
  if (U_FAILURE(data_status) || exemplars == nullptr) return found;
  const int32_t items = uset_getItemCount(exemplars);
  for (int32_t i = 0; i < items; ++i) {
    UChar32 first = 0;
    UChar32 last = 0;
    UErrorCode item_status = U_ZERO_ERROR;
    // Strings (digraphs) are left to the alphabet's own headings.
    if (uset_getItem(exemplars, i, &first, &last, nullptr, 0, &item_status) != 0) continue;
    for (UChar32 c = first; c <= last; ++c) {
      if (!u_isupper(c)) continue;
      icu::UnicodeString letter(c);
      std::u16string text(reinterpret_cast<const char16_t*>(letter.getBuffer()),
                          static_cast<std::size_t>(letter.length()));
      if (primary_count(collator, text) != 1) continue;
      std::string key;
      append_collation_key(collator, text.data(), text.size(), key);
      const std::string primary(primary_part(key));
      if (std::find(taken.begin(), taken.end(), primary) != taken.end()) continue;
      taken.push_back(primary);
      found.add(c);
    }
  }
  uset_close(exemplars);
  return found;
}

// Chinese orders carry their index in the collation: a contraction of U+FDD0 with each
// bucket's letter (a pinyin initial, a stroke count) sorts right before the first
// character of that bucket. Those contractions are the alphabet, and pinyin brings the
// Latin letters A to Z with it, under which Latin keys and Chinese ones of that initial
// stand together. False for any other order.
bool add_chinese_labels(const UCollator* collator, icu::AlphabeticIndex& alphabet, UErrorCode& status) {
  if (U_FAILURE(status)) return false;
  // Only a tailoring can have them, and finding every contraction takes a while: the
  // rules are looked at first.
  int32_t rules_length = 0;
  const UChar* rules = ucol_getRules(collator, &rules_length);
  if (rules == nullptr ||
      std::u16string_view(reinterpret_cast<const char16_t*>(rules), static_cast<std::size_t>(rules_length))
              .find(u'\uFDD0') == std::u16string_view::npos) {
    return false;
  }
  icu::UnicodeSet contractions;
  UErrorCode found = U_ZERO_ERROR;
  ucol_getContractionsAndExpansions(collator, contractions.toUSet(), nullptr, false, &found);
  if (U_FAILURE(found)) return false;
  icu::UnicodeSet labels;
  bool pinyin = false;
  icu::UnicodeSetIterator it(contractions);
  while (it.next()) {
    if (!it.isString()) continue;
    const icu::UnicodeString& s = it.getString();
    if (s.length() < 2 || s.charAt(0) != 0xFDD0) continue;
    labels.add(s);
    const char16_t last = s.charAt(s.length() - 1);
    if (last >= u'A' && last <= u'Z') pinyin = true;
  }
  if (labels.isEmpty()) return false;
  alphabet.addLabels(labels, status);
  if (pinyin) alphabet.addLabels(icu::UnicodeSet(u'A', u'Z'), status);
  return true;
}

// The script of a character that belongs to one (not a digit, a blank or a mark), or -1.
int script_of(UChar32 c) {
  UErrorCode status = U_ZERO_ERROR;
  const UScriptCode script = uscript_getScript(c, &status);
  if (U_FAILURE(status) || script == USCRIPT_COMMON || script == USCRIPT_INHERITED ||
      script == USCRIPT_UNKNOWN) {
    return -1;
  }
  return script;
}

// The script of a text's first character that belongs to one, or -1.
int first_script(const char16_t* text, std::size_t length) {
  for (int32_t at = 0, n = static_cast<int32_t>(length); at < n;) {
    UChar32 c = 0;
    U16_NEXT(text, at, n, c);
    const int script = script_of(c);
    if (script >= 0) return script;
  }
  return -1;
}

// The locale of the language a script is most often written for (en for Latin, ru for
// Cyrillic, el for Greek, ja for kana), empty where there is none.
std::string usual_language(int script) {
  const char* name = uscript_getShortName(static_cast<UScriptCode>(script));
  if (name == nullptr) return {};
  const std::string id = std::string("und_") + name;
  char full[ULOC_FULLNAME_CAPACITY] = {};
  UErrorCode status = U_ZERO_ERROR;
  uloc_addLikelySubtags(id.c_str(), full, sizeof full, &status);
  if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING) return {};
  const std::string language = base_language(full);
  return language.empty() || language == "und" ? std::string() : std::string(full);
}

}  // namespace

language_order::language_order(std::string_view tag) : tag_(tag) {
  char id[ULOC_FULLNAME_CAPACITY] = {};
  int32_t parsed = 0;
  UErrorCode status = U_ZERO_ERROR;
  const std::string tag_text(tag);
  uloc_forLanguageTag(tag_text.c_str(), id, sizeof id, &parsed, &status);
  if (tag.empty() || U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING ||
      parsed != static_cast<int32_t>(tag.size())) {
    fatal_stop_hinted(language_tag_hint(tag_text), "Malformed language tag %s.\n", printable(tag_text));
  }
  locale_id_ = id;
  char language[ULOC_LANG_CAPACITY] = {};
  status = U_ZERO_ERROR;
  uloc_getLanguage(id, language, sizeof language, &status);
  const bool root_asked = language[0] == '\0' || std::strcmp(language, "und") == 0 ||
                          std::strcmp(language, "root") == 0;

  status = U_ZERO_ERROR;
  // Closed again if the tag turns out unusable.
  std::unique_ptr<UCollator, void (*)(UCollator*)> collator(ucol_open(id, &status), ucol_close);
  if (U_FAILURE(status) || collator == nullptr) {
    fatal_stop_hinted(language_tag_hint(tag_text), "Unknown language tag %s.\n", printable(tag_text));
  }
  // The language whose collation data the collator found, as a base name; root for
  // none of its own.
  auto valid_base_of = [](const UCollator* c) {
    UErrorCode valid_status = U_ZERO_ERROR;
    const char* valid = ucol_getLocaleByType(c, ULOC_VALID_LOCALE, &valid_status);
    const std::string base = U_SUCCESS(valid_status) && valid != nullptr ? base_name_of(valid) : "";
    return base.empty() ? std::string("root") : base;
  };
  std::string valid_base = valid_base_of(collator.get());
  const std::string same = root_asked || valid_base != "root" ? std::string() : language_of_same_name(language);
  if (!same.empty()) {
    // A second code of a language that has an order (cze, ger) is sorted by the order
    // of the language's own code, with the rest of the tag.
    const std::string same_id = same + (id + std::strlen(language));
    status = U_ZERO_ERROR;
    std::unique_ptr<UCollator, void (*)(UCollator*)> same_collator(ucol_open(same_id.c_str(), &status),
                                                                   ucol_close);
    if (U_SUCCESS(status) && same_collator != nullptr && valid_base_of(same_collator.get()) != "root") {
      collator = std::move(same_collator);
      valid_base = valid_base_of(collator.get());
      locale_id_ = same_id;
    }
  }
  const bool root_used = valid_base == "root";
  if (!root_asked && root_used) {
    // A language without collation data of its own (Basque, Latin, Tatar) is ordered
    // by the common Unicode order, which is its dictionaries' order; a tag that names
    // no language is refused.
    if (!language_has_name(language)) {
      fatal_stop_hinted(language_tag_hint(tag_text), "Unknown language tag %s.\n", printable(tag_text));
    }
    no_own_order_ = true;
  }
  collator_ = collator.release();
  used_ = root_used ? "und" : language_tag_of(valid_base.c_str());
  fallback_ = !root_asked && !no_own_order_ && valid_base != base_name_of(id);
}

// The buckets of the alphabet, and how a key's bucket is found.
void language_order::build_alphabet() {
  delete index_of(index_);
  index_ = nullptr;
  buckets_.clear();
  letter_buckets_.clear();
  UCollator* collator = collator_of(collator_);
  const std::string tag_text(tag_);
  // The alphabet, with the same collator, so that buckets follow the keys' order.
  UErrorCode status = U_ZERO_ERROR;
  UCollator* for_index = ucol_clone(collator, &status);
  auto* rule_based = dynamic_cast<icu::RuleBasedCollator*>(icu::Collator::fromUCollator(for_index));
  if (U_FAILURE(status) || rule_based == nullptr) {
    if (for_index != nullptr) ucol_close(for_index);
    fatal_stop("Unknown language tag %s.\n", printable(tag_text));
  }
  icu::AlphabeticIndex alphabet(rule_based, status);
  const bool chinese = add_chinese_labels(collator, alphabet, status);
  if (!chinese) {
    // A language without an order of its own is headed as the common order heads it
    // too: its own list of letters may leave out some that its keys begin with.
    const std::string labels_locale = no_own_order_ ? std::string("und") : locale_id_;
    alphabet.addLabels(icu::Locale(labels_locale.c_str()), status);
    // The letters of the language's alphabet that its order files on their own are
    // headings too, also where the alphabet's list of headings leaves one out (Đ of
    // Serbian in Latin letters).
    icu::UnicodeSet own_letters = letters_of_their_own(collator, labels_locale, alphabet, status);
    if (!own_letters.isEmpty()) alphabet.addLabels(own_letters, status);
  }
  for (const std::string& other : other_scripts_) {
    // A script whose language has no alphabet to give simply gets no headings.
    UErrorCode other_status = U_ZERO_ERROR;
    alphabet.addLabels(icu::Locale(other.c_str()), other_status);
  }
  immutable_index* index = U_SUCCESS(status) ? alphabet.buildImmutableIndex(status) : nullptr;
  if (U_FAILURE(status) || index == nullptr) fatal_stop("Unknown language tag %s.\n", printable(tag_text));
  index_ = index;

  const int32_t count = index->getBucketCount();
  buckets_.resize(static_cast<std::size_t>(count));
  primary_search_ = true;
  for (int32_t i = 0; i < count; ++i) {
    const icu::AlphabeticIndex::Bucket* bucket = index->getBucket(i);
    bucket_info& b = buckets_[static_cast<std::size_t>(i)];
    const icu::UnicodeString& label = bucket->getLabel();
    b.label.assign(reinterpret_cast<const char16_t*>(label.getBuffer()),
                   static_cast<std::size_t>(label.length()));
    switch (bucket->getLabelType()) {
      case U_ALPHAINDEX_NORMAL:
        b.kind = bucket_kind::letter;
        break;
      case U_ALPHAINDEX_UNDERFLOW:
        b.kind = bucket_kind::before_letters;
        break;
      default:
        b.kind = bucket_kind::other_script;
        break;
    }
    if (b.kind != bucket_kind::letter) continue;
    // A letter bucket begins at its label. Its key's primary weights find it, as long as
    // every label is one primary weight (a letter or a contraction such as ch) and is
    // found in its own bucket; otherwise every key asks the alphabet.
    std::string key;
    append_collation_key(collator, b.label.data(), b.label.size(), key);
    b.primary = std::string(primary_part(key));
    UErrorCode found_status = U_ZERO_ERROR;
    const int32_t found = index->getBucketIndex(label, found_status);
    if (U_FAILURE(found_status) || found != i || primary_count(collator, b.label) != 1) {
      primary_search_ = false;
    }
    letter_buckets_.push_back(i);
  }
  for (std::size_t k = 0; k + 1 < letter_buckets_.size(); ++k) {
    if (letter_buckets_[k + 1] == letter_buckets_[k] + 1) {
      buckets_[static_cast<std::size_t>(letter_buckets_[k])].ends_at_next = true;
    }
  }
  for (std::size_t k = 0; k + 1 < letter_buckets_.size(); ++k) {
    if (buckets_[static_cast<std::size_t>(letter_buckets_[k])].primary >=
        buckets_[static_cast<std::size_t>(letter_buckets_[k + 1])].primary) {
      primary_search_ = false;
    }
  }
  // Pinyin buckets are shown as the Latin letters' buckets, so a Chinese key's primary
  // weights say nothing about the heading it is shown under.
  if (chinese) primary_search_ = false;
}

std::vector<int> language_order::label_scripts() const {
  std::vector<int> scripts;
  for (const bucket_info& b : buckets_) {
    if (b.kind != bucket_kind::letter) continue;
    const int script = first_script(b.label.data(), b.label.size());
    if (script >= 0 && std::find(scripts.begin(), scripts.end(), script) == scripts.end()) {
      scripts.push_back(script);
    }
  }
  return scripts;
}

language_order::script_survey::script_survey(const language_order& order)
    : order_(order), covered_(order.label_scripts()) {
  latin_known_ = std::find(covered_.begin(), covered_.end(), USCRIPT_LATIN) != covered_.end();
}

void language_order::script_survey::add(std::string_view text) {
  if (text.empty()) return;
  // Most keys begin with an ASCII letter.
  const auto lead = static_cast<unsigned char>(text[0] | 0x20);
  if (lead >= 'a' && lead <= 'z' && latin_known_) return;
  int script = -1;
  const std::vector<char16_t>& byte_chars = order_.byte_chars_;
  if (byte_chars.empty()) {
    for (int32_t at = 0, length = static_cast<int32_t>(text.size()); at < length && script < 0;) {
      UChar32 c = 0;
      U8_NEXT(text.data(), at, length, c);
      if (c >= 0) script = script_of(c);
    }
  } else {
    for (std::size_t k = 0; k < text.size() && script < 0; ++k) {
      script = script_of(byte_chars[static_cast<unsigned char>(text[k])]);
    }
  }
  if (script < 0 || std::find(covered_.begin(), covered_.end(), script) != covered_.end() ||
      std::find(met_.begin(), met_.end(), script) != met_.end()) {
    return;
  }
  met_.push_back(script);
  if (script == USCRIPT_LATIN) latin_known_ = true;
}

void language_order::cover_scripts(const script_survey& survey) {
  other_scripts_.clear();
  const std::string own_language = base_language(locale_id_);
  for (int script : survey.met_) {
    // Han characters have no alphabet of their own: only a Chinese order heads them.
    if (script == USCRIPT_HAN) continue;
    const std::string language = usual_language(script);
    if (language.empty() || base_language(language) == own_language) continue;
    if (std::find(other_scripts_.begin(), other_scripts_.end(), language) == other_scripts_.end()) {
      other_scripts_.push_back(language);
    }
  }
  if (other_scripts_.empty()) return;
  build_alphabet();
  convert_headings();
}

language_order::~language_order() {
  delete index_of(index_);
  if (collator_ != nullptr) ucol_close(collator_of(collator_));
}

void language_order::prepare(code_page cp, bool cyrillic_first) {
  code_page_ = cp;
  other_scripts_.clear();
  UErrorCode status = U_ZERO_ERROR;
  UCollator* collator = collator_of(collator_);
  if (cyrillic_first && ucol_getReorderCodes(collator, nullptr, 0, &status) == 0) {
    const int32_t cyrillic = USCRIPT_CYRILLIC;
    status = U_ZERO_ERROR;
    ucol_setReorderCodes(collator, &cyrillic, 1, &status);
  }
  build_alphabet();
  byte_chars_.clear();
  if (cp != code_page::utf8) {
    const char* name = cp == code_page::alt ? "ibm-866" : cp == code_page::koi ? "KOI8-R" : "windows-1251";
    status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(name, &status);
    byte_chars_.resize(256);
    for (int b = 0; b < 256; ++b) {
      const char byte = static_cast<char>(b);
      UChar c[4] = {};
      UErrorCode one = U_ZERO_ERROR;
      const int32_t n =
          converter != nullptr ? ucnv_toUChars(converter, c, 4, &byte, 1, &one) : 0;
      byte_chars_[static_cast<std::size_t>(b)] =
          U_SUCCESS(one) && n == 1 ? static_cast<char16_t>(c[0]) : static_cast<char16_t>(b < 0x80 ? b : 0xFFFD);
    }
    if (converter != nullptr) ucnv_close(converter);
  }
  convert_headings();
}

// Each letter bucket's heading in both cases (as the language writes them: Turkish
// lower-case I is ı), in the run's character set.
void language_order::convert_headings() {
  for (bucket_info& b : buckets_) {
    b.upper.clear();
    b.lower.clear();
    if (b.kind != bucket_kind::letter) continue;
    for (int upper = 0; upper < 2; ++upper) {
      icu::UnicodeString text(false, uchars(b.label.data()), static_cast<int32_t>(b.label.size()));
      icu::UnicodeString cased(text);
      const icu::Locale locale(locale_id_.c_str());
      if (upper != 0) {
        cased.toUpper(locale);
      } else {
        cased.toLower(locale);
      }
      std::string out;
      if (code_page_ == code_page::utf8) {
        cased.toUTF8String(out);
      } else {
        for (int32_t k = 0; k < cased.length(); ++k) {
          const auto it = std::find(byte_chars_.begin(), byte_chars_.end(), cased.charAt(k));
          if (it == byte_chars_.end()) {
            out.clear();
            break;
          }
          out.push_back(static_cast<char>(it - byte_chars_.begin()));
        }
      }
      (upper != 0 ? b.upper : b.lower) = out;
    }
  }
}

language_order::key_maker::key_maker(const language_order& order) : order_(order) {
  UErrorCode status = U_ZERO_ERROR;
  collator_ = ucol_clone(collator_of(order.collator_), &status);
  if (U_FAILURE(status) || collator_ == nullptr) {
    stop_for_icu_error(U_FAILURE(status) ? status : U_MEMORY_ALLOCATION_ERROR, "copy the collator");
  }
}

language_order::key_maker::~key_maker() { ucol_close(collator_of(collator_)); }

void language_order::key_maker::append_key(std::string_view text, bool pass_blanks, std::string& out) {
  text16_.resize(text.size() + 1);
  std::size_t length = 0;
  if (order_.byte_chars_.empty()) {
    int32_t n = 0;
    UErrorCode status = U_ZERO_ERROR;
    // A byte that begins no UTF-8 character reads as U+FFFD; the comparison of the
    // texts themselves then tells such keys apart.
    u_strFromUTF8WithSub(uchars(text16_.data()), static_cast<int32_t>(text16_.size()), &n,
                         text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) stop_for_icu_error(status, "read a key as UTF-8");
    length = static_cast<std::size_t>(n);
  } else {
    for (char b : text) text16_[length++] = order_.byte_chars_[static_cast<unsigned char>(b)];
  }
  const char16_t* chars = text16_.data();
  if (pass_blanks) {
    // Of each run of blanks every other one is passed, the first one first.
    passed_.resize(length);
    std::size_t kept = 0;
    bool pass_next = true;
    for (std::size_t k = 0; k < length; ++k) {
      if (text16_[k] == u' ') {
        if (!pass_next) passed_[kept++] = u' ';
        pass_next = !pass_next;
      } else {
        pass_next = true;
        passed_[kept++] = text16_[k];
      }
    }
    chars = passed_.data();
    length = kept;
  }
  last_ = chars;
  last_length_ = length;
  append_collation_key(collator_of(collator_), chars, length, out);
}

int language_order::key_maker::bucket_of_last(std::string_view collation_key) const {
  const language_order& o = order_;
  if (o.primary_search_ && !o.letter_buckets_.empty()) {
    const std::string_view primary = primary_part(collation_key);
    // The last letter bucket that begins at or before the key.
    auto after = std::upper_bound(o.letter_buckets_.begin(), o.letter_buckets_.end(), primary,
                                  [&o](std::string_view p, int bucket) {
                                    return p < std::string_view(o.buckets_[static_cast<std::size_t>(bucket)].primary);
                                  });
    if (after == o.letter_buckets_.begin()) {
      // Before the first letter: the bucket before it, when that is the first one.
      if (o.letter_buckets_.front() == 1) return 0;
    } else {
      const int bucket = *(after - 1);
      if (o.buckets_[static_cast<std::size_t>(bucket)].ends_at_next) return bucket;
    }
  }
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString text(false, uchars(last_), static_cast<int32_t>(last_length_));
  const int32_t bucket = index_of(o.index_)->getBucketIndex(text, status);
  if (U_FAILURE(status)) stop_for_icu_error(status, "find a key's heading");
  return bucket >= 0 && bucket < o.bucket_count() ? bucket : 0;
}

}  // namespace idxfmt
