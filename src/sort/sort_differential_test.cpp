// The sort under every shortcut against the plain plan (every shortcut off, one thread):
// each row of settings (code page, -g, -l, -z, --licr, --lang) is sorted once with each
// mechanism forced on alone, with all of them as the plan chooses, with all of them
// forced on, and on several threads, and must give the plain plan's order, duplicate
// marks and comparison count. The keys are made to break shortcuts: keys that differ
// only in blanks, case or accents, canonically equal spellings, title-case digraphs,
// ignorable characters, numbers equal in value, symbols, and entries alike in
// everything (duplicates).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "charset/language.h"
#include "input/licr.h"
#include "sort/language_keys.h"
#include "sort/sort_table.h"
#include "sort/sort_test_support.h"

namespace idxfmt {
namespace {

// Keys common to every character set: ASCII only.
const std::vector<std::string> ascii_keys = {
    "database", "data base", "Database", "data  base", "DataBase", "database ", " database",
    "ab", "a b", "Ab", "A b", "aB", "AB", "a", "A", "b", "7", "07", "007", "12", "1st",
    "!", "#x", "@@", "[b]", "~", "a-b", "a.b", "x y z", "xyz", "XYZ"};

// The bytes of a few Cyrillic letters in an 8-bit set.
struct cyrillic_bytes {
  char a, A, e, E, yo, YO, zh, ZH, u;
};
const cyrillic_bytes cp866_letters = {'\xA0', '\x80', '\xA5', '\x85', '\xF1', '\xF0', '\xA6', '\x86', '\xE3'};
const cyrillic_bytes koi8_letters = {'\xC1', '\xE1', '\xC5', '\xE5', '\xA3', '\xB3', '\xD6', '\xF6', '\xD5'};
const cyrillic_bytes cp1251_letters = {'\xE0', '\xC0', '\xE5', '\xC5', '\xB8', '\xA8', '\xE6', '\xC6', '\xF3'};

// Cyrillic words in an 8-bit set: ёж and еж, blanks and case.
std::vector<std::string> cyrillic_keys(const cyrillic_bytes& c) {
  auto word = [](std::initializer_list<char> letters) { return std::string(letters); };
  return {word({c.yo, c.zh}), word({c.e, c.zh}), word({c.YO, c.zh}), word({c.yo, ' ', c.zh}),
          word({c.e, ' ', c.zh}), word({c.E, c.ZH}), word({c.e, c.zh, ' '}), word({c.e, ' ', ' ', c.zh}),
          word({c.zh, c.u}), word({c.ZH, c.u}), word({c.zh, ' ', c.u}), word({c.a}), word({c.A})};
}

// UTF-8 keys: accents, canonically equal spellings (é whole and as e with U+0301; ё
// whole and as е with U+0308), title-case digraphs (ǅ ǈ ǋ beside their other cases
// and their letters typed apart), ignorable characters (a soft hyphen, a zero-width
// joiner), sharp s, Greek final sigma, CJK.
const std::vector<std::string> utf8_keys = {
    "cafe", "café", "cafe\xCC\x81", "ca fé", "Café", "CAFE", "cafè", "ca fe",
    "résumé", "re\xCC\x81sume\xCC\x81", "resume", "Résumé", "ré sumé",
    "ёж", "е\xCC\x88ж", "еж", "Ёж", "ё ж", "ЕЖ", "жук", "Жук", "ж ук",
    "ǅemal", "ǆemal", "Ǆemal", "Džemal", "džemal", "ǈuba", "ǉuba", "Ljuba", "ǋiva", "ǌiva", "Njiva",
    "co\xC2\xADop", "coop", "co\xE2\x80\x8Dop", "Straße", "strasse", "σοφός", "σοφόσ", "中文", "日本",
    // Han keys in a bucket without a heading of its own (under --lang=cs), whose groups
    // of first characters the language's order would interleave (a blank passed first
    // under -l).
    "在其中展开", " 在 时进行", "在 x", "中 文", "中a", " 中b", "ꀀa", "ꀀ b"};

// Print forms of Cyrillic letters for --licr (in place of the letters themselves).
const std::vector<std::string> licr_prints = {"\\cyra", "{\\cyra}", "\\CYRA", "\\IeC {\\cyra }",
                                              "\\cyrzh\\cyru", "{\\CYRZH}\\cyru", "\\cyre\\cyrzh"};

struct settings_row {
  const char* name;
  code_page set = code_page::alt;
  bool german = false;          // -g
  bool letter_order = false;    // -l
  bool cyrillic_first = false;  // -z
  bool licr = false;            // --licr
  const char* language = "";    // --lang
};

const settings_row settings[] = {
    {.name = "cp866"},
    {.name = "cp866 -g", .german = true},
    {.name = "cp866 -l", .letter_order = true},
    {.name = "cp866 -z -l", .letter_order = true, .cyrillic_first = true},
    {.name = "koi8-r", .set = code_page::koi},
    {.name = "koi8-r -g -l", .set = code_page::koi, .german = true, .letter_order = true},
    {.name = "cp1251", .set = code_page::win},
    {.name = "cp1251 -z", .set = code_page::win, .cyrillic_first = true},
    {.name = "cp1251 -l", .set = code_page::win, .letter_order = true},
    {.name = "cp1251 --licr", .set = code_page::win, .licr = true},
    {.name = "cp1251 --lang=ru", .set = code_page::win, .language = "ru"},
    {.name = "utf8", .set = code_page::utf8},
    {.name = "utf8 -g", .set = code_page::utf8, .german = true},
    {.name = "utf8 -l", .set = code_page::utf8, .letter_order = true},
    {.name = "utf8 -g -l", .set = code_page::utf8, .german = true, .letter_order = true},
    {.name = "utf8 -z", .set = code_page::utf8, .cyrillic_first = true},
    {.name = "utf8 --licr", .set = code_page::utf8, .licr = true},
    {.name = "utf8 --lang=cs", .set = code_page::utf8, .language = "cs"},
    {.name = "utf8 --lang=cs -l", .set = code_page::utf8, .letter_order = true, .language = "cs"},
    {.name = "utf8 --lang=sv -z", .set = code_page::utf8, .cyrillic_first = true, .language = "sv"},
    {.name = "utf8 --lang=ru -g", .set = code_page::utf8, .german = true, .language = "ru"},
    {.name = "utf8 --lang=zh", .set = code_page::utf8, .language = "zh"},
};

// A mechanism of the sort: its switches (the others off) and threads.
struct mechanism_row {
  const char* name;
  sort_switches switches;
  int threads = 1;
};

sort_switches only(shortcut_use sort_switches::*mechanism) {
  sort_switches s = plain_switches();
  s.*mechanism = shortcut_use::always;
  return s;
}

const mechanism_row mechanisms[] = {
    {.name = "prefixes", .switches = only(&sort_switches::prefixes)},
    {.name = "identity classes", .switches = only(&sort_switches::identity_classes)},
    {.name = "key ranks", .switches = only(&sort_switches::key_ranks)},
    {.name = "walk ranks", .switches = only(&sort_switches::walk_ranks)},
    {.name = "language ranks", .switches = only(&sort_switches::language_ranks)},
    {.name = "utf8 walk", .switches = only(&sort_switches::utf8_walk)},
    {.name = "as planned", .switches = every_switch(shortcut_use::automatic)},
    {.name = "all forced on", .switches = every_switch(shortcut_use::always)},
    {.name = "plain on 3 threads", .switches = plain_switches(), .threads = 3},
    {.name = "as planned on 2 threads", .switches = every_switch(shortcut_use::automatic), .threads = 2},
    {.name = "all forced on 8 threads", .switches = every_switch(shortcut_use::always), .threads = 8},
};

// The keys of a settings row in its character set, and the print forms --licr reads.
void keys_for(const settings_row& row, std::vector<std::string>& keys, std::vector<std::string>& prints) {
  keys = ascii_keys;
  std::vector<std::string> more;
  switch (row.set) {
    case code_page::alt:
      more = cyrillic_keys(cp866_letters);
      break;
    case code_page::koi:
      more = cyrillic_keys(koi8_letters);
      break;
    case code_page::win:
      more = cyrillic_keys(cp1251_letters);
      break;
    case code_page::utf8:
      more = utf8_keys;
      break;
  }
  keys.insert(keys.end(), more.begin(), more.end());
  prints.clear();
  if (row.licr) {
    prints = licr_prints;
    prints.insert(prints.end(), keys.begin(), keys.end());
  }
}

// The tables of one settings row, prepared as a run prepares them.
struct row_run {
  charset_state charsets;
  std::unique_ptr<licr_letters> licr;
  std::unique_ptr<language_order> language;
  run_options options;
  style_params style;

