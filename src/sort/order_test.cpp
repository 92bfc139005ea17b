// Index order of entries: key classes, symbol and weighted comparison, the case tie-break,
// page and encapsulator order, duplicate marks, and the sort step's transcript lines and
// comparison counts on whole small indexes.
#include "sort/order.h"
#include "sort/order_prefix.h"
#include "sort/sort_entries.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/out_stream.h"
#include "base/transcript_test_support.h"
#include "input/entry_test_support.h"

namespace idxfmt {
namespace {

int sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

const int32_t roman_offset = style_params{}.page_type_offsets[roman_lower];

class EntryOrder : public ::testing::Test, public testing_support::memory_diagnostics {
 protected:
  EntryOrder() { d.verbose = false; }

  // A context over the selected set of the run's own tables.
  order_context context() {
    return order_context{d, charsets.tables(), options.german_sort, options.letter_order,
                         style.range_open, style.range_close};
  }

  int keys(std::string_view x, std::string_view y) { return sign(compare_keys(context(), x, y)); }

  // A case tie-break and its sign in normal and in German order.
  struct tie_case {
    std::string_view x, y;
    int normal, german;
  };

  template <std::size_t n>
  void expect_tie_breaks(const tie_case (&cases)[n]) {
    for (const tie_case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "'" << c.x << "' vs '" << c.y << "'");
      options.german_sort = false;
      EXPECT_EQ(sign(case_tie_break(context(), c.x, c.y)), c.normal);
      options.german_sort = true;
      EXPECT_EQ(sign(case_tie_break(context(), c.x, c.y)), c.german);
    }
  }

  // An entry whose key levels are separated by '/' here (every other character is
  // taken as it is), with arabic pages (none: the page 0, for set_one_field to replace).
  index_entry& entry(std::string_view key, std::vector<int32_t> pages,
                     std::string_view encap = {}, int32_t line = 1) {
    std::string raw;
    for (char c : key) {
      if (c == '/') {
        raw += style.level;
        continue;
      }
      if (c == style.level || c == style.actual || c == style.encap || c == style.quote) {
        raw += style.quote;
      }
      raw += c;
    }
    if (!encap.empty()) (raw += style.encap) += encap;
    std::string page;
    for (int32_t field : pages) page += (page.empty() ? "" : "-") + std::to_string(field);
    // Scanned as a run scans: its key classes follow the code page.
    entries.options().utf8 = charsets.tables().utf8;
    return entries.add(raw, page.empty() ? "0" : page, line);
  }

  // Gives a level of an entry its print form.
  void set_actual(index_entry& e, int level, std::string_view text) {
    std::string_view sort[key_levels], actual[key_levels];
    for (int l = 0; l < key_levels; ++l) {
      sort[l] = e.sort_key(l);
      actual[l] = l == level ? text : e.actual_key(l);
    }
    set_key_texts(entries.store(), e, sort, actual, e.encap_text());
  }

  // Gives an entry a page of one field of any value and type.
  void set_one_field(index_entry& e, int32_t value, int16_t type) {
    page_number page;
    page.fields[0] = value;
    page.field_count = 1;
    page.page_type = type;
    set_page(entries.store(), e, "", page);
  }

  std::vector<index_entry*> sorted() {
    record_table t = entries.table();
    sort_entries(d, style, options, charsets.tables(), t);
    return {t.begin(), t.end()};
  }

  static std::vector<int32_t> lines_of(const std::vector<index_entry*>& t) {
    std::vector<int32_t> lines;
    for (const index_entry* e : t) lines.push_back(e->input_line());
    return lines;
  }

  int marked_count() {
    int n = 0;
    for (const index_entry* e : entries.table()) n += e->page_type == duplicate_type;
    return n;
  }

