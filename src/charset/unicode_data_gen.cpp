// Generates unicode_data.cpp, the -utf8 character tables, from ICU's Unicode Character
// Database: general categories, canonical and compatibility decompositions, simple case
// mappings, character names, scripts, and the root collation's order of accents and of
// the Cyrillic letters beyond the alphabets'.
// It is not part of the program; the build runs it only to check that the committed
// tables are current. Build and run by hand:
//   g++ -std=c++20 -O1 -Isrc src/charset/unicode_data_gen.cpp -o unicode_data_gen
//       $(pkg-config --cflags --libs icu-uc icu-i18n)
//   ./unicode_data_gen > src/charset/unicode_data.cpp
#include <unicode/coleitr.h>
#include <unicode/coll.h>
#include <unicode/tblcoll.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/unistr.h>
#include <unicode/uversion.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "charset/unicode_data.h"

namespace {

using idxfmt::char_kind;
using idxfmt::char_record;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "unicode_data_gen: %s\n", what);
  std::exit(1);
}

std::vector<UChar32> code_points(const icu::UnicodeString& s) {
  std::vector<UChar32> out;
  for (int32_t i = 0; i < s.length(); i = s.moveIndex32(i, 1)) out.push_back(s.char32At(i));
  return out;
}

std::vector<UChar32> utf8_points(const char* text) {
  return code_points(icu::UnicodeString::fromUTF8(text));
}

const icu::Normalizer2* nfd() {
  UErrorCode err = U_ZERO_ERROR;
  const icu::Normalizer2* n = icu::Normalizer2::getNFDInstance(err);
  if (U_FAILURE(err)) fail("no NFD data");
  return n;
}

const icu::Normalizer2* nfkd() {
  UErrorCode err = U_ZERO_ERROR;
  const icu::Normalizer2* n = icu::Normalizer2::getNFKDInstance(err);
  if (U_FAILURE(err)) fail("no NFKD data");
  return n;
}

std::vector<UChar32> normalized(const icu::Normalizer2* n, UChar32 c) {
  UErrorCode err = U_ZERO_ERROR;
  icu::UnicodeString out = n->normalize(icu::UnicodeString(c), err);
  if (U_FAILURE(err)) fail("normalization failed");
  return code_points(out);
}

bool is_mark_category(int8_t gc) {
  return gc == U_NON_SPACING_MARK || gc == U_COMBINING_SPACING_MARK || gc == U_ENCLOSING_MARK;
}

// The combining marks U+0300..U+036F, and every other combining mark that the root
// collation counts only as an accent (it gives it no primary weight): the points of
// Hebrew and Arabic, the kana voicing marks, nukta, ...; not the vowel signs that it
// orders as letters.
const std::vector<bool>& accent_marks() {
  static const std::vector<bool> marks = [] {
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> coll(icu::Collator::createInstance(icu::Locale::getRoot(), err));
    if (U_FAILURE(err)) fail("no root collation");
    auto* rules = static_cast<icu::RuleBasedCollator*>(coll.get());
    std::vector<bool> out(0x110000);
    for (UChar32 c = 0; c < 0x110000; ++c) {
      if (c >= 0x300 && c <= 0x36F) {
        out[c] = true;
        continue;
      }
      if (!is_mark_category(u_charType(c))) continue;
      const icu::UnicodeString s(c);
      std::unique_ptr<icu::CollationElementIterator> it(rules->createCollationElementIterator(s));
      bool primary = false;
      for (int32_t e = it->next(err); e != icu::CollationElementIterator::NULLORDER; e = it->next(err)) {
        primary = primary || icu::CollationElementIterator::primaryOrder(e) != 0;
      }
      if (U_FAILURE(err)) fail("no collation elements");
      out[c] = !primary;
    }
    return out;
  }();
  return marks;
}

bool is_accent(UChar32 c) { return c >= 0 && c < 0x110000 && accent_marks()[c]; }

