// The sort step decides most comparisons from cached prefixes of the main keys; it must
// give exactly what the plain comparator gives: the same order, the same duplicate
// marks and the same number of comparisons, in every mode and code page.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/task_pool.h"
#include "sort/key_ranks.h"
#include "sort/order.h"
#include "sort/sort_test_support.h"
#include "sort/sort_table.h"

namespace idxfmt {
namespace {

constexpr shortcut_use automatic = shortcut_use::automatic;
constexpr shortcut_use never = shortcut_use::never;
constexpr shortcut_use always = shortcut_use::always;

// Keys from a small alphabet that reaches every class and every comparison rule:
// digits (numbers, and symbols beginning with a digit), punctuation, both cases,
// blanks, and bytes above 0x7F (Cyrillic letters in every code page, and non-letters).
std::string random_key(std::mt19937& rng) {
  static const std::string alphabet = std::string("0123!#aAbBzZ  ") + "\x80\xA0\xC0\xE0\xF1\xB2\xFF";
  std::uniform_int_distribution<int> length(1, 9);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::string key;
  int n = length(rng);
  // Long all-digit keys, beyond what a 64-bit number holds.
  if (rng() % 17 == 0) {
    key = std::string(1 + rng() % 3, '0') + std::string(18 + rng() % 4, static_cast<char>('1' + rng() % 9));
    return key;
  }
  for (int k = 0; k < n; ++k) key.push_back(alphabet[pick(rng)]);
  return key;
}

struct entries_copy {
  entry_store store;
  record_table table;
};

// pages: how many different pages the entries spread over; 0 for first fields over the
// whole range of a field, some entries with a third field.
void build(entries_copy& c, unsigned seed, int count, int pages) {
  std::mt19937 rng(seed);
  std::vector<std::string> vocabulary;
  for (int k = 0; k < count / 3 + 1; ++k) vocabulary.push_back(random_key(rng));
  for (int k = 0; k < count; ++k) {
    index_entry e;
    std::string_view sort[key_levels], actual[key_levels];
    std::string level1 = random_key(rng);
    sort[0] = vocabulary[rng() % vocabulary.size()];
    if (rng() % 3 == 0) sort[1] = level1;
    if (rng() % 5 == 0) actual[0] = vocabulary[rng() % vocabulary.size()];
    static const char* encaps[] = {"", "", "", "textbf", "(", ")", "emph"};
    set_key_texts(c.store, e, sort, actual, encaps[rng() % 7]);
    e.key_class = key_class(e.sort_key(0));
    page_number page;
    page.field_count = static_cast<int16_t>(1 + rng() % 2);
    for (int f = 0; f < page.field_count; ++f) {
      page.fields[f] = pages > 0 ? 10000 + static_cast<int32_t>(rng() % static_cast<unsigned>(pages))
                                 : static_cast<int32_t>(rng() % 3 == 0 ? rng() : rng() % 4);
    }
    if (pages == 0 && rng() % 4 == 0) page.fields[page.field_count++] = 7;
    page.page_type = 2;
    set_page(c.store, e, "1", page);
    c.table.push_back(&append_entry(c.store, e, 0, k + 1));
  }
}

// Sorts one random table by sort_entries (prefixes, identity classes and ranked keys as
// asked) and by the plain comparator, and expects the same order, marks and count.
void expect_same_as_plain(unsigned seed, int mode, shortcut_use identity_classes, int pages,
                          shortcut_use ranks = shortcut_use::automatic) {
  run_options options;
  options.german_sort = (mode & 1) != 0;
  options.letter_order = (mode & 2) != 0;
  options.tuning.sort.identity_classes = identity_classes;
  options.tuning.sort.key_ranks = ranks;
  options.tuning.sort.walk_ranks = ranks;
  charset_state charsets;
  select_code_page(charsets, static_cast<code_page>(seed % 3));
  if ((mode & 4) != 0) swap_letter_order(charsets);
  if (seed % 7 == 0) swap_letter_order(charsets);
  style_params style;

  entries_copy fast, plain;
  int count = 2 + static_cast<int>(seed * 7 % 300);
  build(fast, seed, count, pages);
  build(plain, seed, count, pages);

  expect_sort_as_plain(style, options, charsets.tables(), fast.table, plain.table,
                       "seed " + std::to_string(seed) + " mode " + std::to_string(mode));
}

TEST(SortPrefix, SameOrderMarksAndCountAsThePlainComparator) {
  for (unsigned seed = 1; seed <= 60; ++seed) {
    for (int mode = 0; mode < 8; ++mode) expect_same_as_plain(seed, mode, automatic, 6);
  }
}

// Entries alike in keys, page and encapsulator share an identity class, and the sort
// answers their comparisons from it: with classes for every table, and on tables with
// few pages (many alike entries), the result must still be the plain comparator's.
TEST(SortPrefix, IdentityClassesGiveThePlainComparatorsResult) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    for (int mode = 0; mode < 8; ++mode) {
      expect_same_as_plain(seed, mode, always, 6);
      expect_same_as_plain(seed, mode, always, 1);
      expect_same_as_plain(seed, mode, automatic, 1);
    }
  }
}