  run_options options;
  style_params style;
  charset_state charsets;
  testing_support::entry_builder entries{style};
};

TEST_F(EntryOrder, KeyClassesInBothModes) {
  for (std::string_view k : {"!", "12", "3", "apple", "Apple"}) entry(k, {1});
  std::vector<std::string_view> order;
  for (const index_entry* e : sorted()) order.push_back(e->sort_key(0));
  EXPECT_EQ(order, (std::vector<std::string_view>{"!", "3", "12", "Apple", "apple"}));

  options.german_sort = true;
  order.clear();
  for (const index_entry* e : sorted()) order.push_back(e->sort_key(0));
  EXPECT_EQ(order, (std::vector<std::string_view>{"!", "apple", "Apple", "3", "12"}));
}

TEST_F(EntryOrder, CompareKeysTable) {
  struct key_case {
    std::string_view x, y;
    int normal, german;
  };
  const key_case cases[] = {
      {"", "", 0, 0},
      {"", "a", -1, -1},
      {"a", "", 1, 1},
      {"", "!", -1, -1},
      // Numbers by exact value, however long; leading zeros do not count.
      {"7", "07", 0, 0},
      {"12", "3", 1, 1},
      {"0", "00000", 0, 0},
      {"123456789012345678901234", "99999999999999999999999", 1, 1},
      {"000000000000000000000000000042", "42", 0, 0},
      {"4294967296", "4294967297", -1, -1},
      // Number against symbol and letter keys.
      {"3", "!", 1, 1},
      {"!", "3", -1, -1},
      {"3", "a", -1, 1},
      {"a", "3", 1, -1},
      {"3", " a", -1, 1},  // a leading blank makes a letter key
      // Symbols: those beginning with a digit last; the rest by weight.
      {"1st", "#", 1, 1},
      {"#", "1st", -1, -1},
      {"1st", "2nd", -1, -1},
      {"[x", "!x", 1, 1},
      {"!", "a", -1, -1},
      {"~", "\x80", -1, -1},
      // Letter keys by folded weight, then by case.
      {"apple", "Banana", -1, -1},
      {"Apple", "apple", -1, 1},
      {"apple", "Apple", 1, -1},
      {"ab", "ab ", -1, -1},
      {"a b", "ab", -1, -1},  // the blank weighs its byte, below every letter
      {"z", "\xA0", -1, -1},  // CP866 а after Latin
      {"\xA0", "\x80", 1, -1},  // а against А: the upper-case form first
      {"\xEF", "\xF1", 1, 1},   // я after ё
  };
  for (const key_case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "'" << c.x << "' vs '" << c.y << "'");
    options.german_sort = false;
    EXPECT_EQ(keys(c.x, c.y), c.normal);
    options.german_sort = true;
    EXPECT_EQ(keys(c.x, c.y), c.german);
  }
}

TEST_F(EntryOrder, CodePageChoiceAndSwapReachTheComparator) {
  EXPECT_EQ(keys("\xA0", "z"), 1);  // CP866 а
  swap_letter_order(charsets);
  EXPECT_EQ(keys("\xA0", "z"), -1);  // -z: Cyrillic first
  EXPECT_EQ(keys("1", "\xA0"), -1);  // numbers still before letter keys
  EXPECT_EQ(keys(" ", "\xA0"), -1);  // non-letters still weigh less

  // -z then -koi: koi is unswapped; а (0xC1) before ю (0xC0).
  select_code_page(charsets, code_page::koi);
  EXPECT_EQ(keys("\xC1", "z"), 1);
  EXPECT_EQ(keys("\xC1", "\xC0"), -1);
  EXPECT_EQ(keys("\xE1", "\xC1"), -1);  // А before а

  // -zz on win: щ (0xF9) sorts after z and before а (0xE0).
  select_code_page(charsets, code_page::win);
  swap_letter_order(charsets);
  swap_letter_order(charsets);
  EXPECT_EQ(keys("\xF9", "z"), 1);
  EXPECT_EQ(keys("\xF9", "\xE0"), -1);
  EXPECT_EQ(keys("\xB2", "a"), -1);  // Ukrainian letter: a non-letter weighing 178
}

TEST_F(EntryOrder, CaseTieBreak) {
  const tie_case cases[] = {
      {"abc", "abc", 0, 0},
      {"Abc", "abc", -1, 1},
      {"abc", "Abc", 1, -1},
      {"aBc", "abC", -1, 1},  // the first difference decides
      // Different lengths (only with letter_order, where a blank was passed): past the
      // end of a text its byte is zero, which is no case pair, so the bytes decide.
      {"ab", "abc", -1, -1},
      {"abC", "ab", 1, 1},
      {"abc", "ab", 1, 1},
      // A blank against a letter (letter_order): the bytes decide, either way round.
      {"data base", "database", -1, -1},
      {"database", "data base", 1, 1},
      {"a b", "aB", -1, -1},
      {"aB", "a b", 1, 1},
  };
  expect_tie_breaks(cases);
}

