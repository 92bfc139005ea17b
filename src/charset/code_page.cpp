// The built-in table sets, derived at compile time from the byte positions (in UTF-8,
// the code points) of the Latin and Russian letters, and the run's selection and -z
// swap. Every byte that is not one of those letters is its own case form and weighs
// its value.
#include "charset/code_page.h"

#include <initializer_list>

namespace idxfmt {

namespace {

inline constexpr int russian_letter_count = 33;
inline constexpr int latin_letter_count = 26;

// Weights: a letter of either case weighs its base plus its place in its alphabet.
inline constexpr int32_t latin_weight_base = 301;    // A/a 301 .. Z/z 326
inline constexpr int32_t russian_weight_base = 401;  // А/а 401 .. Я/я 433
// Under -utf8 the letters of other scripts follow both alphabets, also after -z.
inline constexpr int32_t other_script_weight = 500;

// Where one code page keeps the Russian alphabet: for each letter, in alphabet order
// (а б в г д е ё ж з и й к л м н о п р с т у ф х ц ч ш щ ъ ы ь э ю я), the byte of its
// upper-case and of its lower-case form.
struct russian_letters {
  uint8_t upper[russian_letter_count];
  uint8_t lower[russian_letter_count];
};

// IBM code page 866: А..Я without Ё at 0x80..0x9F, а..п at 0xA0..0xAF, р..я at
// 0xE0..0xEF, Ё/ё at 0xF0/0xF1. The other letters at 0xF2..0xF7 are not Russian.
inline constexpr russian_letters cp866_letters = {
    {
        0x80, 0x81, 0x82, 0x83, 0x84, 0x85,  // А Б В Г Д Е
        0xF0,                                // Ё
        0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B,  // Ж З И Й К Л
        0x8C, 0x8D, 0x8E, 0x8F, 0x90, 0x91,  // М Н О П Р С
        0x92, 0x93, 0x94, 0x95, 0x96, 0x97,  // Т У Ф Х Ц Ч
        0x98, 0x99, 0x9A, 0x9B, 0x9C, 0x9D,  // Ш Щ Ъ Ы Ь Э
        0x9E, 0x9F,                          // Ю Я
    },
    {
        0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5,  // а б в г д е
        0xF1,                                // ё
        0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB,  // ж з и й к л
        0xAC, 0xAD, 0xAE, 0xAF, 0xE0, 0xE1,  // м н о п р с
        0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7,  // т у ф х ц ч
        0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED,  // ш щ ъ ы ь э
        0xEE, 0xEF,                          // ю я
    },
};

// KOI8-R: the letters are not in alphabet order. 0xC0..0xDF hold
// ю а б ц д е ф г х и й к л м н о п я р с т у ж в ь ы з ш э щ ч ъ, and 0xE0..0xFF
// the same letters in upper case; Ё/ё at 0xB3/0xA3.
inline constexpr russian_letters koi8r_letters = {
    {
        0xE1, 0xE2, 0xF7, 0xE7, 0xE4, 0xE5,  // А Б В Г Д Е
        0xB3,                                // Ё
        0xF6, 0xFA, 0xE9, 0xEA, 0xEB, 0xEC,  // Ж З И Й К Л
        0xED, 0xEE, 0xEF, 0xF0, 0xF2, 0xF3,  // М Н О П Р С
        0xF4, 0xF5, 0xE6, 0xE8, 0xE3, 0xFE,  // Т У Ф Х Ц Ч
        0xFB, 0xFD, 0xFF, 0xF9, 0xF8, 0xFC,  // Ш Щ Ъ Ы Ь Э
        0xE0, 0xF1,                          // Ю Я
    },
    {
        0xC1, 0xC2, 0xD7, 0xC7, 0xC4, 0xC5,  // а б в г д е
        0xA3,                                // ё
        0xD6, 0xDA, 0xC9, 0xCA, 0xCB, 0xCC,  // ж з и й к л
        0xCD, 0xCE, 0xCF, 0xD0, 0xD2, 0xD3,  // м н о п р с
        0xD4, 0xD5, 0xC6, 0xC8, 0xC3, 0xDE,  // т у ф х ц ч
        0xDB, 0xDD, 0xDF, 0xD9, 0xD8, 0xDC,  // ш щ ъ ы ь э
        0xC0, 0xD1,                          // ю я
    },
};

// Windows code page 1251: А..Я without Ё at 0xC0..0xDF, а..я without ё at 0xE0..0xFF,
// Ё/ё at 0xA8/0xB8. The Ukrainian, Belarusian and Serbian letters are not Russian.
inline constexpr russian_letters cp1251_letters = {
    {
        0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5,  // А Б В Г Д Е
        0xA8,                                // Ё
        0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xCB,  // Ж З И Й К Л
        0xCC, 0xCD, 0xCE, 0xCF, 0xD0, 0xD1,  // М Н О П Р С
        0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7,  // Т У Ф Х Ц Ч
        0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD,  // Ш Щ Ъ Ы Ь Э
        0xDE, 0xDF,                          // Ю Я
    },
    {
        0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5,  // а б в г д е
        0xB8,                                // ё
        0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB,  // ж з и й к л
        0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1,  // м н о п р с
        0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7,  // т у ф х ц ч
        0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD,  // ш щ ъ ы ь э
        0xFE, 0xFF,                          // ю я
    },
};

// UTF-8: the code points of the Russian letters in the Cyrillic block, А..Я at
// U+0410..U+042F and а..я at U+0430..U+044F (both without Ё), Ё/ё at U+0401/U+0451.
struct russian_code_points {
  uint16_t upper[russian_letter_count];
  uint16_t lower[russian_letter_count];
};

inline constexpr russian_code_points unicode_letters = {
    {
        0x410, 0x411, 0x412, 0x413, 0x414, 0x415,  // А Б В Г Д Е
        0x401,                                     // Ё
        0x416, 0x417, 0x418, 0x419, 0x41A, 0x41B,  // Ж З И Й К Л
        0x41C, 0x41D, 0x41E, 0x41F, 0x420, 0x421,  // М Н О П Р С
        0x422, 0x423, 0x424, 0x425, 0x426, 0x427,  // Т У Ф Х Ц Ч
        0x428, 0x429, 0x42A, 0x42B, 0x42C, 0x42D,  // Ш Щ Ъ Ы Ь Э
        0x42E, 0x42F,                              // Ю Я
    },
    {
        0x430, 0x431, 0x432, 0x433, 0x434, 0x435,  // а б в г д е
        0x451,                                     // ё
        0x436, 0x437, 0x438, 0x439, 0x43A, 0x43B,  // ж з и й к л
        0x43C, 0x43D, 0x43E, 0x43F, 0x440, 0x441,  // м н о п р с
        0x442, 0x443, 0x444, 0x445, 0x446, 0x447,  // т у ф х ц ч
        0x448, 0x449, 0x44A, 0x44B, 0x44C, 0x44D,  // ш щ ъ ы ь э
        0x44E, 0x44F,                              // ю я
    },
};

// Makes one case pair a letter: each form maps onto the other, the upper-case form is
// flagged, and both weigh the same.
constexpr void add_letter(code_page_tables& t, uint8_t upper, uint8_t lower, int32_t weight) {
  t.upper_map[lower] = upper;
  t.lower_map[upper] = lower;
  t.letter_flags[upper] = 1;
  t.sort_weights[upper] = weight;
  t.sort_weights[lower] = weight;
}

// The weight of a Russian case pair by its code points in the Cyrillic block.
constexpr void add_block_letter(code_page_tables& t, uint16_t upper, uint16_t lower,
                                int32_t weight) {
  const uint32_t u = upper - cyrillic_block_first;
  const uint32_t l = lower - cyrillic_block_first;
  t.block_sort_weights[u] = weight;
  t.block_sort_weights[l] = weight;
}

// Every byte its own case form, weighing its value; no weight in the block; the Latin
// letters.
constexpr code_page_tables latin_tables() {
  code_page_tables t{};
  for (int b = 0; b < 256; ++b) {
    t.upper_map[b] = static_cast<uint8_t>(b);
    t.lower_map[b] = static_cast<uint8_t>(b);
    t.letter_flags[b] = 0;
    t.sort_weights[b] = b;
  }
  for (std::size_t k = 0; k < cyrillic_block_size; ++k) {
    t.block_sort_weights[k] = 0;
  }
  for (int k = 0; k < latin_letter_count; ++k) {
    add_letter(t, static_cast<uint8_t>('A' + k), static_cast<uint8_t>('a' + k),
               latin_weight_base + k);
  }
  for (int32_t& w : t.slot_weights) w = 0;
  return t;
}

constexpr code_page_tables build_tables(const russian_letters& russian) {
  code_page_tables t = latin_tables();
  for (int k = 0; k < russian_letter_count; ++k) {
    add_letter(t, russian.upper[k], russian.lower[k], russian_weight_base + k);
  }
  return t;
}

constexpr code_page_tables build_utf8_tables(const russian_code_points& russian) {
  code_page_tables t = latin_tables();
  t.utf8 = true;
  for (int k = 0; k < russian_letter_count; ++k) {
    add_block_letter(t, russian.upper[k], russian.lower[k], russian_weight_base + k);
  }
  for (int k = 0; k < latin_letter_count; ++k) {
    t.slot_weights[latin_slot_first + k] = latin_weight_base + k;
  }
  for (int k = 0; k < russian_letter_count; ++k) {
    t.slot_weights[russian_slot_first + k] = russian_weight_base + k;
  }
  t.slot_weights[other_script_slot] = other_script_weight;
  t.slot_weights[non_letter_slot] = 0;
  return t;
}

// Indexed by code_page: alt, koi, win, utf8.
inline constexpr code_page_tables builtin_sets[code_page_count] = {
    build_tables(cp866_letters),
    build_tables(koi8r_letters),
    build_tables(cp1251_letters),
    build_utf8_tables(unicode_letters),
};

// The derivation would silently merge two letters if a byte were listed twice.
constexpr bool letters_are_distinct(const russian_letters& russian) {
  bool seen[256] = {};
  for (int k = 0; k < russian_letter_count; ++k) {
    for (uint8_t b : {russian.upper[k], russian.lower[k]}) {
      if (seen[b] || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) return false;
      seen[b] = true;
    }
  }
  return true;
}
static_assert(letters_are_distinct(cp866_letters));
static_assert(letters_are_distinct(koi8r_letters));
static_assert(letters_are_distinct(cp1251_letters));

constexpr bool code_points_are_distinct(const russian_code_points& russian) {
  bool seen[cyrillic_block_size] = {};
  for (int k = 0; k < russian_letter_count; ++k) {
    for (uint16_t c : {russian.upper[k], russian.lower[k]}) {
      if (c < cyrillic_block_first || c - cyrillic_block_first >= cyrillic_block_size) return false;
      if (seen[c - cyrillic_block_first]) return false;
      seen[c - cyrillic_block_first] = true;
    }
  }
  return true;
}
static_assert(code_points_are_distinct(unicode_letters));

}  // namespace

const code_page_tables& builtin_tables(code_page cp) {
  return builtin_sets[static_cast<int>(cp)];
}

charset_state::charset_state()
    : sets{builtin_sets[0], builtin_sets[1], builtin_sets[2], builtin_sets[3]},
      selected(code_page::alt) {}

void select_code_page(charset_state& cs, code_page cp) { cs.selected = cp; }

// Only the set in force changes; its own table keeps the change, so selecting it again
// later brings the swapped weights back. Each weight is tested once, so a Latin weight
// moved up into the Cyrillic range is not moved back down in the same call. The weights
// of the block (the Russian letters in UTF-8; no weight in the 8-bit sets) change by the
// same rule, and so do the letter slots of the utf8 set.
static void swap_weight(int32_t& w) {
  if (w >= latin_weight_base && w < latin_weight_base + latin_letter_count) {
    w += russian_weight_base - latin_weight_base;
  } else if (w >= russian_weight_base && w < russian_weight_base + russian_letter_count) {
    w -= russian_weight_base - latin_weight_base;
  }
}

bool cyrillic_first(const code_page_tables& t) {
  return t.sort_weights['a'] >= russian_weight_base;
}

void swap_letter_order(charset_state& cs) {
  for (int32_t& w : cs.tables().sort_weights) swap_weight(w);
  for (int32_t& w : cs.tables().block_sort_weights) swap_weight(w);
  for (int32_t& w : cs.tables().slot_weights) swap_weight(w);
}

}  // namespace idxfmt