// An accent that the tables had before the other scripts' marks became accents.
bool is_latin_accent(UChar32 c) { return c >= 0x300 && c <= 0x36F; }

bool is_letter_category(int8_t gc) {
  return gc == U_UPPERCASE_LETTER || gc == U_LOWERCASE_LETTER || gc == U_TITLECASE_LETTER ||
         gc == U_MODIFIER_LETTER || gc == U_OTHER_LETTER;
}

bool is_symbol_category(int8_t gc) {
  switch (gc) {
    case U_CONNECTOR_PUNCTUATION:
    case U_DASH_PUNCTUATION:
    case U_START_PUNCTUATION:
    case U_END_PUNCTUATION:
    case U_INITIAL_PUNCTUATION:
    case U_FINAL_PUNCTUATION:
    case U_OTHER_PUNCTUATION:
    case U_MATH_SYMBOL:
    case U_CURRENCY_SYMBOL:
    case U_MODIFIER_SYMBOL:
    case U_OTHER_SYMBOL:
    case U_SPACE_SEPARATOR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
      return true;
    default:
      return false;
  }
}

// The letters of the Cyrillic alphabets in their one shared order, with the pre-1918
// Russian letters; the 33 Russian letters among them take the Russian slots and every
// other letter sorts right after the Russian letter before it.
constexpr const char* cyrillic_alphabet =
    "АБВГҐДЂЃЕЁЄЖЗЅИІЇЙЈКЛЉМНЊОПРСТЋЌУЎФХЦЧЏШЩЪЫЬѢЭЮЯѲѴ";
constexpr const char* russian_alphabet = "абвгдеёжзийклмнопрстуфхцчшщъыьэюя";

// The sub-places of the letters of their own that follow a Latin base letter begin
// above the letter's known places.
constexpr int32_t root_gap_sub = 0x80;

struct letter_place {
  uint8_t slot;
  int32_t sub;
};

// Letters that do not decompose but sort as Latin letters: their lower-case form and the
// letters they sort as.
struct latin_expansion {
  UChar32 letter;
  const char* as;
};
constexpr latin_expansion latin_expansions[] = {
    {0x00DF, "ss"},  // ß
    {0x00E6, "ae"},  // æ
    {0x0153, "oe"},  // œ
    {0x00F8, "o"},   // ø
    {0x0142, "l"},   // ł
    {0x0111, "d"},   // đ
    {0x0127, "h"},   // ħ
    {0x0131, "i"},   // ı
    {0x00FE, "th"},  // þ
};

// One element as the generator builds it: its base letter's place and its accent ranks.
struct element {
  uint8_t slot = idxfmt::non_letter_slot;
  int32_t sub = 0;
  std::vector<int> accents;
  bool after_base = false;  // a letter of its own right after a Latin base letter
  UChar32 group = 0;        // the group letter, where the place does not give it
};

// Where the root collation files a Latin letter that has no base letter of its own
// (ð, ŋ, ɛ, ʒ): as an accented form of the base letter whose primary weight it shares
// (ð as d), or as a letter of its own right after the base letter it follows (ŋ after n),
// either way grouped under that base letter.
struct root_place {
  bool found = false;
  bool variant = false;  // the same primary weight as the base letter
  int letter = 0;        // the base letter, 0 for a .. 25 for z
  uint32_t after = 0;    // its distance past the base letter's weight (not a variant)
};

class root_order {
 public:
  root_order() {
    UErrorCode err = U_ZERO_ERROR;
    coll_.reset(static_cast<icu::RuleBasedCollator*>(
        icu::Collator::createInstance(icu::Locale::getRoot(), err)));
    if (U_FAILURE(err)) fail("no root collation");
    primary_.reset(icu::Collator::createInstance(icu::Locale::getRoot(), err));
    if (U_FAILURE(err)) fail("no root collation");
    primary_->setStrength(icu::Collator::PRIMARY);
    for (int k = 0; k < 26; ++k) base_[k] = primary('a' + k);
  }