TEST_F(EntryOrder, LetterOrderPassesOneBlankPerStep) {
  options.letter_order = true;
  // Both reach the tie-break, where the blank comes before the letter either way round.
  EXPECT_EQ(keys("database", "data base"), 1);
  EXPECT_EQ(keys("data base", "database"), -1);
  EXPECT_EQ(keys("ab ", "ab "), 0);
  // A trailing blank is not passed once the other text has ended.
  EXPECT_EQ(keys("ab", "ab "), -1);
  EXPECT_EQ(keys("ab ", "ab"), 1);
  // Of two adjacent blanks only the first is passed; the second weighs 32.
  EXPECT_EQ(keys("a  b", "ab"), -1);
  EXPECT_EQ(keys("a b", "ab"), -1);  // equal up to the tie-break: ' ' before 'b'
  EXPECT_EQ(keys("ab", "a b"), 1);
  EXPECT_EQ(keys("a bc", "abd"), -1);
  // Both blanks passed at the same step, then one text ends.
  EXPECT_EQ(keys("a b", "a bc"), -1);

  options.letter_order = false;
  EXPECT_EQ(keys("database", "data base"), 1);
  EXPECT_EQ(keys("data base", "database"), -1);
  EXPECT_EQ(keys("a bc", "abd"), -1);
  EXPECT_EQ(keys("a c", "ab"), -1);
}

TEST_F(EntryOrder, LevelsAndPrintFormsDecideBeforePages) {
  index_entry& plain = entry("apple", {9}, {}, 1);
  index_entry& sub = entry("apple/red", {1}, {}, 2);
  index_entry& print = entry("apple/red", {1}, {}, 3);
  set_actual(print, 1, "\\textit{red}");
  index_entry& deep = entry("apple/red/x/y", {1}, {}, 4);
  order_context ctx = context();

  EXPECT_LT(order_entries(ctx, &plain, &sub), 0);  // an absent level first
  EXPECT_GT(order_entries(ctx, &sub, &plain), 0);
  EXPECT_LT(order_entries(ctx, &sub, &print), 0);  // no print form first
  EXPECT_GT(order_entries(ctx, &print, &sub), 0);
  EXPECT_LT(order_entries(ctx, &sub, &deep), 0);
  // Print forms are classified afresh: a numeric print form sorts as a number.
  set_actual(sub, 1, "10");
  set_actual(print, 1, "9");
  EXPECT_GT(order_entries(ctx, &sub, &print), 0);
  EXPECT_EQ(marked_count(), 0);
}

TEST_F(EntryOrder, PagesThenEncapsulators) {
  struct page_case {
    std::vector<int32_t> p_pages;
    std::string_view p_encap;
    int32_t p_line;
    std::vector<int32_t> q_pages;
    std::string_view q_encap;
    int32_t q_line;
    int expected;
  };
  const page_case cases[] = {
      {{3}, "", 1, {3, 1}, "", 2, -1},         // fewer fields first
      {{3, 1}, "", 1, {3}, "", 2, 1},
      {{2, 5}, "", 1, {3}, "", 2, -1},         // the first field decides
      {{4}, "", 9, {3}, "", 1, 1},
      {{5}, "", 1, {5}, "textbf", 2, -1},      // no encapsulator first
      {{5}, "textbf", 1, {5}, "", 2, 1},
      {{5}, "emph", 1, {5}, "textbf", 2, -1},  // encapsulators by weight
      {{5}, "textbf", 7, {5}, "(textbf", 2, 1},  // a range mark: by input line
      {{5}, "(textbf", 2, {5}, "textbf", 7, -1},
      {{5}, ")", 4, {5}, ")", 3, 1},           // identical range marks: never duplicates
      {{5}, "(", 3, {5}, ")", 3, 0},
  };
  for (const page_case& c : cases) {
    entries.clear();
    index_entry& p = entry("k", c.p_pages, c.p_encap, c.p_line);
    index_entry& q = entry("k", c.q_pages, c.q_encap, c.q_line);
    SCOPED_TRACE(::testing::Message() << "'" << c.p_encap << "' line " << c.p_line << " vs '"
                                      << c.q_encap << "' line " << c.q_line);
    order_context ctx = context();
    EXPECT_EQ(sign(order_entries(ctx, &p, &q)), c.expected);
    EXPECT_EQ(marked_count(), 0);
  }
}

