// One index whatever the input order: every order of the lines of a small raw index,
// whose keys differ only in blanks, case and accents, gives the same .ind byte for byte,
// with the sort's shortcuts (identity classes, key ranks) forced off and on; each key is
// one item; and the order of the keys is the one the case tie-break gives (upper case
// first, or lower case first with -g; where keys differ in blanks, the blank first).
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "cli/test_support.h"

namespace idxfmt {
namespace {

using testing_support::run_in_process;
using testing_support::run_result;
using testing_support::scratch_dir;
using testing_support::split_lines;

struct input_order_case {
  const char* name;
  std::vector<std::string> options;
  // Each key with the page it is indexed on; a key may stand more than once.
  std::vector<std::pair<std::string, int>> lines;
  // The items of the index, in order (their texts only).
  std::vector<std::string> items;
};

void PrintTo(const input_order_case& c, std::ostream* os) { *os << c.name; }

// The texts of the index's items, in order.
std::vector<std::string> item_texts(const std::string& index) {
  std::vector<std::string> items;
  const std::string item = "  \\item ";
  for (const std::string& line : split_lines(index)) {
    if (line.compare(0, item.size(), item) == 0) {
      items.push_back(line.substr(item.size(), line.find(", ") - item.size()));
    }
  }
  return items;
}

// The index written for the lines in the order given (read from standard input and
// written to standard output), run in a folder that holds the style file q.yst (-g
// needs a quote character other than '"'); shortcuts 0 turns the sort's shortcuts off, 1 forces
// them on, -1 leaves them to the sort.
std::string index_for(const input_order_case& c, const std::vector<std::size_t>& order,
                      int shortcuts) {
  std::string idx;
  for (std::size_t k : order) {
    idx += "\\indexentry{" + c.lines[k].first + "}{" + std::to_string(c.lines[k].second) + "}\n";
  }
  std::vector<std::string> args = {"-q", "-i", "-s", "q.yst"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  const run_result run = run_in_process(args, idx, nullptr, [shortcuts](process_io& io) {
    const shortcut_use use = shortcuts < 0 ? shortcut_use::automatic
                             : shortcuts == 0 ? shortcut_use::never
                                              : shortcut_use::always;
    io.tuning.sort = {.prefixes = use,
                      .identity_classes = use,
                      .key_ranks = use,
                      .walk_ranks = use,
                      .language_ranks = use,
                      .utf8_walk = use};
  });
  EXPECT_EQ(run.status, 0) << run.err;
  return run.out;
}

const input_order_case input_order_cases[] = {
    // The blank first where keys differ in blanks alone; a second adjacent blank is
    // compared as a character, before every letter.
    {"blanks", {"-l"},
     {{"database", 1}, {"data base", 2}, {"database", 3}, {"Database", 4}, {"data  base", 5}},
     {"data  base", "Database", "data base", "database"}},
    {"blanks_german", {"-l", "-g"},
     {{"database", 1}, {"data base", 2}, {"database", 3}, {"Database", 4}, {"data  base", 5}},
     {"data  base", "data base", "database", "Database"}},
    // Case and blanks together: the first difference decides, a case pair by its case.
    {"case_and_blanks", {"-l"},
     {{"ab", 1}, {"a b", 2}, {"Ab", 3}, {"A b", 4}, {"aB", 5}},
     {"A b", "Ab", "a b", "aB", "ab"}},
    {"case_and_blanks_german", {"-l", "-g"},
     {{"ab", 1}, {"a b", 2}, {"Ab", 3}, {"A b", 4}, {"aB", 5}},
     {"a b", "ab", "aB", "A b", "Ab"}},
    {"cyrillic_win", {"-l", "-win"},
     {{"\xE1\xE0\xE7\xE0 \xE4\xE0\xED\xED\xFB\xF5", 1},  // база данных
      {"\xE1\xE0\xE7\xE0\xE4\xE0\xED\xED\xFB\xF5", 2},   // базаданных
      {"\xC1\xE0\xE7\xE0 \xE4\xE0\xED\xED\xFB\xF5", 3},  // База данных
      {"\xE1\xE0\xE7\xE0 \xE4\xE0\xED\xED\xFB\xF5", 4}},
     {"\xC1\xE0\xE7\xE0 \xE4\xE0\xED\xED\xFB\xF5", "\xE1\xE0\xE7\xE0 \xE4\xE0\xED\xED\xFB\xF5",
      "\xE1\xE0\xE7\xE0\xE4\xE0\xED\xED\xFB\xF5"}},
    // UTF-8: the plain letter before the accented one (at the first accent that
    // differs), then case, then the blank before the letter.
    {"utf8_accents", {"-utf8", "-l"},
     {{"resume", 1}, {"résumé", 2}, {"re sume", 3}, {"Résumé", 4}, {"ré sumé", 5}},
     {"re sume", "resume", "Résumé", "ré sumé", "résumé"}},
    {"utf8_cyrillic", {"-utf8", "-l"},
     {{"база данных", 1}, {"базаданных", 2}, {"База данных", 3}, {"база данных", 4}},
     {"База данных", "база данных", "базаданных"}},
    // --lang: the language's collation first (lower case before upper case in English,
    // one blank of each run passed), the tie-break where the collation keys are equal.
    {"lang", {"--lang=en", "-l"},
     {{"database", 1}, {"data base", 2}, {"database", 3}, {"Database", 4}},
     {"data base", "database", "Database"}},
};

class InputOrder : public ::testing::TestWithParam<input_order_case> {};

TEST_P(InputOrder, EveryOrderGivesOneIndexWithOneItemPerKey) {
  const input_order_case& c = GetParam();
  scratch_dir dir;
  dir.write("q.yst", "quote '+'\n");
  std::vector<std::size_t> order(c.lines.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  const std::string first = index_for(c, order, 0);
  EXPECT_EQ(item_texts(first), c.items);
  do {
    for (int shortcuts = 0; shortcuts <= 1; ++shortcuts) {
      ASSERT_EQ(index_for(c, order, shortcuts), first)
          << "shortcuts " << shortcuts << ", lines in the order of the first "
          << "differing permutation";
    }
  } while (std::next_permutation(order.begin(), order.end()));
}

INSTANTIATE_TEST_SUITE_P(Keys, InputOrder, ::testing::ValuesIn(input_order_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Many lines of two keys that differ in a blank, alternating: two items, whatever the
// sort's shortcuts (many lines of few keys is where the ranks and classes are taken).
TEST(InputOrderMany, AlternatingKeysThatDifferInABlankGiveTwoItems) {
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"-l"}, {"-l", "-g"}, {"-utf8", "-l"}}) {
    scratch_dir dir;
    dir.write("q.yst", "quote '+'\n");
    input_order_case c{"alternating", options, {}, {}};
    for (int k = 0; k < 3000; ++k) c.lines.push_back({k % 2 == 0 ? "ab" : "a b", k + 1});
    std::vector<std::size_t> order(c.lines.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    for (int shortcuts = -1; shortcuts <= 1; ++shortcuts) {
      SCOPED_TRACE(::testing::Message() << options.size() << " options, shortcuts " << shortcuts);
      EXPECT_EQ(item_texts(index_for(c, order, shortcuts)),
                (std::vector<std::string>{"a b", "ab"}));
    }
  }
}

}  // namespace
}  // namespace idxfmt