  // The root collation's order of two texts at the primary level (base letters only).
  int primary_compare(const icu::UnicodeString& a, const icu::UnicodeString& b) const {
    UErrorCode err = U_ZERO_ERROR;
    const UCollationResult r = primary_->compare(a, b, err);
    if (U_FAILURE(err)) fail("comparison failed");
    return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
  }
  int primary_compare(UChar32 a, UChar32 b) const {
    return primary_compare(icu::UnicodeString(a), icu::UnicodeString(b));
  }

  root_place place(UChar32 lower) const {
    root_place out;
    const uint32_t p = primary(lower);
    if (p == 0 || p < base_[0]) return out;
    int k = 25;
    while (base_[k] > p) --k;
    out.found = true;
    out.letter = k;
    out.variant = p == base_[k];
    out.after = p - base_[k];
    return out;
  }

 private:
  uint32_t primary(UChar32 c) const {
    const icu::UnicodeString s(c);
    std::unique_ptr<icu::CollationElementIterator> it(coll_->createCollationElementIterator(s));
    UErrorCode err = U_ZERO_ERROR;
    const int32_t element = it->next(err);
    if (U_FAILURE(err) || element == icu::CollationElementIterator::NULLORDER) return 0;
    return static_cast<uint32_t>(icu::CollationElementIterator::primaryOrder(element));
  }

  std::unique_ptr<icu::RuleBasedCollator> coll_;
  std::unique_ptr<icu::Collator> primary_;
  uint32_t base_[26] = {};
};

struct generator {
  root_order root;
  std::map<UChar32, letter_place> cyrillic;  // lower-case letter of the alphabet
  // Lower-case Cyrillic letters beyond the alphabets: those with a place of their own,
  // and those that the root collation files as another Cyrillic letter (ᲀ as в).
  std::map<UChar32, letter_place> cyrillic_extra;
  std::map<UChar32, UChar32> cyrillic_variant;
  std::map<UChar32, int> accent_rank;        // every accent
  std::map<UChar32, int> variant_rank;       // lower-case letters sorted as another
  std::vector<idxfmt::letter_composition> compositions;

  void build_cyrillic() {
    std::vector<UChar32> russian = utf8_points(russian_alphabet);
    std::vector<UChar32> letters = utf8_points(cyrillic_alphabet);
    if (russian.size() != 33) fail("the Russian alphabet has 33 letters");
    int slot = -1;
    int sub = 0;
    for (UChar32 upper : letters) {
      const UChar32 lower = u_tolower(upper);
      if (lower == upper) fail("a Cyrillic letter without case pair");
      auto r = std::find(russian.begin(), russian.end(), lower);
      if (r != russian.end()) {
        slot = idxfmt::russian_slot_first + static_cast<int>(r - russian.begin());
        sub = 0;
      } else {
        if (slot < 0) fail("the Cyrillic alphabet must begin with a Russian letter");
        ++sub;
      }
      cyrillic[lower] = {static_cast<uint8_t>(slot), sub};
    }
    if (cyrillic.size() != letters.size()) fail("a Cyrillic letter listed twice");
    // A letter of its own that decomposes: its decomposed spelling composes back.
    for (UChar32 upper : letters) {
      for (UChar32 c : {upper, u_tolower(upper)}) {
        std::vector<UChar32> d = normalized(nfd(), c);
        if (d.size() == 1) continue;
        if (d.size() != 2 || !is_accent(d[1])) fail("unexpected decomposition of a letter");
        compositions.push_back({static_cast<uint32_t>(d[0]), static_cast<uint32_t>(d[1]),
                                static_cast<uint32_t>(c)});
      }
    }
    build_cyrillic_extras(russian, letters);
  }