  explicit row_run(const settings_row& row) {
    select_code_page(charsets, row.set);
    if (row.cyrillic_first) swap_letter_order(charsets);
    options.german_sort = row.german;
    options.letter_order = row.letter_order;
    options.utf8 = charsets.tables().utf8;
    if (row.licr) {
      licr = std::make_unique<licr_letters>(licr_letters_for(builtin_tables(row.set)));
      licr->german_umlauts = row.german;
      options.licr = licr.get();
    }
    if (*row.language != '\0') {
      language = std::make_unique<language_order>(row.language);
      language->prepare(row.set, row.cyrillic_first);
      options.language = language.get();
    }
  }
};

// Sorts the table of one settings row under one mechanism and under the plain plan;
// the difference, or "".
std::string difference_for(const settings_row& row, const mechanism_row& m, unsigned seed,
                           std::size_t planted_fault = SIZE_MAX) {
  row_run run(row);
  std::vector<std::string> keys, prints;
  keys_for(row, keys, prints);
  sort_test_table fast, plain;
  const bool utf8 = run.charsets.tables().utf8;
  // Enough entries for the ranks that a plan takes for tables that are not small, and
  // many alike ones for the identity classes.
  add_entries_of_keys(fast, keys, prints, utf8, seed, 300);
  add_entries_of_keys(plain, keys, prints, utf8, seed, 300);
  run.options.threads = m.threads;
  run.options.tuning.min_entries = 2;
  run.options.tuning.task_min = 4;
  run.options.tuning.chunk_min = 1;
  run.options.tuning.cut_anywhere = true;
  run.options.tuning.sort = m.switches;
  run.options.tuning.sort.planted_fault = planted_fault;
  std::unique_ptr<language_ranking> ranks;
  if (run.language) {
    out_stream sink;
    diagnostics d;
    d.err = d.transcript = &sink;
    ranks = std::make_unique<language_ranking>(d, run.style, run.options, run.charsets.tables(),
                                               *run.language, fast.table);
  }
  return sort_difference(run.style, run.options, run.charsets.tables(), fast.table, plain.table,
                         ranks.get());
}

TEST(SortDifferential, EveryMechanismSortsAsThePlainPlan) {
  for (const settings_row& row : settings) {
    for (const mechanism_row& m : mechanisms) {
      for (unsigned seed : {1u, 2u}) {
        EXPECT_EQ(difference_for(row, m, seed), "")
            << row.name << ", " << m.name << ", seed " << seed;
      }
    }
  }
}

// The plain plan itself is the plain comparator under the prescribed sort.
TEST(SortDifferential, ThePlainPlanIsThePlainComparator) {
  for (const settings_row& row : settings) {
    row_run run(row);
    std::vector<std::string> keys, prints;
    keys_for(row, keys, prints);
    sort_test_table by_plan, by_comparator;
    add_entries_of_keys(by_plan, keys, prints, run.charsets.tables().utf8, 3, 200);
    add_entries_of_keys(by_comparator, keys, prints, run.charsets.tables().utf8, 3, 200);
    out_stream sink;
    diagnostics d;
    d.err = d.transcript = &sink;
    d.verbose = false;
    sort_entries(d, run.style, plain_plan_options(run.options), run.charsets.tables(), by_plan.table);
    order_context ctx = make_order_context(d, run.style, run.options, run.charsets.tables());
    int64_t count = 0;
    sort_table(by_comparator.table.data(), by_comparator.table.size(), [&](index_entry* p, index_entry* q) {
      ++count;
      return order_entries(ctx, p, q);
    });
    EXPECT_EQ(d.counters.comparisons, count) << row.name;
    for (std::size_t k = 0; k < by_plan.table.size(); ++k) {
      ASSERT_EQ(by_plan.table[k]->input_line(), by_comparator.table[k]->input_line()) << row.name << " " << k;
      ASSERT_EQ(by_plan.table[k]->page_type, by_comparator.table[k]->page_type) << row.name << " " << k;
    }
  }
}

// The plan names every mechanism with its reason, and takes each switch as given.
TEST(SortDifferential, ThePlanFollowsTheSwitches) {
  row_run run(settings[11]);  // utf8
  sort_test_table t;
  add_entries_of_keys(t, utf8_keys, {}, true, 4, 300);
  out_stream sink;
  diagnostics d;
  d.err = d.transcript = &sink;
  const order_context ctx = make_order_context(d, run.style, run.options, run.charsets.tables());
  run.options.tuning.sort = plain_switches();
  sort_plan plan = plan_sort(ctx, run.options, t.table, nullptr);
  EXPECT_TRUE(plan.slots.used);
  for (const plan_choice* c : {&plan.prefixes, &plan.identity_classes, &plan.key_ranks,
                               &plan.walk_ranks, &plan.language_ranks, &plan.utf8_walk}) {
    EXPECT_FALSE(c->used) << plan.describe();
  }
  run.options.tuning.sort = every_switch(shortcut_use::always);
  plan = plan_sort(ctx, run.options, t.table, nullptr);
  EXPECT_TRUE(plan.prefixes.used && plan.identity_classes.used && plan.key_ranks.used &&
              plan.utf8_walk.used)
      << plan.describe();
  // -l has no key ranks but walk ranks; no --lang, no language ranks.
  EXPECT_FALSE(plan.walk_ranks.used || plan.language_ranks.used) << plan.describe();
  EXPECT_NE(plan.describe().find("walk ranks: no (no -l)"), std::string::npos) << plan.describe();
}

// A shortcut that answers some comparisons wrongly (the slot of the first entry, whose
// key "!" comes first, is put last by its prefix): the differential sees it, and the
// checking build stops the sort with both entries.
TEST(SortDifferential, APlantedFaultIsCaught) {
  const settings_row& row = settings[6];  // cp1251
  const mechanism_row& planned = mechanisms[6];
  // The place of an entry whose main key is "!", which comes before most others: its
  // slot put last answers wrongly against every entry it meets that comes after it.
  std::vector<std::string> keys, prints;
  keys_for(row, keys, prints);
  sort_test_table t;
  add_entries_of_keys(t, keys, prints, false, 5, 300);
  std::size_t place = 0;
  while (place < t.table.size() && t.table[place]->sort_key(0) != "!") ++place;
  ASSERT_LT(place, t.table.size());
  if constexpr (checking_order) {
    EXPECT_DEATH(difference_for(row, planned, 5, place), "order check failed: the ");
  } else {
    EXPECT_NE(difference_for(row, planned, 5, place), "");
  }
  // The fault planted nowhere: no difference.
  EXPECT_EQ(difference_for(row, planned, 5), "");
}

}  // namespace
}  // namespace idxfmt
