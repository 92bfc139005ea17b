// Checks every byte of the three built-in table sets against the layout of each code
// page, and the selection and -z swap semantics of a run's own copy of the sets.
#include "charset/code_page.h"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>
#include <vector>

namespace idxfmt {
namespace {

// The Russian alphabet in order, for naming letters in the expectations below.
constexpr std::string_view russian_alphabet[33] = {
    "а", "б", "в", "г", "д", "е", "ё", "ж", "з", "и", "й", "к", "л", "м", "н", "о", "п",
    "р", "с", "т", "у", "ф", "х", "ц", "ч", "ш", "щ", "ъ", "ы", "ь", "э", "ю", "я"};

// Place in the alphabet, counting from 1.
int alphabet_place(std::string_view letter) {
  for (int k = 0; k < 33; ++k) {
    if (russian_alphabet[k] == letter) return k + 1;
  }
  ADD_FAILURE() << "not a Russian letter";
  return 0;
}

// What a byte should be in one code page: 0 a non-letter, otherwise the letter's
// weight and whether it is the upper-case form.
struct expected_byte {
  int weight = 0;
  bool upper = false;
};

struct expected_layout {
  expected_byte bytes[256];
  // The partner of each letter in the other case.
  int partner[256];
};

void add_pair(expected_layout& lay, int upper, int lower, int weight) {
  lay.bytes[upper] = {weight, true};
  lay.bytes[lower] = {weight, false};
  lay.partner[upper] = lower;
  lay.partner[lower] = upper;
}

// Builds the expectation from the code page's ranges, independently of the tables'
// own letter lists: Latin everywhere, then each code page's Russian layout.
expected_layout layout_of(code_page cp) {
  expected_layout lay{};
  for (int b = 0; b < 256; ++b) lay.partner[b] = b;
  for (int k = 0; k < 26; ++k) add_pair(lay, 'A' + k, 'a' + k, 301 + k);

  switch (cp) {
    case code_page::alt: {
      // Upper А..Я without Ё run through 0x80..0x9F; lower а..п at 0xA0, р..я at 0xE0.
      int upper = 0x80;
      for (int place = 1; place <= 33; ++place) {
        if (place == 7) continue;  // ё
        int lower = place <= 17 ? 0xA0 + (place - 1 - (place > 7)) : 0xE0 + (place - 18);
        add_pair(lay, upper++, lower, 400 + place);
      }
      add_pair(lay, 0xF0, 0xF1, 407);
      break;
    }
    case code_page::koi: {
      // The byte order of 0xC0..0xDF; upper case 0x20 higher.
      constexpr std::string_view order[32] = {
          "ю", "а", "б", "ц", "д", "е", "ф", "г", "х", "и", "й", "к", "л", "м", "н", "о",
          "п", "я", "р", "с", "т", "у", "ж", "в", "ь", "ы", "з", "ш", "э", "щ", "ч", "ъ"};
      for (int k = 0; k < 32; ++k) {
        add_pair(lay, 0xE0 + k, 0xC0 + k, 400 + alphabet_place(order[k]));
      }
      add_pair(lay, 0xB3, 0xA3, 407);
      break;
    }
    case code_page::win: {
      int offset = 0;
      for (int place = 1; place <= 33; ++place) {
        if (place == 7) continue;  // ё
        add_pair(lay, 0xC0 + offset, 0xE0 + offset, 400 + place);
        ++offset;
      }
      add_pair(lay, 0xA8, 0xB8, 407);
      break;
    }
    case code_page::utf8:
      // No byte from 0x80 up is a letter: the Russian letters are characters of the
      // Cyrillic block (below).
      break;
  }
  return lay;
}

// The code point of a two-byte UTF-8 letter written in this file.
uint32_t code_point_of(std::string_view letter) {
  EXPECT_EQ(letter.size(), 2u);
  return ((static_cast<unsigned char>(letter[0]) & 0x1Fu) << 6) |
         (static_cast<unsigned char>(letter[1]) & 0x3Fu);
}

constexpr std::string_view russian_capitals[33] = {
    "А", "Б", "В", "Г", "Д", "Е", "Ё", "Ж", "З", "И", "Й", "К", "Л", "М", "Н", "О", "П",
    "Р", "С", "Т", "У", "Ф", "Х", "Ц", "Ч", "Ш", "Щ", "Ъ", "Ы", "Ь", "Э", "Ю", "Я"};

class BuiltinCodePage : public ::testing::TestWithParam<code_page> {};

TEST_P(BuiltinCodePage, EveryByteMatchesTheLayout) {
  const code_page_tables& t = builtin_tables(GetParam());
  const expected_layout lay = layout_of(GetParam());
  int upper_letters = 0;
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(::testing::Message() << "byte 0x" << std::hex << b);
    const expected_byte& e = lay.bytes[b];
    if (e.weight == 0) {
      EXPECT_EQ(t.upper_map[b], b);
      EXPECT_EQ(t.lower_map[b], b);
      EXPECT_EQ(t.letter_flags[b], 0);
      EXPECT_EQ(t.sort_weights[b], b);
      continue;
    }
    EXPECT_EQ(t.sort_weights[b], e.weight);
    if (e.upper) {
      ++upper_letters;
      EXPECT_EQ(t.letter_flags[b], 1);
      EXPECT_EQ(t.upper_map[b], b);
      EXPECT_EQ(t.lower_map[b], lay.partner[b]);
    } else {
      EXPECT_EQ(t.letter_flags[b], 0);
      EXPECT_EQ(t.lower_map[b], b);
      EXPECT_EQ(t.upper_map[b], lay.partner[b]);
    }
  }
  EXPECT_EQ(upper_letters, GetParam() == code_page::utf8 ? 26 : 26 + 33);
  EXPECT_EQ(t.utf8, GetParam() == code_page::utf8);
}

INSTANTIATE_TEST_SUITE_P(AllSets, BuiltinCodePage,
                         ::testing::Values(code_page::alt, code_page::koi, code_page::win,
                                           code_page::utf8));

// UTF-8: every character of the Cyrillic block against the alphabet written out above;
// the 33 Russian letters pair up and weigh 401..433 in the block table. Every letter of
// the block is a case pair: the Unicode code chart puts the capitals Ѐ..Џ at
// U+0400..U+040F and А..Я at U+0410..U+042F, their small letters 0x20 and 0x50 above.
TEST(BuiltinCodePageNotes, Utf8RussianLettersByCodePoint) {
  const code_page_tables& t = builtin_tables(code_page::utf8);
  int expected_weight[0x60] = {};
  for (int k = 0; k < 33; ++k) {
    const uint32_t lower = code_point_of(russian_alphabet[k]);
    const uint32_t upper = code_point_of(russian_capitals[k]);
    expected_weight[lower - 0x400] = expected_weight[upper - 0x400] = 401 + k;
  }
  for (uint32_t c = 0x400; c < 0x460; ++c) {
    SCOPED_TRACE(::testing::Message() << "U+" << std::hex << c);
    const uint32_t k = c - 0x400;
    const bool upper = c < 0x430;
    const uint32_t partner = c < 0x410 ? c + 0x50 : c < 0x430 ? c + 0x20 : c < 0x450 ? c - 0x20 : c - 0x50;
    EXPECT_EQ(t.block_sort_weights[k], expected_weight[k]);
    EXPECT_EQ(is_upper_char(t, c), upper);
    EXPECT_EQ(upper_char(t, c), upper ? c : partner);
    EXPECT_EQ(lower_char(t, c), upper ? partner : c);
  }
  // Ё/ё between Е and Ж.
  EXPECT_EQ(t.block_sort_weights[0x415 - 0x400], 406);
  EXPECT_EQ(t.block_sort_weights[0x401 - 0x400], 407);
  EXPECT_EQ(t.block_sort_weights[0x451 - 0x400], 407);
  EXPECT_EQ(t.block_sort_weights[0x416 - 0x400], 408);
  // Letters beyond the block: É/é, Ω/ω, Ґ/ґ, Ա/ա are case pairs.
  for (auto [upper, lower] : {std::pair{0xC9u, 0xE9u}, {0x3A9u, 0x3C9u}, {0x490u, 0x491u},
                              {0x531u, 0x561u}}) {
    EXPECT_EQ(upper_char(t, lower), upper);
    EXPECT_EQ(lower_char(t, upper), lower);
    EXPECT_TRUE(is_upper_char(t, upper));
    EXPECT_FALSE(is_upper_char(t, lower));
  }
  // Non-letters and letters without case: their own case form.
  for (uint32_t c : {0xABu, 0x2014u, 0x2116u, 0x4E2Du, 0x5D0u, 0x10FFFFu, lone_byte_base + 0xFF}) {
    EXPECT_EQ(upper_char(t, c), c);
    EXPECT_EQ(lower_char(t, c), c);
    EXPECT_FALSE(is_upper_char(t, c));
  }
  // The byte tables: ASCII letters only, so style specifiers fold ASCII alone.
  EXPECT_EQ(t.lower_map['Q'], 'q');
  EXPECT_EQ(t.lower_map[0xD0], 0xD0);
  EXPECT_EQ(t.lower_map[0xC0], 0xC0);
}

TEST(BuiltinCodePageNotes, NamedBytes) {
  const code_page_tables& alt = builtin_tables(code_page::alt);
  const code_page_tables& koi = builtin_tables(code_page::koi);
  const code_page_tables& win = builtin_tables(code_page::win);

  // CP866: 0x80 is А; the six letters at 0xF2..0xF7 are not Russian.
  EXPECT_EQ(alt.sort_weights[0x80], 401);
  EXPECT_EQ(alt.lower_map[0x80], 0xA0);
  for (int b = 0xF2; b <= 0xF7; ++b) {
    EXPECT_EQ(alt.letter_flags[b], 0);
    EXPECT_EQ(alt.sort_weights[b], b);
    EXPECT_EQ(alt.upper_map[b], b);
    EXPECT_EQ(alt.lower_map[b], b);
  }

  // KOI8-R: а (0xC1) weighs less than ю (0xC0) although its byte is higher.
  EXPECT_EQ(koi.sort_weights[0xC1], 401);
  EXPECT_EQ(koi.sort_weights[0xC0], 432);
  EXPECT_EQ(koi.sort_weights[0xE0], 432);
  EXPECT_LT(koi.sort_weights[0xC1], koi.sort_weights[0xC0]);

  // CP1251: 0xB2 is a Ukrainian letter, not a letter here.
  EXPECT_EQ(win.letter_flags[0xB2], 0);
  EXPECT_EQ(win.upper_map[0xB2], 0xB2);
  EXPECT_EQ(win.lower_map[0xB2], 0xB2);
  EXPECT_EQ(win.sort_weights[0xB2], 178);
  EXPECT_EQ(win.lower_map[0xA8], 0xB8);
  EXPECT_EQ(win.upper_map[0xB8], 0xA8);

  // Ё/ё stand between Е and Ж in every set.
  EXPECT_EQ(alt.sort_weights[0x85], 406);
  EXPECT_EQ(alt.sort_weights[0xF0], 407);
  EXPECT_EQ(alt.sort_weights[0x86], 408);
  EXPECT_EQ(koi.sort_weights[0xB3], 407);
  EXPECT_EQ(koi.sort_weights[0xA3], 407);
  EXPECT_EQ(win.sort_weights[0xA8], 407);
  EXPECT_EQ(win.sort_weights[0xB8], 407);
}

// Weights of the Latin letters and of the Russian letters, in alphabet order, of the
// set in force; letters are found through the built-in layout.
std::vector<int> latin_weights(const charset_state& cs) {
  std::vector<int> w;
  for (int k = 0; k < 26; ++k) w.push_back(cs.tables().sort_weights['a' + k]);
  return w;
}

std::vector<int> russian_weights(const charset_state& cs) {
  std::vector<int> w(33);
  if (cs.tables().utf8) {
    for (int k = 0; k < 33; ++k) {
      const uint32_t lower = code_point_of(russian_alphabet[k]);
      const uint32_t upper = code_point_of(russian_capitals[k]);
      w[k] = cs.tables().block_sort_weights[lower - 0x400];
      EXPECT_EQ(w[k], cs.tables().block_sort_weights[upper - 0x400]);
    }
    return w;
  }
  const expected_layout lay = layout_of(cs.selected);
  for (int b = 128; b < 256; ++b) {
    if (lay.bytes[b].weight != 0 && !lay.bytes[b].upper) {
      w[lay.bytes[b].weight - 401] = cs.tables().sort_weights[b];
      // Both cases always move together.
      EXPECT_EQ(cs.tables().sort_weights[b], cs.tables().sort_weights[lay.partner[b]]);
    }
  }
  return w;
}

std::vector<int> run_of(int first, int count) {
  std::vector<int> v;
  for (int k = 0; k < count; ++k) v.push_back(first + k);
  return v;
}

TEST(CharsetState, StartsWithTheBuiltinSetsAndAlt) {
  charset_state cs;
  EXPECT_EQ(cs.selected, code_page::alt);
  for (code_page cp : {code_page::alt, code_page::koi, code_page::win, code_page::utf8}) {
    const code_page_tables& own = cs.sets[static_cast<int>(cp)];
    const code_page_tables& built = builtin_tables(cp);
    EXPECT_EQ(own.upper_map, built.upper_map);
    EXPECT_EQ(own.lower_map, built.lower_map);
    EXPECT_EQ(own.letter_flags, built.letter_flags);
    EXPECT_EQ(own.sort_weights, built.sort_weights);
    EXPECT_EQ(own.block_sort_weights, built.block_sort_weights);
  }
  select_code_page(cs, code_page::koi);
  EXPECT_EQ(cs.tables().sort_weights[0xC1], 401);
  select_code_page(cs, code_page::win);
  select_code_page(cs, code_page::alt);  // the last selection wins
  EXPECT_EQ(cs.selected, code_page::alt);
  EXPECT_EQ(cs.tables().sort_weights[0xA0], 401);
}

TEST(CharsetState, SwapPutsCyrillicBeforeLatinAndLeavesTheRest) {
  for (code_page cp : {code_page::alt, code_page::koi, code_page::win, code_page::utf8}) {
    charset_state cs;
    select_code_page(cs, cp);
    swap_letter_order(cs);
    EXPECT_EQ(latin_weights(cs), run_of(401, 26));
    EXPECT_EQ(russian_weights(cs), run_of(301, 33));
    for (int b = 0; b < 256; ++b) {
      if (builtin_tables(cp).sort_weights[b] < 256) {
        EXPECT_EQ(cs.tables().sort_weights[b], b);
      }
    }
    // The maps and flags never change.
    EXPECT_EQ(cs.tables().lower_map, builtin_tables(cp).lower_map);
    EXPECT_EQ(cs.tables().letter_flags, builtin_tables(cp).letter_flags);
    // The builtin data stays pristine.
    EXPECT_EQ(builtin_tables(cp).sort_weights['a'], 301);
  }
}

TEST(CharsetState, SwapStaysWithTheSetInForce) {
  // -z -koi: the swap went to alt; koi is unchanged.
  charset_state cs;
  swap_letter_order(cs);
  select_code_page(cs, code_page::koi);
  EXPECT_EQ(cs.tables().sort_weights, builtin_tables(code_page::koi).sort_weights);

  // -z -alt: selecting the swapped set again keeps the swap.
  select_code_page(cs, code_page::alt);
  EXPECT_EQ(cs.tables().sort_weights['a'], 401);
  EXPECT_EQ(cs.tables().sort_weights[0xA0], 301);

  // -koi -z -win -koi: back to the swapped koi set; win never swapped.
  charset_state other;
  select_code_page(other, code_page::koi);
  swap_letter_order(other);
  select_code_page(other, code_page::win);
  EXPECT_EQ(other.tables().sort_weights, builtin_tables(code_page::win).sort_weights);
  select_code_page(other, code_page::koi);
  EXPECT_EQ(other.tables().sort_weights[0xC1], 301);
  EXPECT_EQ(other.sets[static_cast<int>(code_page::alt)].sort_weights,
            builtin_tables(code_page::alt).sort_weights);

  // UTF-8 the same way: -z -utf8 leaves utf8 unswapped (the swap went to alt);
  // -utf8 -z -win -utf8 brings the swapped utf8 set back, Russian letters and all.
  charset_state third;
  swap_letter_order(third);
  select_code_page(third, code_page::utf8);
  EXPECT_EQ(third.tables().sort_weights, builtin_tables(code_page::utf8).sort_weights);
  EXPECT_EQ(third.tables().block_sort_weights, builtin_tables(code_page::utf8).block_sort_weights);
  swap_letter_order(third);
  select_code_page(third, code_page::win);
  EXPECT_EQ(third.tables().sort_weights, builtin_tables(code_page::win).sort_weights);
  select_code_page(third, code_page::utf8);
  EXPECT_EQ(third.tables().sort_weights['a'], 401);
  EXPECT_EQ(third.tables().block_sort_weights[0x430 - 0x400], 301);  // а
  EXPECT_EQ(third.tables().block_sort_weights[0x42F - 0x400], 333);  // Я
}

TEST(CharsetState, TwoSwapsAreNotARoundTrip) {
  for (code_page cp : {code_page::alt, code_page::koi, code_page::win, code_page::utf8}) {
    charset_state cs;
    select_code_page(cs, cp);
    swap_letter_order(cs);
    swap_letter_order(cs);
    EXPECT_EQ(latin_weights(cs), run_of(301, 26));
    // а..ш return to 401..426; щ ъ ы ь э ю я keep 327..333, between z and а.
    std::vector<int> expected = run_of(401, 26);
    for (int w : run_of(327, 7)) expected.push_back(w);
    EXPECT_EQ(russian_weights(cs), expected);
  }
}

}  // namespace
}  // namespace idxfmt