  // Every other Cyrillic letter (lower case, no decomposition) sorts where the root
  // collation puts it among the Russian letters: in the slot of the Russian letter it
  // follows, after that slot's letters of the alphabets, so that their order stays as it
  // is. A letter the root collation files as a letter of the alphabets, or as another
  // such letter before it, sorts as that letter (a variant).
  void build_cyrillic_extras(const std::vector<UChar32>& russian, const std::vector<UChar32>& upper_letters) {
    std::vector<UChar32> alphabet;
    for (UChar32 upper : upper_letters) alphabet.push_back(u_tolower(upper));
    std::map<int, std::vector<UChar32>> by_slot;
    for (UChar32 c = 0; c < 0x110000; ++c) {
      UErrorCode err = U_ZERO_ERROR;
      if (uscript_getScript(c, &err) != USCRIPT_CYRILLIC || U_FAILURE(err)) continue;
      if (!is_letter_category(u_charType(c)) || u_tolower(c) != c) continue;
      if (cyrillic.count(c) != 0 || normalized(nfd(), c).size() != 1) continue;
      auto same = std::find_if(alphabet.begin(), alphabet.end(),
                               [&](UChar32 a) { return root.primary_compare(a, c) == 0; });
      if (same != alphabet.end()) {
        cyrillic_variant[c] = *same;
        continue;
      }
      // The Russian letter with the greatest primary weight below the letter's (the
      // first of equals: е rather than ё).
      int best = -1;
      for (int k = 0; k < static_cast<int>(russian.size()); ++k) {
        if (root.primary_compare(russian[k], c) >= 0) continue;
        if (best < 0 || root.primary_compare(russian[k], russian[best]) > 0) best = k;
      }
      if (best < 0) fail("a Cyrillic letter before а");
      by_slot[idxfmt::russian_slot_first + best].push_back(c);
    }
    for (auto& [slot, extras] : by_slot) {
      std::stable_sort(extras.begin(), extras.end(),
                       [&](UChar32 a, UChar32 b) { return root.primary_compare(a, b) < 0; });
      int32_t sub = root_gap_sub;
      UChar32 placed = 0;
      for (UChar32 c : extras) {
        if (placed != 0 && root.primary_compare(placed, c) == 0) {
          cyrillic_variant[c] = placed;
          continue;
        }
        cyrillic_extra[c] = {static_cast<uint8_t>(slot), ++sub};
        placed = c;
      }
    }
  }

  // The element of a Cyrillic letter of the alphabets or beyond them that has a place.
  bool cyrillic_element(UChar32 lower, element& e) const {
    auto cyr = cyrillic.find(lower);
    if (cyr == cyrillic.end()) cyr = cyrillic_extra.find(lower);
    if (cyr == cyrillic_extra.end()) return false;
    e.slot = cyr->second.slot;
    e.sub = cyr->second.sub;
    e.group = lower;
    return true;
  }

  // Accents in the order of the root collation at the secondary level (acute before
  // grave before circumflex ...), ties by code point.
  void build_accents() {
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> coll(icu::Collator::createInstance(icu::Locale::getRoot(), err));
    if (U_FAILURE(err)) fail("no root collation");
    coll->setStrength(icu::Collator::SECONDARY);
    std::vector<UChar32> marks;
    for (UChar32 c = 0; c < 0x110000; ++c) {
      if (is_accent(c)) marks.push_back(c);
    }
    std::stable_sort(marks.begin(), marks.end(), [&](UChar32 a, UChar32 b) {
      icu::UnicodeString sa("a");
      sa.append(a);
      icu::UnicodeString sb("a");
      sb.append(b);
      UErrorCode e = U_ZERO_ERROR;
      return coll->compare(sa, sb, e) == UCOL_LESS;
    });
    int rank = 1;
    for (UChar32 c : marks) accent_rank[c] = rank++;
  }

