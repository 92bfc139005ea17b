// The index writer: preamble and postamble, items and their commands by level, groups
// and headings, duplicates, the starting page, and the closing summary.
#include "output/index_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "output/writer_test_support.h"

namespace idxfmt {
namespace {

using writer_testing::default_index;
using writer_testing::writer_fixture;

const std::string group_skip = "\n\n  \\indexspace\n";

TEST(IndexWriter, OneEntry) {
  writer_fixture f;
  f.add("a", "1");
  EXPECT_EQ(f.write(), "\\begin{theindex}\n\n  \\item a, 1\n\n\\end{theindex}\n");
  EXPECT_EQ(f.log(), "Generating output file t.ind....done (5 lines written, 0 warnings).\n");
  EXPECT_EQ(f.err.contents(), f.log());
}

// The count of lines written goes on past 2^31 (a style whose item commands hold many
// line ends reaches it with a few million entries): it is reported whole.
TEST(IndexWriter, LinesWrittenPastTwoToTheThirtyFirst) {
  writer_fixture f;
  f.d.counters.output_lines = INT32_MAX - 2;
  f.add("a", "1");
  f.write();
  EXPECT_EQ(f.log(), "Generating output file t.ind....done (2147483650 lines written, 0 warnings).\n");
}

TEST(IndexWriter, QuietWritesOnlyTheTranscript) {
  writer_fixture f;
  f.d.verbose = false;
  f.add("a", "1");
  f.write();
  EXPECT_EQ(f.err.contents(), "");
  EXPECT_EQ(f.log(), "Generating output file t.ind....done (5 lines written, 0 warnings).\n");
}

TEST(IndexWriter, PrintFormShownInsteadOfSortForm) {
  writer_fixture f;
  f.add("alpha@\\alpha", "1");
  f.add("alpha@\\alpha!beta@$\\beta$", "2");
  f.add("alpha@\\alpha!gamma", "3");
  EXPECT_EQ(f.write(), default_index("\n  \\item \\alpha, 1\n    \\subitem $\\beta$, 2"
                                     "\n    \\subitem gamma, 3"));
}

// The same sort form with another print form is another item.
TEST(IndexWriter, PrintFormDifferenceStartsItem) {
  writer_fixture f;
  f.add("a", "1");
  f.add("a@A", "2");
  EXPECT_EQ(f.write(), default_index("\n  \\item a, 1\n  \\item A, 2"));
}

// Item commands and delimiters marked per level so that each choice shows.
struct marked_fixture : writer_fixture {
  marked_fixture() {
    style.item = {"<0>", "<1>", "<2>", "<3>"};
    style.item_deeper = {"", "<01>", "<12>", "<23>"};
    style.item_within = {"", "<x1>", "<x2>", "<x3>"};
    style.delim = {"<d0>", "<d1>", "<d2>", "<d3>"};
    style.item_lines = {0, 0, 0, 0};
    style.item_deeper_lines = {0, 0, 0, 0};
    style.item_within_lines = {0, 0, 0, 0};
    style.preamble = "[";
    style.postamble = "]";
    style.preamble_lines = style.postamble_lines = 0;
    style.group_skip = "|";
    style.group_skip_lines = 0;
  }
};

struct item_case {
  const char* name;
  std::vector<std::pair<const char*, const char*>> entries;
  const char* index;
};

class ItemCommands : public ::testing::TestWithParam<item_case> {};

TEST_P(ItemCommands, ChoosesCommandByLevel) {
  marked_fixture f;
  for (const auto& [key, page] : GetParam().entries) f.add(key, page);
  EXPECT_EQ(f.write(), GetParam().index);
}

const item_case item_cases[] = {
    {"DeeperAfterItemWithPages",
     {{"a", "1"}, {"a!b", "2"}, {"a!c", "3"}, {"b", "4"}},
     "[<0>a<d0>1<01>b<d1>2<1>c<d1>3|<0>b<d0>4]"},
    {"DeeperAfterFurtherPage", {{"a", "1"}, {"a", "2"}, {"a!b", "3"}}, "[<0>a<d0>1, 2<1>b<d1>3]"},
    {"FirstEntryThreeLevels", {{"a!b!c", "1"}}, "[<0>a<x1>b<x2>c<d2>1]"},
    {"FourLevels", {{"a!b!c!d", "1"}, {"a!b!c!e", "2"}},
     "[<0>a<x1>b<x2>c<x3>d<d3>1<3>e<d3>2]"},
    {"NewSubitemWithDeeperLevels", {{"a", "1"}, {"a!b!c", "2"}},
     "[<0>a<d0>1<01>b<x2>c<d2>2]"},
    {"BackToShallowerLevel", {{"a!b!c", "1"}, {"a!d", "2"}}, "[<0>a<x1>b<x2>c<d2>1<1>d<d1>2]"},
    {"SecondLevelTwoDeeper", {{"a!b", "1"}, {"a!b!c!d", "2"}}, "[<0>a<x1>b<d1>1<12>c<x3>d<d3>2]"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ItemCommands, ::testing::ValuesIn(item_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every marker "<...>" in text made width bytes long by dots before its ">".
std::string widened(std::string_view text, std::size_t width) {
  std::string out;
  std::size_t open = 0;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (text[k] == '<') open = out.size();
    if (text[k] == '>') out.append(width - (out.size() + 1 - open), '.');
    out += text[k];
  }
  return out;
}

// The same choices with item commands and delimiters around the 16 bytes that the line
// takes in one store.
TEST(ItemCommandsWide, ChooseCommandByLevel) {
  for (std::size_t width : {15, 16, 17, 40}) {
    for (const item_case& c : item_cases) {
      marked_fixture f;
      f.style.line_max = 1000;
      for (auto* texts : {&f.style.item, &f.style.item_deeper, &f.style.item_within, &f.style.delim}) {
        for (std::string& text : *texts) {
          if (!text.empty()) text = widened(text, width);
        }
      }
      for (const auto& [key, page] : c.entries) f.add(key, page);
      EXPECT_EQ(f.write(), widened(c.index, width)) << c.name << " " << width;
    }
  }
}

// Line counts come from the style's counts for each command, never from the text.
TEST(IndexWriter, LinesCountedFromStyleCounts) {
  writer_fixture f;
  f.style.item_lines = {5, 0, 0, 0};
  f.style.item_within_lines = {0, 7, 0, 0};
  f.style.preamble_lines = 2;
  f.style.postamble_lines = 4;
  f.add("a!b", "1");
  f.write();
  EXPECT_EQ(f.log(), "Generating output file t.ind....done (18 lines written, 0 warnings).\n");
}

TEST(IndexWriterGroups, HeadingsByFlag) {
  struct heading_case {
    int32_t headings_flag;
    std::array<const char*, 3> keys;  // on pages 1, 2, 3
    std::string items;
  };
  const heading_case cases[] = {
      {1, {"apple", "Banana", "berry"},
       "A\n  \\item apple, 1" + group_skip + "B\n  \\item Banana, 2\n  \\item berry, 3"},
      {-1, {"Apple", "Banana", "berry"},
       "a\n  \\item Apple, 1" + group_skip + "b\n  \\item Banana, 2\n  \\item berry, 3"},
      {0, {"apple", "Banana", "berry"},
       "\n  \\item apple, 1" + group_skip + "\n  \\item Banana, 2\n  \\item berry, 3"},
  };
  for (const heading_case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "headings_flag " << c.headings_flag);
    writer_fixture f;
    f.style.headings_flag = c.headings_flag;
    for (int k = 0; k < 3; ++k) f.add(c.keys[k], std::to_string(k + 1));
    EXPECT_EQ(f.write(), default_index(c.items));
    // preamble 1, three items 3, one group skip 3, postamble 3; headings add none
    EXPECT_EQ(f.log(), "Generating output file t.ind....done (10 lines written, 0 warnings).\n");
  }
}

TEST(IndexWriterGroups, SymbolsNumbersLetters) {
  writer_fixture f;
  f.add("\"!", "1");
  f.add("3", "2");
  f.add("12", "3");
  f.add("a", "4");
  EXPECT_EQ(f.write(), default_index("\n  \\item !, 1" + group_skip + "\n  \\item 3, 2\n  \\item 12, 3" +
                                     group_skip + "\n  \\item a, 4"));
}

TEST(IndexWriterGroups, SymbolAndNumberHeadings) {
  for (int flag : {1, -1}) {
    writer_fixture f;
    f.style.headings_flag = flag;
    f.style.heading_prefix = "\n{";
    f.style.heading_suffix = "}";
    f.style.heading_prefix_lines = 1;
    f.add("\"!", "1");
    f.add("#", "2");
    f.add("3", "3");
    f.add("12", "4");
    f.add("a", "5");
    std::string sym = flag > 0 ? "Symbols" : "symbols";
    std::string num = flag > 0 ? "Numbers" : "numbers";
    std::string letter = flag > 0 ? "A" : "a";
    EXPECT_EQ(f.write(), default_index("\n{" + sym + "}\n  \\item !, 1\n  \\item #, 2" + group_skip +
                                       "\n{" + num + "}\n  \\item 3, 3\n  \\item 12, 4" + group_skip +
                                       "\n{" + letter + "}\n  \\item a, 5"));
    // preamble 1, three headings 3, five items 5, two group skips 6, postamble 3
    EXPECT_EQ(f.log(), "Generating output file t.ind....done (18 lines written, 0 warnings).\n");
  }
}

TEST(IndexWriterGroups, GermanSortNumbersAfterLetters) {
  writer_fixture f;
  f.options.german_sort = true;
  f.add("\"!", "1");
  f.add("a", "2");
  f.add("3", "3");
  f.add("12", "4");
  EXPECT_EQ(f.write(), default_index("\n  \\item !, 1" + group_skip + "\n  \\item a, 2" + group_skip +
                                     "\n  \\item 3, 3\n  \\item 12, 4"));
}

// Without german_sort a number after a letter key is not a new group (the class
// order never puts one there, and the rule follows that order).
TEST(IndexWriterGroups, NumberAfterLetterWithoutGermanSort) {
  writer_fixture f;
  f.add("a", "1");
  f.add("3", "2");
  EXPECT_EQ(f.write(), default_index("\n  \\item a, 1\n  \\item 3, 2"));
}

// Letter groups compare the first byte through lower_map of the code page.
TEST(IndexWriterGroups, FirstLetterThroughCodePage) {
  writer_fixture f;
  f.tables.lower_map['x'] = 'a';
  f.tables.upper_map['a'] = 'Q';
  f.style.headings_flag = 1;
  f.add("apple", "1");
  f.add("xylophone", "2");
  EXPECT_EQ(f.write(), default_index("Q\n  \\item apple, 1\n  \\item xylophone, 2"));
}

// UTF-8: groups and headings take the base letter of the whole first character, in
// either case: Éclat and éclair stand under E, αβ under Α (the capital alpha); Ё and ё
// are one group, Е and Ё two, as in the 8-bit sets; a key beginning with a lone byte has
// that byte as its heading.
TEST(IndexWriterGroups, Utf8HeadingsAreWholeCharacters) {
  for (int flag : {1, -1}) {
    writer_fixture f;
    f.tables = builtin_tables(code_page::utf8);
    f.style.headings_flag = flag;
    f.add("Éclat", "1");
    f.add("éclair", "2");
    f.add("αβ", "3");
    f.add("\xD0x", "4");
    f.add("apple", "5");
    f.add("Еда", "6");
    f.add("Ёж", "7");
    f.add("ёлка", "8");
    f.add("Жара", "9");
    f.add("жук", "10");
    const bool up = flag > 0;
    std::string expected = (up ? "E" : "e") + std::string("\n  \\item Éclat, 1\n  \\item éclair, 2") +
                           group_skip + (up ? "Α" : "α") + "\n  \\item αβ, 3" + group_skip +
                           "\xD0\n  \\item \xD0x, 4" + group_skip + (up ? "A" : "a") +
                           "\n  \\item apple, 5" + group_skip + (up ? "Е" : "е") +
                           "\n  \\item Еда, 6" + group_skip + (up ? "Ё" : "ё") +
                           "\n  \\item Ёж, 7\n  \\item ёлка, 8" + group_skip + (up ? "Ж" : "ж") +
                           "\n  \\item Жара, 9\n  \\item жук, 10";
    EXPECT_EQ(f.write(), default_index(expected)) << flag;
  }
}

// 7 and 07 are equal numbers sorted by page: three items, one group.
TEST(IndexWriterGroups, EqualNumbersWrittenApart) {
  writer_fixture f;
  f.add("7", "1");
  f.add("07", "2");
  f.add("7", "3");
  EXPECT_EQ(f.write(), default_index("\n  \\item 7, 1\n  \\item 07, 2\n  \\item 7, 3"));
}

TEST(IndexWriterGroups, GroupEndsWithDelimT) {
  writer_fixture f;
  f.style.delim_t = ".";
  f.add("a", "1");
  f.add("b", "2");
  f.add("bb", "3");
  EXPECT_EQ(f.write(), default_index("\n  \\item a, 1." + group_skip +
                                     "\n  \\item b, 2.\n  \\item bb, 3."));
}

// Duplicates are invisible: not written, not counted, no dot, never the previous entry.
TEST(IndexWriter, DuplicatesSkipped) {
  writer_fixture f;
  f.add("a", "1");
  f.add("a", "77").page_type = duplicate_type;
  f.add("a!b", "2");
  EXPECT_EQ(f.write(), default_index("\n  \\item a, 1\n    \\subitem b, 2"));
}

// Pages that only add to the open item are written in a run of their own; the run ends
// at an entry with an encapsulator, with other keys or with keys too long for the record
// to hold their lengths, and each of those is written as any other entry.
TEST(IndexWriter, RunsOfPlainPagesEndWhereEntriesDiffer) {
  writer_fixture f;
  const std::string long_key = "a" + std::string(299, 'x');
  f.add("a", "1");
  f.add("a", "2").page_type = duplicate_type;
  f.add("a", "3");
  f.add("a|textbf", "4");
  f.add("a", "5");
  f.add("a", "6");
  f.add("a", "7");
  f.add(long_key, "8");
  f.add(long_key, "9");
  f.add(long_key, "11");
  f.add(long_key + "!b", "12");
  EXPECT_EQ(f.write(), default_index("\n  \\item a, 1, 3, \\textbf{4}, 5--7\n  \\item " + long_key +
                                     ", \n" + std::string(16, ' ') + "8, 9, 11\n    \\subitem b, 12"));
  EXPECT_EQ(f.log(), "Generating output file t.ind....done (8 lines written, 0 warnings).\n");
}

TEST(IndexWriter, DotPerThousandWrittenEntries) {
  writer_fixture f;
  for (int i = 1; i <= 1000; ++i) {
    f.add("a", std::to_string(i));
    f.add("a", std::to_string(i)).page_type = duplicate_type;
  }
  f.write();
  EXPECT_EQ(f.log(), "Generating output file t.ind....done (5 lines written, 0 warnings).\n");
  writer_fixture g;
  for (int i = 1; i <= 1001; ++i) g.add("a", std::to_string(i));
  g.write();
  EXPECT_EQ(g.log(), "Generating output file t.ind.....done (5 lines written, 0 warnings).\n");
}

// The count of an earlier phase does not carry over: the first entry writes a dot.
TEST(IndexWriter, ProgressStartsAfresh) {
  writer_fixture f;
  f.d.progress_count = 7;
  f.add("a", "1");
  f.write();
  EXPECT_EQ(f.log(), "Generating output file t.ind....done (5 lines written, 0 warnings).\n");
}

TEST(IndexWriter, OnlyDuplicatesWritesEmptyIndex) {
  writer_fixture f;
  f.add("a", "1").page_type = duplicate_type;
  EXPECT_EQ(f.write(), "\\begin{theindex}\n\n\n\\end{theindex}\n");
  EXPECT_EQ(f.log(), "Generating output file t.ind...done (4 lines written, 0 warnings).\n");
}

TEST(IndexWriter, StartPageAfterPreamble) {
  writer_fixture f;
  f.start_page = "xiv";
  f.add("a", "1");
  EXPECT_EQ(f.write(), "\\begin{theindex}\n\n  \\setcounter{page}{xiv}\n\n  \\item a, 1"
                       "\n\n\\end{theindex}\n");
  EXPECT_EQ(f.log(), "Generating output file t.ind....done (7 lines written, 0 warnings).\n");
}

TEST(IndexWriter, WarningCountWords) {
  writer_fixture one;
  one.add("a", "1");
  one.add("a|)", "2");
  one.write();
  EXPECT_NE(one.log().find("done (5 lines written, 1 warning).\n"), std::string::npos);

  writer_fixture two;
  two.add("a", "1");
  two.add("a|)", "2");
  two.add("a|)", "3");
  two.write();
  EXPECT_NE(two.log().find("done (5 lines written, 2 warnings).\n"), std::string::npos);
  EXPECT_EQ(two.d.counters.output_warnings, 2);
}

// A complete run of the default style: levels, a print form, an encapsulator, an
// implicit range, a duplicate, two page types.
TEST(IndexWriterRuns, DefaultStyleBook) {
  writer_fixture f;
  f.add("apple", "3");
  f.add("apple!green", "5");
  f.add("apple!red@\\textit{red}", "2");
  f.add("Banana|textbf", "12");
  f.add("banana", "7");
  f.add("banana", "8");
  f.add("banana", "9");
  f.add("banana", "9").page_type = duplicate_type;
  f.add("cherry", "iv");
  f.add("cherry", "1");
  EXPECT_EQ(f.write(),
            "\\begin{theindex}\n\n  \\item apple, 3\n    \\subitem green, 5\n"
            "    \\subitem \\textit{red}, 2\n\n  \\indexspace\n\n  \\item Banana, \\textbf{12}\n"
            "  \\item banana, 7--9\n\n  \\indexspace\n\n  \\item cherry, iv, 1\n\n\\end{theindex}\n");
  EXPECT_EQ(f.log(), "Generating output file t.ind....done (16 lines written, 0 warnings).\n");
}

// Warnings name the next output line: with the defaults the first item is line 3,
// and every group skip and item command counts.
TEST(IndexWriterRuns, RangeWarningsWithOutputLines) {
  writer_fixture f;
  f.d.output_name = "r.ind";
  f.add("delta", "4", 4);
  f.add("delta|textbf", "4", 5);
  f.add("epsilon|)", "9", 6);
  f.add("gamma|(", "2", 1);
  f.add("gamma|emph", "3", 2);
  f.add("gamma|)", "6", 3);
  f.add("zeta|(textbf", "10", 7);
  f.add("zeta|)textbf", "14", 8);
  EXPECT_EQ(f.write(),
            "\\begin{theindex}\n\n  \\item delta, 4, \\textbf{4}\n\n  \\indexspace\n\n"
            "  \\item epsilon, 9\n\n  \\indexspace\n\n  \\item gamma, \\emph{3}, 2--6\n\n"
            "  \\indexspace\n\n  \\item zeta, \\textbf{10--14}\n\n\\end{theindex}\n");
  EXPECT_EQ(f.log(),
            "Generating output file r.ind....\n"
            "## Warning (input = t.idx, line = 5; output = r.ind, line = 3):\n"
            "   -- Conflicting entries: multiple encaps for the same page under same key.\n"
            "\n"
            "## Warning (input = t.idx, line = 6; output = r.ind, line = 7):\n"
            "   -- Unmatched range closing operator ).\n"
            "\n"
            "## Warning (input = t.idx, line = 2; output = r.ind, line = 11):\n"
            "   -- Inconsistent page encapsulator emph within range.\n"
            "done (17 lines written, 3 warnings).\n");
}

// A style with headings, its own delimiter and line_max; a number group first.
TEST(IndexWriterRuns, StyledHeadings) {
  writer_fixture f;
  f.style.headings_flag = 1;
  f.style.heading_prefix = "\n  \\letter{";
  f.style.heading_prefix_lines = 1;
  f.style.heading_suffix = "}";
  f.style.delim[0] = " \\dotfill ";
  f.style.line_max = 60;
  f.add("42", "2");
  f.add("alpha", "3");
  f.add("Beta", "4");
  f.add("beta", "5");
  f.add("gamma!one", "6");
  EXPECT_EQ(f.write(),
            "\\begin{theindex}\n\n  \\letter{Numbers}\n  \\item 42 \\dotfill 2\n\n  \\indexspace\n\n"
            "  \\letter{A}\n  \\item alpha \\dotfill 3\n\n  \\indexspace\n\n"
            "  \\letter{B}\n  \\item Beta \\dotfill 4\n  \\item beta \\dotfill 5\n\n"
            "  \\indexspace\n\n  \\letter{G}\n  \\item gamma\n    \\subitem one, 6\n\n"
            "\\end{theindex}\n");
  EXPECT_EQ(f.log(), "Generating output file t.ind....done (23 lines written, 0 warnings).\n");
}

// Texts longer than any fixed line buffer are written whole: the longest key a raw
// entry can hold and a thousand pages on one line.
TEST(IndexWriter, LongTextsWrittenWhole) {
  writer_fixture f;
  f.style.line_max = 100000;
  std::string key(1023, 'k');
  std::string pages;
  for (int p = 1; p <= 2000; p += 2) {
    f.add(key, std::to_string(p));
    if (p > 1) pages += ", ";
    pages += std::to_string(p);
  }
  EXPECT_EQ(f.write(), default_index("\n  \\item " + key + ", " + pages));
}

}  // namespace
}  // namespace idxfmt