// The whole keys ranked before the sort, their first page fields below the ranks: on
// tables with many pages, one page, and first fields over a field's whole range (which
// leave the pages out of the prefix), with and without identity classes.
TEST(SortPrefix, RankedKeysGiveThePlainComparatorsResult) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    for (int mode = 0; mode < 8; ++mode) {
      expect_same_as_plain(seed, mode, automatic, 6, always);
      expect_same_as_plain(seed, mode, always, 1, always);
      expect_same_as_plain(seed, mode, never, 0, always);
      expect_same_as_plain(seed, mode, automatic, 300, always);
    }
  }
}

// The ranks themselves: entries with the same key texts share a rank, a key that comes
// first has the lower rank (on one thread and on a pool), and the ranking gives up, with
// no ranks, on a table of more distinct keys than it is allowed.
TEST(SortPrefix, RanksFollowTheKeysAndGiveUpOnTooManyOfThem) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    entries_copy c;
    build(c, seed, 2000, 6);
    charset_state charsets;
    select_code_page(charsets, code_page::win);
    out_stream sink;
    diagnostics d;
    d.err = d.transcript = &sink;
    const order_context ctx{d, charsets.tables(), false, false, '(', ')'};
    task_pool pool(3);
    for (task_pool* p : {static_cast<task_pool*>(nullptr), &pool}) {
      const std::vector<uint32_t> ranks = rank_entry_keys(ctx, c.table.data(), c.table.size(), p);
      ASSERT_EQ(ranks.size(), c.table.size());
      for (std::size_t k = 1; k < c.table.size(); k += 7) {
        const index_entry* x = c.table[k - 1];
        const index_entry* y = c.table[k];
        const int order = order_keys(ctx, x, y);
        EXPECT_EQ(order < 0, ranks[k - 1] < ranks[k]) << "seed " << seed << " place " << k;
        EXPECT_EQ(order == 0, ranks[k - 1] == ranks[k]) << "seed " << seed << " place " << k;
      }
      EXPECT_TRUE(rank_entry_keys(ctx, c.table.data(), c.table.size(), p, 5).empty());
      EXPECT_TRUE(rank_main_walks(ctx, c.table.data(), c.table.size(), p, 5).empty());
    }
  }
}

// Ranks stand for keys only where the comparison of keys is an order: in every code
// page and its variants without -l, never with it.
TEST(SortPrefix, KeysRankInEveryCodePageWithoutLetterOrder) {
  for (int cp = 0; cp < 4; ++cp) {
    for (int variant = 0; variant < 4; ++variant) {
      charset_state charsets;
      select_code_page(charsets, static_cast<code_page>(cp));
      if ((variant & 1) != 0) swap_letter_order(charsets);
      out_stream sink;
      diagnostics d;
      d.err = d.transcript = &sink;
      for (bool letter_order : {false, true}) {
        const order_context ctx{d, charsets.tables(), (variant & 2) != 0, letter_order, '(', ')'};
        EXPECT_EQ(keys_rank_consistently(ctx), !letter_order) << "code page " << cp << " variant " << variant;
      }
    }
  }
}

}  // namespace
}  // namespace idxfmt