  // A Latin letter of Latin-1 Supplement or Latin Extended-A/B that neither decomposes
  // canonically nor has an expansion: the letters it sorts as, from its compatibility
  // decomposition (ĳ as ij) or its name (LATIN SMALL LETTER B WITH STROKE as b).
  bool latin_reduction(UChar32 lower, std::vector<element>& out) {
    if (lower < 0xC0 || lower > 0x24F) return false;
    std::vector<UChar32> k = normalized(nfkd(), lower);
    bool plain = k.size() > 1 || k[0] != lower;
    for (UChar32 c : k) plain = plain && ((c >= 'a' && c <= 'z') || is_accent(c));
    if (plain && k[0] >= 'a' && k[0] <= 'z') {
      for (UChar32 c : k) {
        if (is_accent(c)) {
          out.back().accents.push_back(accent_rank.at(c));
        } else {
          element e;
          e.slot = static_cast<uint8_t>(idxfmt::latin_slot_first + (c - 'a'));
          out.push_back(e);
        }
      }
      return true;
    }
    char name[256];
    UErrorCode err = U_ZERO_ERROR;
    u_charName(lower, U_UNICODE_CHAR_NAME, name, sizeof name, &err);
    if (U_FAILURE(err)) return false;
    constexpr const char* prefix = "LATIN SMALL LETTER ";
    const std::size_t n = std::strlen(prefix);
    if (std::strncmp(name, prefix, n) != 0) return false;
    const char base = name[n];
    if (base < 'A' || base > 'Z' || std::strncmp(name + n + 1, " WITH ", 6) != 0) return false;
    element e;
    e.slot = static_cast<uint8_t>(idxfmt::latin_slot_first + (base - 'A'));
    out.push_back(e);
    return true;
  }

  // The elements of a lower-case letter that has no canonical decomposition (or is a
  // letter of its own): true when it sorts as other letters, with a variant rank.
  bool expansion(UChar32 lower, std::vector<element>& out) {
    auto variant = cyrillic_variant.find(lower);
    if (variant != cyrillic_variant.end()) {
      element e;
      if (!cyrillic_element(variant->second, e)) fail("a Cyrillic variant of no placed letter");
      out.push_back(e);
      return true;
    }
    for (const latin_expansion& x : latin_expansions) {
      if (x.letter != lower) continue;
      for (const char* p = x.as; *p != 0; ++p) {
        element e;
        e.slot = static_cast<uint8_t>(idxfmt::latin_slot_first + (*p - 'a'));
        out.push_back(e);
      }
      return true;
    }
    if (latin_reduction(lower, out)) return true;
    // A Latin letter that the root collation files as an accented base letter; not one
    // with a compatibility form, which keys are compared in.
    UErrorCode err = U_ZERO_ERROR;
    if (uscript_getScript(lower, &err) != USCRIPT_LATIN) return false;
    if (normalized(nfkd(), lower) != std::vector<UChar32>{lower}) return false;
    const root_place at = root.place(lower);
    if (!at.found || !at.variant) return false;
    element e;
    e.slot = static_cast<uint8_t>(idxfmt::latin_slot_first + at.letter);
    out.push_back(e);
    return true;
  }

  // The elements of a base letter (lower case, no decomposition).
  std::vector<element> base_elements(UChar32 lower, bool& variant) {
    std::vector<element> out;
    variant = false;
    if (lower >= 'a' && lower <= 'z') {
      element e;
      e.slot = static_cast<uint8_t>(idxfmt::latin_slot_first + (lower - 'a'));
      out.push_back(e);
      return out;
    }
    {
      element e;
      if (cyrillic_element(lower, e)) {
        out.push_back(e);
        return out;
      }
    }
    if (expansion(lower, out)) {
      variant = true;
      return out;
    }
    UErrorCode err = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(lower, &err);
    element e;
    if (lower == 0x3C2) {
      // Greek final sigma sorts as sigma.
      e.slot = idxfmt::other_script_slot;
      e.sub = 0x3C3;
    } else if (script == USCRIPT_LATIN && root.place(lower).found) {
      // A letter of its own after a base letter, in the gap of that letter's slot.
      const root_place at = root.place(lower);
      e.slot = static_cast<uint8_t>(idxfmt::latin_slot_first + at.letter);
      e.sub = static_cast<int32_t>(root_gap_sub + at.after);
      e.after_base = true;
    } else if (script == USCRIPT_LATIN) {
      e.slot = idxfmt::latin_slot_first + 25;  // after z
      e.sub = lower;
    } else if (script == USCRIPT_CYRILLIC) {
      e.slot = idxfmt::russian_slot_first + 32;  // after я and the letters after it
      e.sub = lower;
    } else {
      e.slot = idxfmt::other_script_slot;
      e.sub = lower;
    }
    out.push_back(e);
    return out;
  }