TEST_F(EntryOrder, PageFieldsOfAnyTypeCompareAsSignedValues) {
  index_entry& roman = entry("k", {});
  set_one_field(roman, 4 + roman_offset, arabic);
  index_entry& high = entry("k", {});
  set_one_field(high, INT32_MAX, arabic);
  index_entry& low = entry("k", {});
  set_one_field(low, INT32_MIN + 1, arabic);
  order_context ctx = context();
  EXPECT_LT(compare_pages(ctx, &roman, &high), 0);
  EXPECT_GT(compare_pages(ctx, &high, &low), 0);  // no wrap in the difference
  EXPECT_LT(compare_pages(ctx, &low, &high), 0);
}

TEST_F(EntryOrder, DuplicatesMarkTheSecondOperandOnce) {
  index_entry& seven = entry("7", {5}, "textbf", 1);
  index_entry& oh_seven = entry("07", {5}, "textbf", 2);
  index_entry& third = entry("7", {5}, "textbf", 3);
  order_context ctx = context();

  EXPECT_EQ(order_entries(ctx, &seven, &oh_seven), 0);
  EXPECT_EQ(oh_seven.page_type, duplicate_type);
  EXPECT_EQ(seven.page_type, arabic);
  // A marked operand prevents a further mark.
  EXPECT_EQ(order_entries(ctx, &oh_seven, &third), 0);
  EXPECT_EQ(third.page_type, arabic);
  EXPECT_EQ(order_entries(ctx, &third, &oh_seven), 0);
  EXPECT_EQ(seven.page_type, arabic);
  EXPECT_EQ(third.page_type, arabic);
  // Two unmarked equals: the second operand is marked, whichever it is.
  EXPECT_EQ(order_entries(ctx, &third, &seven), 0);
  EXPECT_EQ(seven.page_type, duplicate_type);
  EXPECT_EQ(third.page_type, arabic);
}

