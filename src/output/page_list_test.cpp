// Page lists: merging pages into lists and ranges, encapsulators, explicit ranges and
// the range warnings, as seen in the written index and the transcript.
#include "output/page_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "output/writer_test_support.h"

namespace idxfmt {
namespace {

using writer_testing::default_index;
using writer_testing::writer_fixture;

TEST(PageDistance, SameSectionGivesDifferenceOfLastFields) {
  writer_fixture f;
  const index_entry& p3 = f.add("a", "3");
  const index_entry& p7 = f.add("a", "7");
  const index_entry& c1p5 = f.add("a", "1-5");
  const index_entry& c1p6 = f.add("a", "1-6");
  const index_entry& c2p3 = f.add("a", "2-3");
  EXPECT_EQ(page_distance(p3, p7), 4);
  EXPECT_EQ(page_distance(p7, p3), -4);
  EXPECT_EQ(page_distance(p3, p3), 0);
  EXPECT_EQ(page_distance(c1p5, c1p6), 1);
  EXPECT_EQ(page_distance(c1p5, c2p3), -1);  // other chapter
  EXPECT_EQ(page_distance(p3, c1p5), -1);    // other number of fields
}

TEST(PageDistance, LargeFieldsDoNotWrap) {
  writer_fixture f;
  index_entry& low = f.add("a", "1");
  index_entry& high = f.add("a", "2");
  f.set_fields(low, {INT32_MIN + 5});
  f.set_fields(high, {INT32_MAX});
  EXPECT_EQ(page_distance(low, high), int64_t{INT32_MAX} - (int64_t{INT32_MIN} + 5));
}

// One item "a" with the given raw entries (in sorted order): the page list written
// after "a, " and the warnings as "input line/output line: message".
struct page_case {
  const char* name;
  std::vector<std::pair<const char*, const char*>> entries;  // key, page
  std::function<void(writer_fixture&)> setup;
  const char* pages;
  std::vector<std::string> warnings;
};

class PageListForms : public ::testing::TestWithParam<page_case> {};

TEST_P(PageListForms, WritesListAndWarnings) {
  const page_case& c = GetParam();
  writer_fixture f;
  if (c.setup) c.setup(f);
  for (const auto& [key, page] : c.entries) f.add(key, page);
  EXPECT_EQ(f.write(), default_index(std::string("\n  \\item a, ") + c.pages));
  EXPECT_EQ(f.warnings(), c.warnings);
}

void suffix_2p(writer_fixture& f) { f.style.suffix_2p = "f."; }
void suffix_3p(writer_fixture& f) { f.style.suffix_3p = "ff."; }
void suffix_mp(writer_fixture& f) { f.style.suffix_mp = "ff."; }
void no_implicit_ranges(writer_fixture& f) { f.options.implicit_ranges = false; }
// Page delimiters around the 16 bytes that are appended in one store.
void delim_n_16(writer_fixture& f) { f.style.delim_n = "<-- sixteen -->,"; }
void delim_n_17(writer_fixture& f) { f.style.delim_n = "<-- seventeen -->"; }
void delim_n_empty(writer_fixture& f) { f.style.delim_n = ""; }
// Encapsulator texts and the range delimiter longer than 16 bytes.
void long_encap_texts(writer_fixture& f) {
  f.style.encap_prefix = "<prefix of 17 b.>";
  f.style.encap_infix = "<infix of 17 by.>";
  f.style.encap_suffix = "<suffix of 17 b.>";
  f.style.delim_r = "<range of 17 by.>";
  f.style.line_max = 500;
}
void own_range_chars(writer_fixture& f) {
  f.style.range_open = '<';
  f.style.range_close = '>';
}

const page_case page_cases[] = {
    {"ThreeConsecutive", {{"a", "1"}, {"a", "2"}, {"a", "3"}}, {}, "1--3", {}},
    {"TwoConsecutiveStayTwoPages", {{"a", "1"}, {"a", "2"}}, {}, "1, 2", {}},
    {"Gap", {{"a", "1"}, {"a", "3"}}, {}, "1, 3", {}},
    {"SamePageTwice", {{"a", "4"}, {"a", "4"}}, {}, "4", {}},
    {"RunThenGap", {{"a", "1"}, {"a", "2"}, {"a", "3"}, {"a", "5"}, {"a", "6"}}, {},
     "1--3, 5, 6", {}},
    {"Suffix2p", {{"a", "1"}, {"a", "2"}}, suffix_2p, "1f.", {}},
    {"Suffix2pSinglePage", {{"a", "1"}}, suffix_2p, "1", {}},
    {"Suffix3p", {{"a", "1"}, {"a", "2"}, {"a", "3"}}, suffix_3p, "1ff.", {}},
    {"Suffix3pLeavesFourPagesARange", {{"a", "1"}, {"a", "2"}, {"a", "3"}, {"a", "4"}},
     suffix_3p, "1--4", {}},
    {"Suffix3pLeavesTwoPages", {{"a", "1"}, {"a", "2"}}, suffix_3p, "1, 2", {}},
    {"SuffixMp", {{"a", "1"}, {"a", "2"}, {"a", "3"}, {"a", "4"}}, suffix_mp, "1ff.", {}},
    {"ImplicitRangesOff", {{"a", "1"}, {"a", "2"}, {"a", "3"}}, no_implicit_ranges,
     "1, 2, 3", {}},
    {"ImplicitRangesOffSamePage", {{"a", "4"}, {"a", "4"}}, no_implicit_ranges, "4", {}},
    {"EncapsulatedPageAmongPlainOnes", {{"a", "1"}, {"a|textbf", "2"}, {"a", "3"}}, {},
     "1, \\textbf{2}, 3", {}},
    {"PlainPagesAfterEncapsulatedOne", {{"a|textbf", "1"}, {"a", "2"}, {"a", "3"}}, {},
     "\\textbf{1}, 2, 3", {}},
    {"PlainPageAfterEncapsulatedRange",
     {{"a|textbf", "1"}, {"a|textbf", "2"}, {"a|textbf", "3"}, {"a", "4"}, {"a", "6"}}, {},
     "\\textbf{1--3}, 4, 6", {}},
    {"DelimiterOfSixteenBytes", {{"a", "1"}, {"a", "5"}, {"a", "6"}, {"a", "9"}},
     delim_n_16, "1<-- sixteen -->,5<-- sixteen -->,6<-- sixteen -->,9", {}},
    {"DelimiterOfSeventeenBytes", {{"a", "1"}, {"a", "3"}, {"a", "5"}}, delim_n_17,
     "1<-- seventeen -->3<-- seventeen -->5", {}},
    {"EmptyDelimiter", {{"a", "1"}, {"a", "3"}, {"a", "5"}, {"a", "6"}, {"a", "7"}},
     delim_n_empty, "135--7", {}},
    {"LongEncapsulatorTexts",
     {{"a|textbf", "1"}, {"a|textbf", "2"}, {"a|textbf", "3"}, {"a", "4"}, {"a", "5"}, {"a", "6"}},
     long_encap_texts,
     "<prefix of 17 b.>textbf<infix of 17 by.>1<range of 17 by.>3<suffix of 17 b.>, "
     "4<range of 17 by.>6",
     {}},
    {"EncapsulatorWrapsWholeRange",
     {{"a|textbf", "1"}, {"a|textbf", "2"}, {"a|textbf", "3"}}, {}, "\\textbf{1--3}", {}},
    {"EncapsulatorWrapsPair", {{"a|textbf", "1"}, {"a|textbf", "2"}}, {}, "\\textbf{1, 2}", {}},
    {"ConflictingEncaps",
     {{"a", "5"}, {"a|textbf", "5"}},
     {},
     "5, \\textbf{5}",
     {"2/3: Conflicting entries: multiple encaps for the same page under same key."}},
    {"PageTypesNeverJoin", {{"a", "iv"}, {"a", "1"}}, {}, "iv, 1", {}},
    {"ExplicitRange", {{"a|(", "2"}, {"a|)", "3"}}, {}, "2--3", {}},
    {"ExplicitRangeOnOnePage", {{"a|(", "2"}, {"a|)", "2"}}, {}, "2", {}},
    {"ExplicitRangeOverGap", {{"a|(", "5"}, {"a|)", "9"}}, {}, "5--9", {}},
    {"ExplicitRangeWithEncapsulator", {{"a|(textbf", "2"}, {"a|)textbf", "5"}}, {},
     "\\textbf{2--5}", {}},
    {"ExplicitRangeClosedWithoutEncapsulator", {{"a|(textbf", "2"}, {"a|)", "5"}}, {},
     "\\textbf{2--5}", {}},
    {"OtherEncapsulatorInsideRange",
     {{"a|(textbf", "2"}, {"a|emph", "3"}, {"a|)textbf", "5"}},
     {},
     "\\emph{3}, \\textbf{2--5}",
     {"2/3: Inconsistent page encapsulator emph within range."}},
    {"InconsistentClosingEncapsulator",
     {{"a|(textbf", "2"}, {"a|)emph", "5"}},
     {},
     "\\textbf{2--5}",
     {"2/3: Range closing operator has an inconsistent encapsulator emph."}},
    {"RangeAcrossChapters",
     {{"a|(", "1-5"}, {"a|)", "2-3"}},
     {},
     "1-5, 2-3",
     {"2/3: Illegal range formation: starting & ending pages cross chap/sec breaks."}},
    {"RangeAcrossPageTypes",
     {{"a|(", "iv"}, {"a|)", "2"}},
     {},
     "iv, 2",
     {"2/3: Illegal range formation: starting & ending pages are of different types."}},
    {"TwoOpensInARow",
     {{"a|(", "1"}, {"a|(", "2"}, {"a|)", "3"}},
     {},
     "\\({2}, 1--3",
     {"2/3: Extra range opening operator (."}},
    {"UnmatchedClose",
     {{"a", "1"}, {"a|)", "4"}},
     {},
     "1, 4",
     {"2/3: Unmatched range closing operator )."}},
    {"RangeNeverClosed",
     {{"a|(", "1"}, {"a", "2"}, {"a", "3"}},
     {},
     "1--3",
     {"1/3: Unmatched range opening operator (."}},
    {"RangeCharactersFromStyle", {{"a|<", "2"}, {"a|>", "3"}, {"a|>", "7"}}, own_range_chars,
     "2--3, 7", {"3/3: Unmatched range closing operator >."}},
};

INSTANTIATE_TEST_SUITE_P(Cases, PageListForms, ::testing::ValuesIn(page_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A range left open when the next key starts is reported with the opening entry's
// input line, before the new item's command is counted; its pages are written as
// merged so far.
TEST(PageListRanges, RangeOpenAtNewKey) {
  writer_fixture f;
  f.add("a|(", "1");
  f.add("a", "2");
  f.add("b", "3");
  EXPECT_EQ(f.write(), default_index("\n  \\item a, 1--2\n\n  \\indexspace\n\n  \\item b, 3"));
  EXPECT_EQ(f.warnings(), std::vector<std::string>{"1/3: Unmatched range opening operator (."});
  EXPECT_EQ(f.d.counters.output_warnings, 1);
}

// The open range is reported before the item's pages are written, so a line break
// made by those pages does not count in the warning's output line.
TEST(PageListRanges, RangeOpenAtNewKeyReportedBeforeBreak) {
  writer_fixture f;
  f.style.line_max = 12;  // "\n  \\item a, " is 12 bytes: the pages go to the next line
  f.add("a|(", "1");
  f.add("a", "2");
  f.add("b", "3");
  EXPECT_EQ(f.write(), default_index("\n  \\item a, \n" + std::string(16, ' ') +
                                     "1--2\n\n  \\indexspace\n\n  \\item b, \n" +
                                     std::string(16, ' ') + "3"));
  EXPECT_EQ(f.warnings(), std::vector<std::string>{"1/3: Unmatched range opening operator (."});
}

// Likewise at the end of the index.
TEST(PageListRanges, RangeOpenAtEndReportedBeforeBreak) {
  writer_fixture f;
  f.style.line_max = 12;
  f.add("a|(", "1", 4);
  f.add("a", "2", 5);
  EXPECT_EQ(f.write(), default_index("\n  \\item a, \n" + std::string(16, ' ') + "1--2"));
  EXPECT_EQ(f.warnings(), std::vector<std::string>{"4/3: Unmatched range opening operator (."});
  EXPECT_NE(f.log().find("done (6 lines written, 1 warning).\n"), std::string::npos);
}

// A closed explicit range is an ordinary group again: the next page continues it as
// an implicit range, a later one starts a group of its own.
TEST(PageListRanges, PagesAfterClosedRange) {
  writer_fixture f;
  f.add("a|(", "1");
  f.add("a|)", "4");
  f.add("a", "5");
  f.add("a", "7");
  f.add("a|textbf", "7");
  EXPECT_EQ(f.write(), default_index("\n  \\item a, 1--5, 7, \\textbf{7}"));
  EXPECT_EQ(f.warnings(),
            std::vector<std::string>{
                "5/3: Conflicting entries: multiple encaps for the same page under same key."});
}

// A warning right after a progress dot starts on a new line of the transcript; the
// head names the entry, the output and the next output line.
TEST(PageListRanges, WarningHeadFollowsDots) {
  writer_fixture f;
  f.add("a", "1", 10);
  f.add("a|)", "2", 11);
  f.write();
  EXPECT_EQ(f.log(),
            "Generating output file t.ind....\n"
            "## Warning (input = t.idx, line = 11; output = t.ind, line = 3):\n"
            "   -- Unmatched range closing operator ).\n"
            "done (5 lines written, 1 warning).\n");
  // Warnings go to the transcript only.
  EXPECT_EQ(f.err.contents(), "Generating output file t.ind....done (5 lines written, 1 warning).\n");
}

}  // namespace
}  // namespace idxfmt