  void collect_variants() {
    // Every letter that sorts as other letters gets a rank after all accents, in the
    // order of its code point.
    std::vector<UChar32> variants;
    for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
      const int8_t gc = u_charType(c);
      if (!is_letter_category(gc) || u_tolower(c) != c) continue;
      if (normalized(nfd(), c).size() != 1) continue;
      std::vector<element> out;
      if (cyrillic.count(c) == 0 && !(c >= 'a' && c <= 'z') && expansion(c, out)) {
        variants.push_back(c);
      }
    }
    int rank = static_cast<int>(accent_rank.size()) + 1;
    for (UChar32 c : variants) variant_rank[c] = rank++;
    if (rank > idxfmt::accent_rank_limit) fail("more accent and variant ranks than the tables hold");
  }

  char_record record(UChar32 c) {
    char_record r{};
    r.kind = char_kind::other;
    r.flags = idxfmt::record_relative;
    r.element_count = 1;
    r.slot[0] = r.slot[1] = idxfmt::non_letter_slot;
    const int8_t gc = u_charType(c);
    if (is_accent(c)) {
      r.kind = char_kind::accent;
      r.accent_rank = static_cast<uint16_t>(accent_rank.at(c));
      r.combining_class = u_getCombiningClass(c);
      return r;
    }
    if (c < 0x80) {
      // ASCII: the letters a..z in either case; every other character by its code.
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
        const UChar32 lower = c | 0x20;
        r.kind = char_kind::letter;
        r.flags = c == lower ? 0 : idxfmt::record_upper;
        r.slot[0] = static_cast<uint8_t>(idxfmt::latin_slot_first + (lower - 'a'));
        r.group = lower;
        r.other_case = c == lower ? -0x20 : 0x20;
      } else if (is_symbol_category(gc)) {
        r.kind = char_kind::symbol;
      }
      return r;
    }
    if (is_symbol_category(gc)) {
      r.kind = char_kind::symbol;
      return r;
    }
    std::vector<UChar32> d = normalized(nfd(), c);
    bool decomposes = d.size() > 1 && is_letter_category(u_charType(d[0]));
    for (std::size_t k = 1; k < d.size(); ++k) decomposes = decomposes && is_accent(d[k]);
    if (d.size() == 1 && d[0] != c && is_letter_category(u_charType(d[0]))) decomposes = true;
    // A letter spelt with the marks of other scripts sorts as its base letter only where
    // the root collation says so (が as か, not أ as ا).
    if (decomposes && d.size() > 1 &&
        !std::all_of(d.begin() + 1, d.end(), [](UChar32 m) { return is_latin_accent(m); }) &&
        root.primary_compare(icu::UnicodeString(c), icu::UnicodeString(d[0])) != 0) {
      decomposes = false;
    }
    if (!is_letter_category(gc) && !decomposes) return r;  // other
    const UChar32 lower_c = u_tolower(c);
    UChar32 base = c;
    std::vector<UChar32> marks;
    if (decomposes && cyrillic.count(lower_c) == 0) {
      base = d[0];
      marks.assign(d.begin() + 1, d.end());
    }
    const UChar32 lower = u_tolower(base);
    bool variant = false;
    std::vector<element> elements = base_elements(lower, variant);
    if (elements.empty() || elements.size() > 2) fail("a letter sorts as one or two letters");
    if (variant) elements.front().accents.insert(elements.front().accents.begin(), variant_rank.at(lower));
    // Accents of a decomposition belong to the last element, as accents typed after the
    // letter do.
    for (UChar32 m : marks) elements.back().accents.push_back(accent_rank.at(m));

    r.kind = char_kind::letter;
    r.flags = lower_c != c ? idxfmt::record_upper : 0;
    r.element_count = static_cast<uint8_t>(elements.size());
    // The group letter: the first element's base letter in lower case.
    UChar32 group;
    const bool latin_slot = elements[0].slot < idxfmt::latin_slot_first + 26;
    if (elements[0].group != 0) {
      group = elements[0].group;
    } else if (latin_slot && (elements[0].sub == 0 || elements[0].after_base)) {
      group = 'a' + (elements[0].slot - idxfmt::latin_slot_first);
    } else if (cyrillic.count(lower) != 0) {
      group = lower;
    } else {
      group = elements[0].sub;
    }
    for (std::size_t k = 0; k < elements.size(); ++k) {
      r.slot[k] = elements[k].slot;
      r.sub[k] = elements[k].sub;
      uint64_t packed = 0;
      if (elements[k].accents.size() > idxfmt::accents_per_element) fail("too many accents");
      for (std::size_t a = 0; a < elements[k].accents.size(); ++a) {
        const int shift = idxfmt::accent_rank_bits * (idxfmt::accents_per_element - 1 - static_cast<int>(a));
        packed |= static_cast<uint64_t>(elements[k].accents[a]) << shift;
      }
      r.accents[k] = packed;
    }
    if (elements.size() == 1) r.slot[1] = idxfmt::non_letter_slot;
    // Sub-places of letters found by code point and their group are relative to the
    // code point when they can be, so that case pairs and whole scripts share records.
    const bool by_code = !(elements[0].slot < idxfmt::latin_slot_first + 26 && elements[0].sub == 0) &&
                         cyrillic.count(lower) == 0 && !variant;
    if (by_code) {
      r.flags |= idxfmt::record_relative;
      r.sub[0] -= c;
      r.group = group - c;
    } else {
      r.group = group;
    }
    const UChar32 partner = lower_c != c ? lower_c : u_toupper(c);
    r.other_case = partner - c;
    return r;
  }
};