TEST_F(EntryOrder, SortingTwoDuplicatesMarksTheLaterEntry) {
  entry("7", {5}, {}, 1);
  entry("07", {5}, {}, 2);
  std::vector<index_entry*> t = sorted();
  EXPECT_EQ(lines_of(t), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(t[0]->page_type, arabic);
  EXPECT_EQ(t[1]->page_type, duplicate_type);
  EXPECT_EQ(transcript.contents(), "Sorting entries....done (2 comparisons).\n");
}

TEST_F(EntryOrder, ThreeIdenticalEntriesLeaveOneUnmarked) {
  for (int32_t line : {1, 2, 3}) entry("same", {8}, {}, line);
  std::vector<index_entry*> t = sorted();
  // The sentinel pass compares the first with each of the others and marks both.
  EXPECT_EQ(lines_of(t), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(t[0]->page_type, arabic);
  EXPECT_EQ(t[1]->page_type, duplicate_type);
  EXPECT_EQ(t[2]->page_type, duplicate_type);
}

TEST_F(EntryOrder, SortLineAndProgressDots) {
  entry("only", {1});
  d.verbose = true;
  d.counters.comparisons = 77;
  d.progress_count = 5;
  sorted();
  // One entry: no comparison and no dot; the counters start over.
  EXPECT_EQ(transcript.contents(), "Sorting entries...done (0 comparisons).\n");
  EXPECT_EQ(err.contents(), transcript.contents());
  EXPECT_EQ(d.counters.comparisons, 0);

  // A dot at the 1st, the 1501st, the 3001st ... comparison.
  for (int count : {40, 300}) {
    entries.clear();
    for (int k = 0; k < count; ++k) entry("key" + std::to_string(k * 7919 % count), {1});
    out_stream dots;
    d.transcript = &dots;
    d.verbose = false;
    sorted();
    const int64_t comparisons = d.counters.comparisons;
    ASSERT_GT(comparisons, 0);
    const std::string line = dots.contents();
    ASSERT_EQ(line.rfind("Sorting entries...", 0), 0u) << line;
    const std::size_t done = line.find("done (");
    EXPECT_EQ(static_cast<int64_t>(done - 18), (comparisons + 1499) / 1500) << line;
    EXPECT_EQ(line.substr(done), "done (" + std::to_string(comparisons) + " comparisons).\n");
  }
}

// Whole small indexes: the order, the duplicate marks and the comparison count that
// the transcript reports.
TEST_F(EntryOrder, BookIndex) {
  entry("apple", {3}, {}, 1);
  entry("apple/green", {5}, {}, 2);
  set_actual(entry("apple/red", {2}, {}, 3), 1, "\\textit{red}");
  entry("banana", {7}, {}, 4);
  entry("banana", {8}, {}, 5);
  entry("banana", {9}, {}, 6);
  entry("banana", {9}, {}, 7);
  entry("Banana", {12}, "textbf", 8);
  index_entry& roman = entry("cherry", {}, {}, 9);
  set_one_field(roman, 4 + roman_offset, roman_lower);  // iv
  entry("cherry", {1}, {}, 10);

  std::vector<index_entry*> t = sorted();
  std::vector<int32_t> lines = lines_of(t);
  EXPECT_EQ(std::vector<int32_t>(lines.begin(), lines.begin() + 6),
            (std::vector<int32_t>{1, 2, 3, 8, 4, 5}));
  EXPECT_EQ(std::vector<int32_t>(lines.begin() + 8, lines.end()),
            (std::vector<int32_t>{9, 10}));
  EXPECT_EQ(marked_count(), 1);
  EXPECT_TRUE(entries.store().list[5].page_type == duplicate_type ||
              entries.store().list[6].page_type == duplicate_type);
  EXPECT_EQ(transcript.contents(), "Sorting entries....done (34 comparisons).\n");
}

TEST_F(EntryOrder, ExplicitRanges) {
  entry("gamma", {2}, "(", 1);
  entry("gamma", {3}, "emph", 2);
  entry("gamma", {6}, ")", 3);
  entry("delta", {4}, {}, 4);
  entry("delta", {4}, "textbf", 5);
  entry("epsilon", {9}, ")", 6);
  entry("zeta", {10}, "(textbf", 7);
  entry("zeta", {14}, ")textbf", 8);
  std::vector<index_entry*> t = sorted();
  EXPECT_EQ(lines_of(t), (std::vector<int32_t>{4, 5, 6, 1, 2, 3, 7, 8}));
  EXPECT_EQ(marked_count(), 0);
  EXPECT_EQ(transcript.contents(), "Sorting entries....done (24 comparisons).\n");
}

TEST_F(EntryOrder, WindowsCodePageSwapped) {
  select_code_page(charsets, code_page::win);
  swap_letter_order(charsets);
  entry("\xC1\xE5\xEB\xEA\xE0", {1}, {}, 1);  // Белка
  entry("\xE0\xE1\xE2", {2}, {}, 2);          // абв
  entry("Zebra", {3}, {}, 3);
  entry("apple", {4}, {}, 4);
  entry("\xA8\xEB\xEA\xE0", {5}, {}, 5);  // Ёлка
  entry("\xC5\xE6", {6}, {}, 6);          // Еж
  std::vector<index_entry*> t = sorted();
  EXPECT_EQ(lines_of(t), (std::vector<int32_t>{2, 1, 6, 5, 4, 3}));
  EXPECT_EQ(transcript.contents(), "Sorting entries....done (18 comparisons).\n");
}

TEST_F(EntryOrder, SmallIndexesAndTheirCounts) {
  entry("a", {1}, {}, 1);
  entry("b", {2}, {}, 2);
  entry("a", {2}, {}, 3);
  entry("c", {3}, {}, 4);
  std::vector<index_entry*> t = sorted();
  EXPECT_EQ(lines_of(t), (std::vector<int32_t>{1, 3, 2, 4}));
  EXPECT_EQ(transcript.contents(), "Sorting entries....done (9 comparisons).\n");

  // Forty pages of one key, already in order.
  entries.clear();
  out_stream second;
  d.transcript = &second;
  for (int32_t k = 0; k < 40; ++k) entry("a", {2 * k + 1}, {}, k + 1);
  t = sorted();
  std::vector<int32_t> in_order;
  for (int32_t k = 1; k <= 40; ++k) in_order.push_back(k);
  EXPECT_EQ(lines_of(t), in_order);
  EXPECT_EQ(second.contents(), "Sorting entries....done (190 comparisons).\n");
}

// UTF-8 keys: letters by their weights as in the 8-bit sets, ASCII non-letters by byte,
// every other character between the two by code point, lone bytes after all well-formed
// characters of that kind.
TEST_F(EntryOrder, Utf8CompareKeysTable) {
  select_code_page(charsets, code_page::utf8);
  struct key_case {
    std::string_view x, y;
    int normal, german;
  };
  const key_case cases[] = {
      {"ж", "z", 1, 1},  // Russian after Latin
      {"ё", "е", 1, 1},  // Ё/ё between Е and Ж, though U+0451 is above ж and я
      {"ё", "ж", -1, -1},
      {"Ё", "е", 1, 1},  // Ё is U+0401, below е
      {"я", "ё", 1, 1},
      {"Жук", "жук", -1, 1},  // equal under folding: the case tie-break
      {"жук", "Жук", 1, -1},
      {"ЖУК", "жук", -1, 1},
      // Non-letters: ASCII ones by byte first, then the others by code point, then
      // letters: Latin (é as e), Cyrillic, other scripts.
      {"x~", "xé", -1, -1},
      {"x~", "x—", -1, -1},  // U+2014, no letter
      {"x—", "xa", -1, -1},
      {"xé", "xÉ", 1, -1},  // a case pair: the case tie-break
      {"xé", "xα", -1, -1},
      {"xΩ", "xα", 1, 1},  // Greek by its alphabet: Ω is the capital of ω
      {"xα", "xa", 1, 1},
      {"xі", "xа", 1, 1},  // Ukrainian і after и
      {"é", "a", 1, 1},
      {"é", "f", -1, -1},
      {"é", " a", 1, 1},
      {"é", "ж", -1, -1},
      // Lone bytes: after every well-formed non-letter, by byte, before the letters.
      {"x\xFF", "x\xF4\x8F\xBF\xBF", 1, 1},  // after U+10FFFF
      {"x\xFF", "xa", -1, -1},
      {"x\x80", "x\xFF", -1, -1},
      {"x\xC3", "x\xC3\xA9", -1, -1},     // a cut-off é is the lone byte C3
      {"x\xD0", "x\xD0\x90", -1, -1},     // a cut-off А is no letter
      {"x\xC0\xAF", "x/", 1, 1},          // an overlong '/' is two lone bytes
      {"x\xE0\x80\x80", "x\xE0\x80\x81", -1, -1},  // overlong: E0, then 80 against 81
      {"x\xED\xA0\x80", "x\xEF\xBF\xBF", 1, 1},    // a surrogate: three lone bytes
      {"x\xF4\x90\x80\x80", "x\xF4", 1, 1},        // above U+10FFFF: F4 alone, then more
      {"x\xC3\xA9", "x\xC3\xA9", 0, 0},
      {"\xC3", "\xC3", 0, 0},
      {"\xFF\xFE", "\xFF\xFF", -1, -1},
  };
  for (const key_case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "'" << c.x << "' vs '" << c.y << "'");
    options.german_sort = false;
    EXPECT_EQ(keys(c.x, c.y), c.normal);
    EXPECT_EQ(keys(c.y, c.x), -c.normal);
    options.german_sort = true;
    EXPECT_EQ(keys(c.x, c.y), c.german);
  }
}

TEST_F(EntryOrder, Utf8CaseTieBreakLooksAtWholeCharacters) {
  select_code_page(charsets, code_page::utf8);
  const tie_case cases[] = {
      {"ёж", "ёж", 0, 0},
      // А (D0 90) and а (D0 B0) first differ in their second byte; the character decides.
      {"Аб", "аб", -1, 1},
      {"аб", "Аб", 1, -1},
      {"Ёж", "ёж", -1, 1},  // Ё (D0 81) and ё (D1 91)
      {"ёЖ", "ёж", -1, 1},
      {"Zя", "zя", -1, 1},
      // Past the end of a key (only with letter_order, where a blank was passed) there is
      // no case pair: the bytes decide, either way round.
      {"аб", "абВ", -1, -1},
      {"абВ", "аб", 1, 1},
      {"а б", "аб", -1, -1},
      {"аб", "а б", 1, 1},
      // A lone byte or another character at the difference is no case pair either.
      {"а\xD0", "аА", -1, -1},
      {"а«", "аА", -1, -1},
      // É/é and І/і are case pairs.
      {"аÉ", "аé", -1, 1},
      {"Іа", "іа", -1, 1},
  };
  expect_tie_breaks(cases);
}

TEST_F(EntryOrder, Utf8LetterOrderAndSwaps) {
  select_code_page(charsets, code_page::utf8);
  options.letter_order = true;
  // Both reach the tie-break, where the blank comes before the letter either way round.
  EXPECT_EQ(keys("база данных", "базаданных"), -1);
  EXPECT_EQ(keys("базаданных", "база данных"), 1);
  EXPECT_EQ(keys("а  б", "аб"), -1);  // the second blank weighs 32
  EXPECT_EQ(keys("а б", "а бв"), -1);
  // The second of two blanks is compared as a character, also after a shared beginning.
  EXPECT_EQ(keys("a  b", "a !"), -1);
  EXPECT_EQ(keys("a !", "a  b"), 1);
  EXPECT_EQ(keys("жа  б", "жа !"), -1);
  options.letter_order = false;
  EXPECT_EQ(keys("база данных", "базаданных"), -1);

  // -z: Russian before Latin; digits, punctuation and other characters still first.
  swap_letter_order(charsets);
  EXPECT_EQ(keys("ж", "z"), -1);
  EXPECT_EQ(keys("xя", "xa"), -1);
  EXPECT_EQ(keys("1", "ж"), -1);
  EXPECT_EQ(keys("x—", "xа"), -1);
  EXPECT_EQ(keys("xé", "xа"), 1);  // é is a Latin letter
  EXPECT_EQ(keys("xі", "xz"), -1);  // і is a Cyrillic one
  EXPECT_EQ(keys("xα", "xz"), 1);  // other scripts after both
  EXPECT_EQ(keys("Ёж", "ёж"), -1);
  // -zz: щ..я sort after z and before а.
  swap_letter_order(charsets);
  EXPECT_EQ(keys("щ", "z"), 1);
  EXPECT_EQ(keys("Я", "а"), -1);
  EXPECT_EQ(keys("ш", "z"), 1);
  EXPECT_EQ(keys("ш", "щ"), 1);
  // -zz and then -win: the utf8 set kept its own swaps.
  select_code_page(charsets, code_page::win);
  EXPECT_EQ(keys("\xF9", "z"), 1);  // win щ: unswapped, after z
  EXPECT_EQ(keys("\xF9", "\xE0"), 1);
}

// Keys of random pieces, with the pieces that tell the sets apart: letters of both
// cases and alphabets, digits, blanks, punctuation, and bytes from 0x80 up (in UTF-8
// well-formed characters of every length, and broken ones).
std::vector<std::string> random_keys(std::mt19937& rng, bool utf8, int count) {
  static const std::vector<std::string> utf8_pieces = {
      "a", "B", "z", "Z", " ", "!", "~", "0", "7", std::string(1, '\0'), "\x7F",
      "é", "É", "α", "Ω", "а", "Б", "ё", "Ё", "е", "Е", "ж", "я", "Я", "щ", "і", "Ђ",
      "\xE2\x80\x94", "\xF0\x9F\x98\x80", "\xFF", "\x80", "\xC3", "\xD0", "\xE2\x82",
      "\xED\xA0\x80", "\xC0\xAF", "\xF4\x90\x80\x80",
      // Accents typed apart, letters that sort as two, letters of other scripts.
      "\xCC\x81", "\xCC\x88", "е\xCC\x88", "ß", "æ", "Œ", "ø", "ς", "σ", "中", "Ґ", "ı", "«",
      "ŋ", "ӑ", "\xCD\xB0"};
  std::vector<std::string> keys;
  std::uniform_int_distribution<int> length(1, 9);
  for (int k = 0; k < count; ++k) {
    std::string key;
    const int n = length(rng);
    if (k % 10 == 0) {  // a number now and then
      for (int i = 0; i < n; ++i) key += static_cast<char>('0' + rng() % 10);
    } else if (k % 3 == 0 && !keys.empty()) {
      // A relative of an earlier key: the same beginning, then something else.
      const std::string& other = keys[rng() % keys.size()];
      key = other.substr(0, other.size() - std::min<std::size_t>(other.size(), rng() % 3));
    }
    for (int i = 0; i < n / 2 + 1; ++i) {
      if (utf8) {
        key += utf8_pieces[rng() % utf8_pieces.size()];
      } else {
        static const std::string_view bytes = "aBzZ !~07\x7F";
        key += rng() % 2 == 0 ? bytes[rng() % bytes.size()] : static_cast<char>(0x80 + rng() % 128);
      }
    }
    keys.push_back(key);
  }
  return keys;
}

// Whenever the prefixes of two main keys differ, compare_keys orders them the same way,
// in every set and mode; and the prefixes do decide most pairs.
TEST_F(EntryOrder, PrefixesNeverContradictTheComparator) {
  std::mt19937 rng(20240611);
  for (code_page cp : {code_page::alt, code_page::koi, code_page::win, code_page::utf8}) {
    for (int swaps : {0, 1, 2}) {
      for (bool german : {false, true}) {
        charset_state fresh;
        charsets = fresh;
        select_code_page(charsets, cp);
        for (int k = 0; k < swaps; ++k) swap_letter_order(charsets);
        options.german_sort = german;
        const order_context ctx = context();
        const order_prefixes prefixes(ctx);
        const std::vector<std::string> keys = random_keys(rng, cp == code_page::utf8, 160);
        std::vector<uint64_t> of;
        for (const std::string& key : keys) of.push_back(prefixes.of(key));
        int decided = 0;
        int pairs = 0;
        for (std::size_t i = 0; i < keys.size(); ++i) {
          for (std::size_t j = 0; j < keys.size(); ++j) {
            ++pairs;
            if (of[i] == of[j]) continue;
            ++decided;
            const int expected = of[i] < of[j] ? -1 : 1;
            ASSERT_EQ(sign(compare_keys(ctx, keys[i], keys[j])), expected)
                << "set " << static_cast<int>(cp) << " swaps " << swaps << " german " << german
                << ": '" << keys[i] << "' vs '" << keys[j] << "'";
          }
        }
        EXPECT_GT(decided, pairs / 2) << "set " << static_cast<int>(cp);
      }
    }
  }
  // letter_order: no prefix decides anything.
  options.letter_order = true;
  const order_prefixes none(context());
  EXPECT_EQ(none.of("apple"), none.of("zebra"));
}

// A sorted UTF-8 index: the sort with prefixes gives the order of the comparator alone.
TEST_F(EntryOrder, Utf8IndexSortsAsTheComparatorOrders) {
  select_code_page(charsets, code_page::utf8);
  std::mt19937 rng(7);
  const std::vector<std::string> keys = random_keys(rng, true, 400);
  for (std::size_t k = 0; k < keys.size(); ++k) {
    entry(keys[k], {static_cast<int32_t>(k % 7 + 1)}, {}, static_cast<int32_t>(k + 1));
  }
  std::vector<index_entry*> t = sorted();
  order_context ctx = context();
  for (std::size_t k = 1; k < t.size(); ++k) {
    ASSERT_LE(order_entries(ctx, t[k - 1], t[k]), 0)
        << "'" << t[k - 1]->sort_key(0) << "' before '" << t[k]->sort_key(0) << "'";
  }
}

}  // namespace
}  // namespace idxfmt
