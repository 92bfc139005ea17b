// The -utf8 table walk must order every pair of keys it decides as the general walk over
// collation elements does, and leave to it every pair it cannot read; whole sorts with
// it must give the plain comparator's order, duplicate marks and comparison count.
#include "sort/utf8_walk.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/out_stream.h"
#include "sort/order.h"
#include "sort/sort_test_support.h"
#include "sort/sort_table.h"

namespace idxfmt {
namespace {

int sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// Pieces that the table reads: ASCII and two-byte letters and signs of Latin, Greek,
// Cyrillic (the letters beyond the alphabets, which sort after a slot's letters of the
// alphabets, among them), Hebrew and Arabic in both cases; U+0080 and U+0081, the first
// non-letters of the gap above ASCII.
const std::vector<std::string> readable_pieces = {
    "a", "A", "b", "z", "Z", " ", "-", "!", "0", "9", std::string(1, '\0'), "\x7F",
    "é", "É", "è", "ü", "Ü", "ñ", "ø", "ł", "α", "Ω", "ς", "σ", "а", "А", "б", "Б", "е",
    "Е", "ё", "Ё", "ж", "я", "Я", "і", "ї", "Ђ", "ґ", "Ґ", "ӑ", "«", "§", "\xC2\xA0",
    "ә", "Ә", "ғ", "қ", "Қ", "ң", "ө", "ү", "ұ", "Ұ", "һ", "ҷ", "ӏ", "ס", "ב", "ك", "ت",
    "\xC2\x80", "\xC2\x81"};
// Pieces that send a pair to the general walk: accents typed apart (also after a blank
// and at a key's start), letters that sort as two, characters of three and four bytes,
// overlong and broken sequences, and a lead byte at the very end.
const std::vector<std::string> odd_pieces = {
    "\xCC\x81", "\xCC\x88", "\xCD\x85", "е\xCC\x88", "и\xCC\x86", "ß", "æ", "Œ",
    "\xD6\xB5", "\xD9\x8E", "\xE3\x82\x99", "\xD2\x83",  // tsere, fatha, kana voicing, titlo
    "\xE2\x80\x94", "中", "\xF0\x9F\x98\x80", "\xC0\xAF", "\xC1\x81", "\x80", "\xBF",
    "\xD0", "\xFF", "\xED\xA0\x80"};

// Keys built from pieces, many of them sharing a beginning with an earlier key, as the
// keys of one index do.
std::vector<std::string> walk_keys(std::mt19937& rng, int count, bool readable_only) {
  std::vector<std::string> keys;
  for (int k = 0; k < count; ++k) {
    std::string key;
    if (k % 2 == 1) {
      const std::string& other = keys[rng() % keys.size()];
      key = other.substr(0, other.size() - std::min<std::size_t>(other.size(), rng() % 4));
    }
    const int n = 1 + static_cast<int>(rng() % 6);
    for (int i = 0; i < n; ++i) {
      const bool odd = !readable_only && rng() % 5 == 0;
      key += odd ? odd_pieces[rng() % odd_pieces.size()]
                 : readable_pieces[rng() % readable_pieces.size()];
    }
    keys.push_back(key);
  }
  return keys;
}

TEST(Utf8Walk, DecidesAsTheGeneralWalkAndLeavesTheRestToIt) {
  std::mt19937 rng(2029);
  for (int swaps : {0, 1, 2}) {
    for (bool german : {false, true}) {
      for (bool readable_only : {true, false}) {
        charset_state charsets;
        select_code_page(charsets, code_page::utf8);
        for (int k = 0; k < swaps; ++k) swap_letter_order(charsets);
        out_stream sink;
        diagnostics d;
        d.err = d.transcript = &sink;
        const order_context ctx{d, charsets.tables(), german, false, '(', ')'};
        const utf8_walk_table walk(charsets.tables());
        const std::vector<std::string> keys = walk_keys(rng, 300, readable_only);
        int decided = 0;
        int pairs = 0;
        for (const std::string& x : keys) {
          for (const std::string& y : keys) {
            ++pairs;
            int r = 0;
            if (!walk.compare(x, y, r)) continue;
            ++decided;
            ASSERT_EQ(sign(r), sign(compare_weighted(ctx, x, y)))
                << "swaps " << swaps << " german " << german << ": '" << x << "' vs '" << y << "'";
          }
        }
        // Pairs of equal places (the same key, or keys apart only in case) go to the
        // tie-breaks; every other pair of readable keys is decided here.
        EXPECT_GT(decided, readable_only ? pairs * 8 / 10 : pairs / 3);
      }
    }
  }
}

TEST(Utf8Walk, LeavesAccentsTwoElementLettersAndTiesToTheGeneralWalk) {
  charset_state charsets;
  select_code_page(charsets, code_page::utf8);
  const utf8_walk_table walk(charsets.tables());
  struct pair_case {
    std::string x, y;
  };
  // е with U+0308 spells ё; ß sorts as ss; an accent at the start stands alone; a key
  // that differs only in case or accent has equal places; C0 AF is no character.
  // A point of another script is an accent as well (כתב with a dagesh, كتب with a fatha).
  const pair_case left[] = {{"е\xCC\x88ж", "ёа"},   {"ее", "е\xCC\x88"}, {"aß", "ast"},
                            {"\xCC\x81x", "x"},      {"Apple", "apple"},  {"é", "e"},
                            {"a\xC0\xAF", "a\xC0\xB0"}, {"ab", "ab"},
                            {"כ\xD6\xBCתב", "כתב"}, {"كَتب", "كتب"}};
  for (const pair_case& c : left) {
    int r = 0;
    EXPECT_FALSE(walk.compare(c.x, c.y, r)) << "'" << c.x << "' vs '" << c.y << "'";
  }
  // Decided pairs: a differing letter after a shared beginning of two-byte letters
  // (the bytes first differ inside a letter), and a key that ends first.
  const pair_case decided[] = {{"жаба", "жеба"}, {"Ωa", "Ωb"}, {"ab", "abc"}, {"ёж", "ё"},
                               {"әке", "бала"}, {"үй", "ұл"}, {"ақ", "әке"}};
  const int expected[] = {-1, -1, -1, 1, -1, -1, -1};
  for (std::size_t k = 0; k < std::size(decided); ++k) {
    int r = 0;
    ASSERT_TRUE(walk.compare(decided[k].x, decided[k].y, r)) << decided[k].x;
    EXPECT_EQ(sign(r), expected[k]) << "'" << decided[k].x << "' vs '" << decided[k].y << "'";
  }
}

// Sorts entries with the given main keys through sort_entries under options and under
// the plain plan, and expects the same order, marks and count.
void expect_keys_sort_as_plain(const std::vector<std::string>& keys, const run_options& options,
                               const charset_state& charsets, unsigned seed, int entries) {
  const style_params style;
  sort_test_table fast, plain;
  add_entries_of_keys(fast, keys, {}, charsets.tables().utf8, seed, entries);
  add_entries_of_keys(plain, keys, {}, charsets.tables().utf8, seed, entries);
  expect_sort_as_plain(style, options, charsets.tables(), fast.table, plain.table,
                       "seed " + std::to_string(seed));
}

// Whole sorts of random UTF-8 indexes through sort_entries (prefixes, the table walk,
// identity classes as sampled, ranked keys) against the plain comparator without them.
TEST(Utf8Walk, SortsAsThePlainComparator) {
  // Each table with the keys ranked before the sort (odd seeds) and without, with -l and
  // without.
  for (unsigned seed = 1; seed <= 24; ++seed) {
    std::mt19937 rng(seed);
    charset_state charsets;
    select_code_page(charsets, code_page::utf8);
    if (seed % 3 == 0) swap_letter_order(charsets);
    run_options options;
    options.german_sort = seed % 2 == 0;
    options.tuning.sort.key_ranks = seed % 2 == 1 ? shortcut_use::always : shortcut_use::never;
    options.tuning.sort.walk_ranks = options.tuning.sort.key_ranks;
    // With -l (seeds 3, 4, 7, 8, ...) the ranks are those of the main keys' walks.
    options.letter_order = seed % 4 >= 3 || seed % 4 == 0;
    expect_keys_sort_as_plain(walk_keys(rng, 120, seed % 4 == 0), options, charsets, seed, 400);
  }
}

// With -l, keys whose walks are the same (they differ in blanks, accents or case) are
// left to the tie-breaks, which must see them as the plain comparator does: accents
// first under UTF-8, then case; in an 8-bit set case alone.
TEST(Utf8Walk, KeysOfOneWalkAreOrderedByTheTieBreaks) {
  const std::vector<std::string> latin = {"cafe", "café", "ca fé", "Café", "caf e", "CAFE",
                                          "cafe ", "ca fe", "ca  fe", "cafè", "ca fè", "résumé",
                                          "re sume", "resume", "Résumé", "ré sumé", "7", "07", "a"};
  const std::vector<std::string> russian = {"ёж", "еж", "Ёж", "ё ж", "е ж", "ЕЖ", "еж ", "е  ж", "жук", "Жук", "ж ук"};
  for (unsigned seed = 1; seed <= 12; ++seed) {
    for (bool german : {false, true}) {
      charset_state charsets;
      select_code_page(charsets, code_page::utf8);
      run_options options;
      options.letter_order = true;
      options.german_sort = german;
      options.tuning.sort.walk_ranks = shortcut_use::always;
      std::vector<std::string> keys = latin;
      keys.insert(keys.end(), russian.begin(), russian.end());
      expect_keys_sort_as_plain(keys, options, charsets, seed, 300);
      // The same words in CP1251.
      charset_state win;
      select_code_page(win, code_page::win);
      // ёж еж Ёж "ё ж" "е ж" ЕЖ "еж " "е  ж" жук Жук "ж ук" in CP1251.
      const std::vector<std::string> win_keys = {"cafe", "ca fe", "CAFE", "caf e", "Cafe", "cafe ",
                                                 "\xB8\xE6", "\xE5\xE6", "\xA8\xE6", "\xB8 \xE6", "\xE5 \xE6", "\xC5\xC6", "\xE5\xE6 ", "\xE5  \xE6", "\xE6\xF3\xEA", "\xC6\xF3\xEA", "\xE6 \xF3\xEA"};
      expect_keys_sort_as_plain(win_keys, options, win, seed, 300);
    }
  }
}

}  // namespace
}  // namespace idxfmt