using record_key = std::tuple<int, int, int, int, int, int, int, int32_t, int32_t, uint64_t,
                              uint64_t, int32_t, int32_t>;

record_key key_of(const char_record& r) {
  return {static_cast<int>(r.kind), r.flags, r.element_count, r.slot[0], r.slot[1],
          r.combining_class, r.accent_rank, r.sub[0], r.sub[1], r.accents[0], r.accents[1],
          r.group, r.other_case};
}

// The first byte of a code point's UTF-8 form.
int utf8_lead(UChar32 c) {
  if (c < 0x80) return c;
  if (c < 0x800) return 0xC0 | (c >> 6);
  if (c < 0x10000) return 0xE0 | (c >> 12);
  return 0xF0 | (c >> 18);
}

}  // namespace

int main() {
  generator g;
  g.build_accents();
  g.build_cyrillic();
  g.collect_variants();

  std::vector<char_record> records;
  std::map<record_key, uint16_t> record_ids;
  // Record 0 stands for every non-letter that sorts by its code point (and lone bytes).
  {
    char_record other{};
    other.kind = char_kind::other;
    other.flags = idxfmt::record_relative;
    other.element_count = 1;
    other.slot[0] = other.slot[1] = idxfmt::non_letter_slot;
    records.push_back(other);
    record_ids[key_of(other)] = 0;
  }
  constexpr int block_size = 1 << idxfmt::unicode_block_bits;
  std::vector<std::vector<uint16_t>> blocks;
  std::map<std::vector<uint16_t>, uint16_t> block_ids;
  std::vector<uint16_t> block_index;
  for (UChar32 first = 0; first <= 0x10FFFF; first += block_size) {
    std::vector<uint16_t> block(block_size);
    for (int k = 0; k < block_size; ++k) {
      const char_record r = g.record(first + k);
      auto [it, added] = record_ids.try_emplace(key_of(r), static_cast<uint16_t>(records.size()));
      if (added) {
        if (records.size() >= 0xFFFF) fail("too many records");
        records.push_back(r);
      }
      block[k] = it->second;
    }
    auto [it, added] = block_ids.try_emplace(block, static_cast<uint16_t>(blocks.size()));
    if (added) blocks.push_back(block);
    block_index.push_back(it->second);
  }

  UVersionInfo icu;
  u_getVersion(icu);
  char icu_text[U_MAX_VERSION_STRING_LENGTH];
  u_versionToString(icu, icu_text);
  std::printf("// Generated by unicode_data_gen.cpp from ICU %s (Unicode %s). Do not edit.\n",
              icu_text, U_UNICODE_VERSION);
  std::printf("// %zu records, %zu blocks of %d code points.\n", records.size(), blocks.size(),
              block_size);
  std::printf("#include \"charset/unicode_data.h\"\n\nnamespace idxfmt {\n\n");
  std::printf("const char unicode_data_version[] = \"%s\";\n\n", U_UNICODE_VERSION);
  std::printf("// kind, flags, elements, slots, combining class, accent rank, subs, accents,\n"
              "// group, other case\n");
  std::printf("const char_record unicode_records[] = {\n");
  for (const char_record& r : records) {
    std::printf("    {char_kind(%d), %d, %d, {%d, %d}, %d, %d, {%d, %d}, {0x%llX, 0x%llX}, %d, %d},\n",
                static_cast<int>(r.kind), r.flags, r.element_count, r.slot[0], r.slot[1],
                r.combining_class, r.accent_rank, r.sub[0], r.sub[1],
                static_cast<unsigned long long>(r.accents[0]),
                static_cast<unsigned long long>(r.accents[1]), r.group, r.other_case);
  }
  std::printf("};\n\n");
  std::printf("const uint16_t unicode_block_index[0x110000 >> unicode_block_bits] = {");
  for (std::size_t k = 0; k < block_index.size(); ++k) {
    std::printf("%s%u,", k % 24 == 0 ? "\n    " : " ", block_index[k]);
  }
  std::printf("\n};\n\n");
  std::printf("const uint16_t unicode_block_records[] = {");
  std::size_t n = 0;
  for (const auto& block : blocks) {
    for (uint16_t id : block) std::printf("%s%u,", n++ % 24 == 0 ? "\n    " : " ", id);
  }
  std::printf("\n};\n\n");
  std::printf("const letter_composition unicode_compositions[] = {\n");
  for (const auto& c : g.compositions) {
    std::printf("    {0x%04X, 0x%04X, 0x%04X},\n", c.base, c.accent, c.letter);
  }
  std::printf("};\nconst int unicode_composition_count = %zu;\n\n", g.compositions.size());
  std::vector<int> rank_class(idxfmt::accent_rank_limit);
  for (const auto& [mark, rank] : g.accent_rank) rank_class[rank] = u_getCombiningClass(mark);
  // Only the ranks in use are written; the rest of the table is zero.
  int used = idxfmt::accent_rank_limit;
  while (used > 0 && rank_class[used - 1] == 0) --used;
  std::printf("const uint8_t accent_rank_class[accent_rank_limit] = {");
  for (int k = 0; k < used; ++k) std::printf("%s%d,", k % 24 == 0 ? "\n    " : " ", rank_class[k]);
  std::printf("\n};\n\n");
  bool lead[256] = {};
  for (const auto& [mark, rank] : g.accent_rank) lead[utf8_lead(mark)] = true;
  std::printf("const bool accent_lead_bytes[256] = {");
  for (int k = 0; k < 256; ++k) std::printf("%s%d,", k % 24 == 0 ? "\n    " : " ", lead[k] ? 1 : 0);
  std::printf("\n};\n\n}  // namespace idxfmt\n");
  return 0;
}
