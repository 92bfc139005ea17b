// The -utf8 order of characters: places in order, letters that sort as others, groups,
// accents in canonical order, symbols, the -z swap, and the property of the places that
// the sort's prefixes rely on.
#include "charset/collation.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <string>
#include <vector>

namespace idxfmt {
namespace {

std::string utf8(uint32_t c) {
  std::string s;
  append_utf8(s, c);
  return s;
}

// The elements a text reads as.
std::vector<collation_element> elements(const code_page_tables& t, const std::string& text) {
  std::vector<collation_element> out;
  element_cursor cur(text);
  while (!cur.at_end()) out.push_back(cur.next(t));
  return out;
}

std::vector<uint32_t> places(const code_page_tables& t, const std::string& text) {
  std::vector<uint32_t> out;
  for (const collation_element& e : elements(t, text)) out.push_back(e.place);
  return out;
}

uint32_t place_of(const code_page_tables& t, const std::string& text) {
  const std::vector<uint32_t> p = places(t, text);
  EXPECT_EQ(p.size(), 1u) << text;
  return p.empty() ? 0 : p[0];
}

// The Cyrillic letters in their one order (the issue's list: the alphabets of Russian,
// Ukrainian, Belarusian, Bulgarian, Serbian and Macedonian merged, and Ѣ Ѳ Ѵ).
const char* const cyrillic_order[] = {
    "А", "Б", "В", "Г", "Ґ", "Д", "Ђ", "Ѓ", "Е", "Ё", "Є", "Ж", "З", "Ѕ", "И", "І", "Ї",
    "Й", "Ј", "К", "Л", "Љ", "М", "Н", "Њ", "О", "П", "Р", "С", "Т", "Ћ", "Ќ", "У", "Ў",
    "Ф", "Х", "Ц", "Ч", "Џ", "Ш", "Щ", "Ъ", "Ы", "Ь", "Ѣ", "Э", "Ю", "Я", "Ѳ", "Ѵ"};

TEST(Collation, PlacesInOrder) {
  const code_page_tables& t = builtin_tables(code_page::utf8);
  std::vector<std::string> ascending = {
      std::string(1, '\0'), " ", "!", "0", "@", "[", "`", "{", "\x7F",  // ASCII non-letters
      utf8(0x80), "§", "«", "—", "№", utf8(0xFFFF), utf8(0x10FFFF),    // other non-letters
      "\x80", "\xC3", "\xFF",                                          // lone bytes
      // Latin; a letter without a base letter right after the one the root collation
      // files it after (ə after e, ŋ after n)
      "a", "b", "e", "ə", "f", "n", "ŋ", "o", "z",
  };
  for (const char* letter : cyrillic_order) ascending.push_back(letter);
  for (const char* other : {"ӏ", "α", "β", "ω", "ϝ", "ա", "א", "中"}) ascending.push_back(other);
  for (std::size_t k = 1; k < ascending.size(); ++k) {
    EXPECT_LT(place_of(t, ascending[k - 1]), place_of(t, ascending[k]))
        << ascending[k - 1] << " before " << ascending[k];
  }
  // The small letters share their capitals' places.
  for (const char* letter : cyrillic_order) {
    const uint32_t upper = decode_utf8(letter, 0).value;
    EXPECT_EQ(place_of(t, letter), place_of(t, utf8(lower_char(t, upper)))) << letter;
    EXPECT_NE(lower_char(t, upper), upper) << letter;
  }
}

// Letters that sort as other letters: their base letters' places, one or two of them.
TEST(Collation, LettersThatSortAsOthers) {
  const code_page_tables& t = builtin_tables(code_page::utf8);
  const struct {
    const char* letter;
    const char* as;
  } cases[] = {
      {"é", "e"},  {"É", "e"},  {"Å", "a"},  {"Č", "c"},   {"ǘ", "u"},  {"ß", "ss"}, {"ẞ", "ss"},
      {"æ", "ae"}, {"Œ", "oe"}, {"ø", "o"},  {"Ł", "l"},   {"đ", "d"},  {"Ħ", "h"},  {"ı", "i"},
      {"þ", "th"}, {"ĳ", "ij"}, {"ǆ", "dz"}, {"ƒ", "f"},   {"ſ", "s"},  {"Ѐ", "е"},  {"ѝ", "и"},
      {"ӑ", "а"},  {"ѷ", "ѵ"},  {"ς", "σ"},  {"ά", "α"},  {"Ω", "ω"},  {"\xE2\x84\xAA", "k"},  // U+212A KELVIN SIGN
      // Cyrillic letters beyond the alphabets that Unicode's default order files as
      // another letter, or that decompose into one and an accent.
      {"ᲀ", "в"},  {"ᲂ", "о"},  {"ӛ", "ә"},  {"Ӫ", "Ө"},
      // Letters spelt with a point of another script that the default order files as
      // the bare letter: a Hebrew presentation form, kana with a voicing mark, nukta.
      {"\xEF\xAC\xB1", "ב"}, {"が", "か"}, {"ガ", "カ"}, {"ऩ", "न"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(places(t, c.letter), places(t, c.as)) << c.letter;
  }
  // Letters of their own do not: Ё, Й, Ї, Ў, Ѓ, Ќ decompose but keep their places, and
  // so do the Arabic letters with a hamza, which the default order files apart.
  for (const auto& [own, base] : {std::pair{"Ё", "Е"}, {"Й", "И"}, {"Ї", "І"}, {"Ў", "У"},
                                  {"Ѓ", "Г"}, {"Ќ", "К"}, {"أ", "ا"}, {"ؤ", "و"}}) {
    EXPECT_NE(places(t, own), places(t, base)) << own;
  }
}

// Accents: none on the plain letter, the same on a letter typed whole or as a letter and
// combining accents in any canonically equal order, more on a letter with more.
TEST(Collation, AccentsOfWholeAndDecomposedLetters) {
  const code_page_tables& t = builtin_tables(code_page::utf8);
  auto accents = [&](const std::string& text) { return elements(t, text).front().accents; };
  EXPECT_EQ(accents("e"), 0u);
  EXPECT_NE(accents("é"), 0u);
  EXPECT_EQ(accents("é"), accents("e\xCC\x81"));
  // Dot below (class 220) comes before acute (class 230) whichever is typed first.
  EXPECT_EQ(accents("e\xCC\x81\xCC\xA3"), accents("e\xCC\xA3\xCC\x81"));
  EXPECT_EQ(accents("ẹ\xCC\x81"), accents("e\xCC\xA3\xCC\x81"));
  EXPECT_EQ(accents("ế"), accents("ê\xCC\x81"));
  // Two accents of one class keep their order: ǘ is u, diaeresis, acute.
  EXPECT_EQ(accents("ǘ"), accents("u\xCC\x88\xCC\x81"));
  EXPECT_NE(accents("ǘ"), accents("u\xCC\x81\xCC\x88"));
  // Acute before grave before circumflex before diaeresis (the root collation's order).
  EXPECT_LT(accents("é"), accents("è"));
  EXPECT_LT(accents("è"), accents("ê"));
  EXPECT_LT(accents("ê"), accents("ë"));
  // A letter and an accent that spell a letter of its own are read as that letter.
  EXPECT_EQ(places(t, "е\xCC\x88"), places(t, "ё"));
  EXPECT_EQ(places(t, "И\xCC\x86"), places(t, "Й"));
  EXPECT_EQ(elements(t, "і\xCC\x88").front().accents, 0u);
  EXPECT_EQ(key_group(t, "е\xCC\x88ж"), 0x451u);  // ё
  // An accent at the start of a key stands alone, as a non-letter.
  EXPECT_EQ(places(t, "\xCC\x81" "a"), (std::vector<uint32_t>{0x301, place_of(t, "a")}));
}

// The combining marks of other scripts that Unicode's default order counts only as
// accents belong to the letter before them as U+0300..U+036F do: a pointed word reads as
// the bare word's places, with accents; the marks that order sorts as letters (the vowel
// signs of Indic scripts) stay characters of their own.
TEST(Collation, MarksOfOtherScriptsAreAccents) {
  const code_page_tables& t = builtin_tables(code_page::utf8);
  const struct {
    const char* marked;
    const char* bare;
  } words[] = {
      {"סֵפֶר", "ספר"},   // Hebrew vowel points
      {"שָׁלוֹם", "שלום"},  // points and a shin dot
      {"כּ", "כ"},        // dagesh
      {"كَتَبَ", "كتب"},   // Arabic vowel signs
      {"مُدَرِّس", "مدرس"},  // with a shadda
      {"ܫܠܳܡܳܐ", "ܫܠܡܐ"},  // Syriac
      {"か\xE3\x82\x9A", "か"},  // kana with a semi-voiced mark that composes with nothing
      {"ж\xD2\x83", "ж"},  // Cyrillic titlo
      {"x\xE2\x83\x97", "x"},  // combining right arrow above
  };
  for (const auto& w : words) {
    EXPECT_EQ(places(t, w.marked), places(t, w.bare)) << w.marked;
    bool accented = false;
    for (const collation_element& e : elements(t, w.marked)) accented = accented || e.accents != 0;
    EXPECT_TRUE(accented) << w.marked;
    EXPECT_EQ(key_group(t, w.marked), key_group(t, w.bare)) << w.marked;
  }
  for (uint32_t mark : {0x5B5u, 0x5BCu, 0x5C1u, 0x64Eu, 0x651u, 0x3099u, 0x93Cu, 0x483u, 0x20D7u}) {
    EXPECT_EQ(unicode_record(mark).kind, char_kind::accent) << std::hex << mark;
  }
  // Devanagari vowel signs and virama, Thai vowels: not accents.
  for (uint32_t mark : {0x93Fu, 0x940u, 0x94Du, 0xE34u}) {
    EXPECT_NE(unicode_record(mark).kind, char_kind::accent) << std::hex << mark;
  }
  // Accents of other scripts take their canonical order too: a dagesh (class 21) before
  // a qamats (class 18) reads as the qamats first.
  EXPECT_EQ(elements(t, "ב\xD6\xBC\xD6\xB8").front().accents,
            elements(t, "ב\xD6\xB8\xD6\xBC").front().accents);
}

// Every Cyrillic letter that the alphabets do not list sorts where Unicode's default
// order puts it among the Russian letters: after the Russian letter before it and that
// letter's companions of the alphabets, before the next Russian letter; each heads its
// own group.
TEST(Collation, CyrillicLettersBeyondTheAlphabets) {
  const code_page_tables& t = builtin_tables(code_page::utf8);
  const struct {
    const char* letter;
    const char* after;
    const char* before;
  } cases[] = {
      {"ә", "а", "б"}, {"ӕ", "ә", "б"}, {"ғ", "ґ", "д"}, {"ҕ", "ғ", "д"}, {"ҙ", "ѓ", "е"},
      {"җ", "ж", "з"}, {"ҡ", "қ", "л"}, {"қ", "к", "ҡ"}, {"ң", "њ", "о"}, {"ө", "о", "п"},
      {"ү", "ў", "ұ"}, {"ұ", "ү", "ф"}, {"ҳ", "х", "һ"}, {"һ", "ҳ", "ц"}, {"ҷ", "џ", "ш"},
      {"ӏ", "ѵ", "α"}, {"ԝ", "ѵ", "ӏ"}, {"ѥ", "ѵ", "ԝ"}, {"ҋ", "ї", "й"}, {"ԁ", "ѓ", "е"},
  };
  for (const auto& c : cases) {
    EXPECT_LT(place_of(t, c.after), place_of(t, c.letter)) << c.after << " before " << c.letter;
    EXPECT_LT(place_of(t, c.letter), place_of(t, c.before)) << c.letter << " before " << c.before;
    const uint32_t lower = decode_utf8(c.letter, 0).value;
    const uint32_t upper = upper_char(t, lower);
    EXPECT_EQ(key_group(t, c.letter), lower) << c.letter;
    if (upper != lower) {
      EXPECT_EQ(key_group(t, utf8(upper)), lower) << c.letter;
      EXPECT_EQ(place_of(t, utf8(upper)), place_of(t, c.letter)) << c.letter;
    }
  }
  // A letter the default order files as a letter of the alphabets heads that letter's
  // group.
  EXPECT_EQ(key_group(t, "ᲀа"), 0x432u);  // в
}

TEST(Collation, GroupLettersAndSymbols) {
  const code_page_tables& t = builtin_tables(code_page::utf8);
  const struct {
    const char* key;
    uint32_t group;
  } groups[] = {
      {"Émile", 'e'},   {"ßx", 's'},     {"Æsir", 'a'},    {"þing", 't'},  {"Ёж", 0x451},
      {"ґанок", 0x491}, {"Ґанок", 0x491}, {"ўзбек", 0x45E}, {"άλφα", 0x3B1}, {"Ωμέγα", 0x3C9},
      {"中文", 0x4E2D}, {"ŋa", 'n'},    {"Ǆemal", 'd'},   {"\xFFx", lone_byte_base + 0xFF},
  };
  for (const auto& g : groups) EXPECT_EQ(key_group(t, g.key), g.group) << g.key;
  // Headings: the group letter in upper case.
  EXPECT_EQ(upper_char(t, 0x3C9), 0x3A9u);
  EXPECT_EQ(upper_char(t, 0x491), 0x490u);
  EXPECT_EQ(upper_char(t, 0x4E2D), 0x4E2Du);

  for (uint32_t c : {0xA7u, 0xABu, 0xBBu, 0x2014u, 0x2116u, 0xA0u, 0x3000u, 0x20ACu, 0xD7u}) {
    EXPECT_TRUE(is_symbol_char(c)) << std::hex << c;
  }
  for (uint32_t c : {0xE9u, 0x4E2Du, 0x660u, 0x301u, 0x10FFFFu, lone_byte_base + 0x80}) {
    EXPECT_FALSE(is_symbol_char(c)) << std::hex << c;
  }
}

// -z puts every Cyrillic letter before the Latin ones, and other scripts stay last.
TEST(Collation, SwapMovesWholeAlphabets) {
  charset_state cs;
  select_code_page(cs, code_page::utf8);
  swap_letter_order(cs);
  const code_page_tables& t = cs.tables();
  EXPECT_LT(place_of(t, "ѵ"), place_of(t, "a"));
  EXPECT_LT(place_of(t, "ә"), place_of(t, "a"));
  EXPECT_LT(place_of(t, "ґ"), place_of(t, "д"));
  EXPECT_LT(place_of(t, "n"), place_of(t, "ŋ"));
  EXPECT_LT(place_of(t, "ŋ"), place_of(t, "o"));
  EXPECT_LT(place_of(t, "ŋ"), place_of(t, "α"));
  EXPECT_LT(place_of(t, "«"), place_of(t, "а"));
  EXPECT_EQ(places(t, "é"), places(t, "e"));
}

// The sort's prefixes rank the places of ASCII and of the letters U+0400..U+04FF each on
// its own, and every other place by the gap of its slot, which begins at sub-place 0x80.
// That holds only if no other character takes a place below its slot's gap that is not
// one of those: checked for every code point, with and without -z.
TEST(Collation, EveryOtherPlaceLiesInItsSlotsGap) {
  for (int swaps : {0, 1, 2}) {
    charset_state cs;
    select_code_page(cs, code_page::utf8);
    for (int k = 0; k < swaps; ++k) swap_letter_order(cs);
    const code_page_tables& t = cs.tables();
    std::set<uint32_t> known;
    for (uint32_t c = 0; c < 0x80; ++c) known.insert(ascii_place(t, c));
    for (uint32_t c = 0x400; c < 0x500; ++c) {
      const char_record& r = unicode_record(c);
      if (r.kind == char_kind::letter && r.element_count == 1 && !(r.flags & record_relative)) {
        known.insert(element_place(t, r, 0, c));
      }
    }
    int outside = 0;
    for (uint32_t c = 0x80; c < 0x110000 + 0x100; ++c) {
      if (c >= 0x110000 && c < lone_byte_base + 0x80) continue;
      const char_record& r = unicode_record(c);
      for (int k = 0; k < r.element_count; ++k) {
        const uint32_t place = element_place(t, r, k, c);
        if (known.count(place) == 0 && (place & ((1u << place_shift) - 1)) < 0x80) ++outside;
      }
    }
    EXPECT_EQ(outside, 0) << swaps << " swaps";
  }
}

}  // namespace
}  // namespace idxfmt
