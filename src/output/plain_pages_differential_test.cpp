// The writer's shortcut for runs of plain pages against the general way: random tables
// of page runs, encapsulators, explicit ranges, duplicates, page types and long keys,
// under random wrap widths, range settings and suffixes, each written with the shortcut
// and without it, on one thread and in slices; index and transcript must be the same.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "output/writer_test_support.h"

namespace idxfmt {
namespace {

using writer_testing::writer_fixture;

struct table_entry {
  std::string key;
  std::string page;
  bool duplicate = false;
};

// A table as the sort leaves one: keys in groups, each group a run of pages that mostly
// go up by none, one or a few, broken now and then by an encapsulator, a range mark, a
// page of another type, a duplicate or a key that differs only in its print form.
std::vector<table_entry> random_table(std::mt19937& random) {
  const std::string long_key = "l" + std::string(290, 'o');
  const std::vector<std::string> keys = {"a",     "a!b",     "a!b!c",          "a!b!c!d", "b",
                                         "b@B",   "c!d@D",   long_key,         long_key + "!x",
                                         "Zeta",  "1",       "\\alpha@$\\alpha$"};
  const std::vector<std::string> encaps = {"|textbf", "|(", "|)", "|(textit", "|)textit",
                                           "|see{a}", "|textbf", "|("};
  const std::vector<std::string> other_pages = {"iv", "x", "XII", "b", "C", "2-3", "1-2-3", "ii-4"};
  auto chance = [&random](int percent) {
    return std::uniform_int_distribution<int>(0, 99)(random) < percent;
  };
  auto pick = [&random](const std::vector<std::string>& from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
  };
  std::vector<table_entry> table;
  const int groups = std::uniform_int_distribution<int>(1, 12)(random);
  for (int g = 0; g < groups; ++g) {
    const std::string key = pick(keys);
    int page = std::uniform_int_distribution<int>(1, 40)(random);
    // Now and then a run long enough for the progress dots, one per thousand entries.
    const int run = std::uniform_int_distribution<int>(1, chance(3) ? 2500 : 40)(random);
    for (int k = 0; k < run; ++k) {
      table_entry e;
      e.key = key;
      page += std::uniform_int_distribution<int>(0, 3)(random) == 0 ? 0
                                                                    : std::uniform_int_distribution<int>(1, 3)(random);
      e.page = chance(8) ? pick(other_pages) : std::to_string(page);
      if (chance(4) && key.find('@') == std::string::npos) e.key += "@P";
      if (chance(10)) e.key += pick(encaps);
      e.duplicate = chance(5);
      table.push_back(e);
    }
  }
  return table;
}

TEST(PlainPagesDifferential, ShortcutWritesWhatTheGeneralWayWrites) {
  std::mt19937 random(28);
  for (int round = 0; round < 600; ++round) {
    const std::vector<table_entry> table = random_table(random);
    const int line_max = std::vector<int>{8, 16, 24, 40, 72, 300}[round % 6];
    const int indent = std::uniform_int_distribution<int>(0, 20)(random);
    const bool implicit_ranges = random() % 3 != 0;
    const bool suffixes = random() % 4 == 0;
    const bool slices = random() % 3 == 0;
    const std::size_t slice_entries = std::uniform_int_distribution<std::size_t>(1, 8)(random);
    std::string results[2];
    std::string transcripts[2];
    for (int shortcut = 0; shortcut < 2; ++shortcut) {
      writer_fixture f;
      f.style.line_max = line_max;
      f.style.indent_length = indent;
      f.style.indent_space = std::string(static_cast<std::size_t>(indent), ' ');
      if (suffixes) {
        f.style.suffix_2p = "f";
        f.style.suffix_3p = "ff";
        f.style.suffix_mp = "ff.";
      }
      f.options.implicit_ranges = implicit_ranges;
      f.options.tuning.plain_page_runs = shortcut == 1;
      if (slices) {
        f.options.threads = 4;
        f.options.tuning.min_write_entries = 2;
        f.options.tuning.write_slice = slice_entries;
      } else {
        f.options.threads = 1;
      }
      for (const table_entry& e : table) {
        index_entry& kept = f.add(e.key, e.page);
        if (e.duplicate) kept.page_type = duplicate_type;
      }
      results[shortcut] = f.write();
      transcripts[shortcut] = f.log();
    }
    std::string where = "round " + std::to_string(round) + ", line_max " + std::to_string(line_max) +
                        (implicit_ranges ? "" : ", -r") + (slices ? ", slices" : "") + ":\n";
    for (const table_entry& e : table) {
      where += "  \\indexentry{" + e.key + "}{" + e.page + "}" + (e.duplicate ? " (duplicate)" : "") + "\n";
    }
    ASSERT_EQ(results[1], results[0]) << where;
    ASSERT_EQ(transcripts[1], transcripts[0]) << where;
  }
}

}  // namespace
}  // namespace idxfmt
