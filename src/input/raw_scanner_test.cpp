// The raw index scanner: which lines become entries and with which line numbers, every
// malformed line's message and line, the length limits, inputs that end in any state,
// line ends, the progress dots and counters, and robustness on arbitrary bytes.
#include "input/raw_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/transcript_test_support.h"
#include "charset/code_page.h"
#include "input/licr.h"

namespace idxfmt {
namespace {

struct scan_fixture : testing_support::memory_diagnostics {
  style_params style;
  run_options options;
  entry_store store;
  int32_t lines = 0;  // the lines the last scan read

  void scan(std::string_view bytes, std::string_view name = "t.idx") {
    lines = scan_index_file(d, style, options, store, bytes, name);
  }

  // Every accepted entry as keys!by!level|encap{page}:line, separated by blanks.
  std::string entries() const {
    std::string out;
    for (std::size_t k = 0; k < static_cast<std::size_t>(store.list.size()); ++k) {
      const index_entry* e = &store.list[k];
      if (!out.empty()) out += ' ';
      int last = 0;
      for (int level = 0; level < key_levels; ++level) {
        if (!e->sort_key(level).empty()) last = level;
      }
      for (int level = 0; level <= last; ++level) {
        if (level > 0) out += '!';
        out += e->sort_key(level);
      }
      if (!e->encap_text().empty()) {
        out += '|';
        out += e->encap_text();
      }
      out += '{';
      out += e->page_text();
      out += "}:";
      out += std::to_string(e->input_line());
    }
    return out;
  }
};

std::string head(int line, std::string_view name = "t.idx") {
  return "!! Input index error (file = " + std::string(name) + ", line = " + std::to_string(line) +
         "):\n   -- ";
}

std::string scanned(std::string_view body, int accepted, int rejected,
                    std::string_view name = "t.idx") {
  return "Scanning input file " + std::string(name) + "..." + std::string(body) + "done (" +
         std::to_string(accepted) + " entries accepted, " + std::to_string(rejected) +
         " rejected).\n";
}

struct scan_case {
  const char* name;
  std::string input;
  std::string entries;
  std::string body;  // the transcript between the opening text and the summary
  int accepted;
  int rejected;
};

std::ostream& operator<<(std::ostream& os, const scan_case& c) { return os << c.name; }

class RawScannerLines : public ::testing::TestWithParam<scan_case> {};

TEST_P(RawScannerLines, EntriesAndTranscript) {
  const scan_case& c = GetParam();
  scan_fixture f;
  f.scan(c.input);
  EXPECT_EQ(f.entries(), c.entries);
  EXPECT_EQ(f.transcript.contents(), scanned(c.body, c.accepted, c.rejected));
  EXPECT_EQ(f.d.counters.file_entries, c.accepted + c.rejected);
  EXPECT_EQ(f.d.counters.file_rejected, c.rejected);
  EXPECT_EQ(f.store.list.size(), c.accepted);
}

const std::string missing = "Missing arguments -- need two (premature LFD).\n";
const std::string first_too_long = "First argument too long (max 1024).\n";
const std::string second_too_long = "Second argument too long (max 16).\n";

INSTANTIATE_TEST_SUITE_P(
    Lines, RawScannerLines,
    ::testing::Values(
        scan_case{"EmptyInput", "", "", "", 0, 0},
        scan_case{"BlankLinesCountButBeginNothing", "\n \t \n\\indexentry{a}{1}\n\n", "a{1}:3",
                  ".", 1, 0},
        scan_case{"BlanksOutsideArgumentsAndInKeyword", " \\index entry \t{a} {1}  \n",
                  "a{1}:1", ".", 1, 0},
        scan_case{"NestedDelimitersStayInKey", "\\indexentry{a{b}c}{1}\n", "a{b}c{1}:1", ".", 1,
                  0},
        scan_case{"QuoteBeforeClosingDelimiter", "\\indexentry{a\"}b}{1}\n", "a}b{1}:1", ".",
                  1, 0},
        scan_case{"QuoteBeforeOpeningDelimiter", "\\indexentry{a\"{b}{1}\n", "a{b{1}:1", ".",
                  1, 0},
        scan_case{"EscapeBeforeClosingDelimiter", "\\indexentry{a\\}b}{1}\n", "a\\}b{1}:1",
                  ".", 1, 0},
        scan_case{"QuotedLineFeedCountsButContinues", "\\indexentry{a\"\nb}{1}\n",
                  "a\nb{1}:2", ".", 1, 0},
        scan_case{"LastLineWithoutLineFeed", "\\indexentry{a}{1}\n\\indexentry{b}{2}",
                  "a{1}:1 b{2}:2", ".", 2, 0},
        scan_case{"PageBlanksAtBothEnds", "\\indexentry{a}{ 12 }\n", "a{12}:1", ".", 1, 0},
        scan_case{"CrLfReadsAsLf", "\\indexentry{a}{1}\r\n\r\n\\indexentry{b}{2}\r\n",
                  "a{1}:1 b{2}:3", ".", 2, 0},
        scan_case{"CrInsideKeyIsOrdinary", "\\indexentry{a\rb}{1}\n", "a\rb{1}:1", ".", 1,
                  0},
        scan_case{"CrAfterPageIsRejected", "\\indexentry{a}{1}\rx\n\\indexentry{b}{2}\n",
                  "b{2}:2",
                  "\n" + head(1) +
                      "No closing delimiter for second argument (illegal character `\r').\n.",
                  1, 1},
        scan_case{"CrAtEndOfInput", "\\indexentry{a}{1}\r", "",
                  "\n" + head(1) +
                      "No closing delimiter for second argument (illegal character `\r').\n",
                  0, 1},
        scan_case{"ZeroByteInKey", std::string("\\indexentry{a\0b}{1}\n", 20),
                  std::string("a\0b{1}:1", 8), ".", 1, 0},
        scan_case{"ZeroByteInPage", std::string("\\indexentry{a}{\0}\n", 18), "",
                  "\n" + head(1) + "Illegal page number ^@.\n", 0, 1},
        // An input may end in every state.
        scan_case{"EndsInKeyword", "\\indexen", "", "\n" + head(1) + missing, 0, 1},
        scan_case{"EndsAfterKeyword", "\\indexentry \t", "", "\n" + head(1) + missing, 0, 1},
        scan_case{"EndsAfterFirstArgument", "\\indexentry{a}", "", "\n" + head(1) + missing, 0,
                  1},
        scan_case{"LineEndsAfterFirstArgument", "\\indexentry{a} \n", "",
                  "\n" + head(1) + missing, 0, 1},
        scan_case{"EndsInFirstArgument", "\\indexentry{ab", "", "\n" + head(1) + first_too_long,
                  0, 1},
        scan_case{"EndsAfterQuote", "\\indexentry{ab\"", "", "\n" + head(1) + first_too_long, 0,
                  1},
        scan_case{"EndsAfterQuotedLineFeed", "\\indexentry{ab\"\n", "",
                  "\n" + head(1) + first_too_long, 0, 1},
        scan_case{"EndsAfterQuotedCrLf", "\\indexentry{ab\"\r\n", "",
                  "\n" + head(1) + first_too_long, 0, 1},
        scan_case{"EndsAfterQuotedCr", "\\indexentry{ab\"\r", "", "\n" + head(1) + first_too_long,
                  0, 1},
        scan_case{"EndsAtSecondOpening", "\\indexentry{a}{", "",
                  "\n" + head(1) + second_too_long, 0, 1},
        scan_case{"EndsInSecondArgument", "\\indexentry{a}{1", "",
                  "\n" + head(1) + second_too_long, 0, 1},
        scan_case{"EndsInSecondArgumentAfterBlank", "\\indexentry{a}{1 ", "",
                  "\n" + head(1) + "Illegal space within numerals in second argument.\n", 0, 1},
        scan_case{"EndsAfterSecondArgument", "\\indexentry{a}{1} \t", "a{1}:1", ".", 1, 0},
        // Malformed lines; two errors in a row share one leading newline.
        scan_case{"UnknownKeyword", "\\foo{z}{1}\n\\indexentry{a}{1}\n", "a{1}:2",
                  "\n" + head(1) + "Unknown index keyword \\foo.\n.", 1, 1},
        scan_case{"KeywordCaseMatters", "\\IndexEntry{a}{1}\n", "",
                  "\n" + head(1) + "Unknown index keyword \\IndexEntry.\n", 0, 1},
        scan_case{"OpeningDelimiterFirst", "{a}{1}\n", "",
                  "\n" + head(1) + "Unknown index keyword {a}.\n", 0, 1},
        scan_case{"CommentLine", "% just a comment\n", "", "\n" + head(1) + missing, 0, 1},
        scan_case{"NoSecondArgument", "\\indexentry{w}\n\\indexentry{v}{1}x\n", "",
                  "\n" + head(1) + missing + head(2) +
                      "No closing delimiter for second argument (illegal character `x').\n",
                  0, 2},
        scan_case{"NoOpeningDelimiter", "\\indexentry{a}x{1}\n", "",
                  "\n" + head(1) +
                      "No opening delimiter for second argument (illegal character `x').\n",
                  0, 1},
        scan_case{"IncompleteFirstArgument", "\\indexentry{a\n}{1}\n", "",
                  "\n" + head(1) + "Incomplete first argument (premature LFD).\n" + head(2) +
                      "Unknown index keyword }.\n",
                  0, 2},
        scan_case{"IncompleteSecondArgument", "\\indexentry{a}{1\n2}\n", "",
                  "\n" + head(1) + "Incomplete second argument (premature LFD).\n" + head(2) +
                      missing,
                  0, 2},
        scan_case{"SpaceInsidePage", "\\indexentry{y}{1 2}\n\\indexentry{z}{3}\n", "z{3}:2",
                  "\n" + head(1) + "Illegal space within numerals in second argument.\n.", 1,
                  1},
        scan_case{"ErrorAfterAcceptedEntry", "\\indexentry{ok}{1}\n\\indexentry{}{1}\n",
                  "ok{1}:1", ".\n" + head(2) + "Illegal null field.\n", 1, 1},
        scan_case{"KeyErrorCarriesLineWhereEntryEnded", "\\indexentry{a\"\n!!b}{1}\n", "",
                  "\n" + head(2) + "Illegal null field.\n", 0, 1},
        scan_case{"PageError", "\\indexentry{x}{12a}\n", "",
                  "\n" + head(1) + "Illegal Arabic digit: position 3 in 12a.\n", 0, 1},
        // The four-level notice is no head: the open progress line stays open, so the
        // head of the rejection that follows it still begins with a line end.
        scan_case{"FourLevelNoticeBeforeRejection",
                  "\\indexentry{a!b!c!d!e}{1}\n\\indexentry{a!b!c!d}{2}\n", "a!b!c!d{2}:2",
                  "\nWARNING: if you really want to use four levels, \n"
                  "you should define \\subsubsubitem command that is missing in standard "
                  "LaTeX.\nIf not, just ignore this message.\n\n" +
                      head(1) + "Extra `!' at position 8 of first argument.\n.",
                  1, 1}),
    [](const ::testing::TestParamInfo<scan_case>& info) { return info.param.name; });

TEST(RawScanner, FirstArgumentLimit) {
  std::string key1023(1023, 'k');
  std::string key1024(1024, 'k');
  scan_fixture f;
  f.scan("\\indexentry{" + key1023 + "}{1}\n\\indexentry{" + key1024 +
         "}{2}\n\\indexentry{b}{3}\n");
  EXPECT_EQ(f.entries(), key1023 + "{1}:1 b{3}:3");
  EXPECT_EQ(f.transcript.contents(), scanned(".\n" + head(2) + first_too_long, 2, 1));

  // The two bytes of a quote pair count as two.
  scan_fixture g;
  g.scan("\\indexentry{" + std::string(1021, 'k') + "\"x}{1}\n\\indexentry{" +
         std::string(1022, 'k') + "\"x}{2}\n");
  EXPECT_EQ(g.entries(), std::string(1021, 'k') + "x{1}:1");
  EXPECT_EQ(g.d.counters.file_rejected, 1);

  // Nested delimiters count too; the closing one at depth 0 does not.
  scan_fixture h;
  h.scan("\\indexentry{{" + std::string(1021, 'k') + "}}{1}\n");
  EXPECT_EQ(h.entries(), "{" + std::string(1021, 'k') + "}{1}:1");
}

TEST(RawScanner, SecondArgumentLimit) {
  scan_fixture f;
  f.scan(
      "\\indexentry{a}{abcdefghijklmno}\n"
      "\\indexentry{b}{abcdefghijklmnop}\n"
      "\\indexentry{c}{ 3 }\n");
  EXPECT_EQ(f.entries(), "a{abcdefghijklmno}:1 c{3}:3");
  EXPECT_EQ(f.transcript.contents(), scanned(".\n" + head(2) + second_too_long, 2, 1));
}

TEST(RawScanner, KeywordLimit) {
  std::string k1024(1024, 'x');
  scan_fixture f;
  f.scan(k1024 + "{a}{1}\n" + k1024 + "y{a}{1}\n");
  EXPECT_EQ(f.transcript.contents(),
            scanned("\n" + head(1) + "Unknown index keyword " + k1024 + ".\n" + head(2) +
                        "Index keyword " + k1024 + " too long (max 1024).\n",
                    0, 2));
}

TEST(RawScanner, MegabyteLinesAreSkippedWhole) {
  std::string mega(1 << 20, 'x');
  scan_fixture f;
  f.scan(mega + "\n\\indexentry{" + mega + "}{1}\n\\indexentry{a}{" + mega +
         "}\n\\indexentry{a}{1}" + mega + "\n\\indexentry{b}{2}\n");
  EXPECT_EQ(f.entries(), "b{2}:5");
  EXPECT_EQ(f.transcript.contents(),
            scanned("\n" + head(1) + "Index keyword " + mega.substr(0, 1024) +
                        " too long (max 1024).\n" + head(2) + first_too_long + head(3) +
                        second_too_long + head(4) +
                        "No closing delimiter for second argument (illegal character `x').\n.",
                    1, 4));
}

TEST(RawScanner, CompressBlanks) {
  scan_fixture f;
  f.options.compress_blanks = true;
  f.scan("\\indexentry{ \t a \t\t b  }{1}\n\\indexentry{a\" }{2}\n");
  EXPECT_EQ(f.entries(), "a b{1}:1 a{2}:2");

  scan_fixture g;
  g.scan("\\indexentry{ \t a \t\t b  }{1}\n\\indexentry{a\" }{2}\n");
  EXPECT_EQ(g.entries(), " \t a \t\t b  {1}:1 a {2}:2");
}

// Keywords and delimiters that a style file may set to anything.
TEST(RawScanner, KeywordsAndDelimitersFromAStyle) {
  const std::string unknown = "Unknown index keyword ";

  // An empty keyword matches nothing: every keyword text has at least its first byte,
  // even when that byte is the opening delimiter.
  scan_fixture empty;
  empty.style.keyword = "";
  empty.scan("{a}{1}\n\\indexentry{b}{2}\n");
  EXPECT_EQ(empty.transcript.contents(),
            scanned("\n" + head(1) + unknown + "{a}.\n" + head(2) + unknown + "\\indexentry.\n",
                    0, 2));

  // Blanks never reach the keyword text, so a keyword with a blank in it never matches.
  scan_fixture blank;
  blank.style.keyword = "\\index entry";
  blank.scan("\\index entry{a}{1}\n");
  EXPECT_EQ(blank.transcript.contents(),
            scanned("\n" + head(1) + unknown + "\\indexentry.\n", 0, 1));

  // The first opening delimiter ends the keyword text.
  scan_fixture opening;
  opening.style.keyword = "k{";
  opening.scan("k{{a}{1}\n");
  EXPECT_EQ(opening.transcript.contents(), scanned("\n" + head(1) + unknown + "k.\n", 0, 1));

  // A keyword of 1024 characters matches, written whole or with blanks in it.
  scan_fixture longest;
  longest.style.keyword = std::string(1024, 'x');
  longest.scan(std::string(1024, 'x') + "{a}{1}\n" + std::string(512, 'x') + " \t" +
               std::string(512, 'x') + " {b}{2}\n");
  EXPECT_EQ(longest.entries(), "a{1}:1 b{2}:2");

  // With one character for both delimiters, inside the first argument it always opens
  // a deeper level, so the argument never closes.
  scan_fixture same;
  same.style.arg_open = '|';
  same.style.arg_close = '|';
  same.scan("\\indexentry|a|1|\n\\indexentry|a|1|");
  EXPECT_EQ(same.transcript.contents(),
            scanned("\n" + head(1) + "Incomplete first argument (premature LFD).\n" + head(2) +
                        first_too_long,
                    0, 2));
}

// A keyword is matched whole with the opening delimiter after it: for keywords of every
// length around a machine word, a line with any one of those bytes changed is refused.
TEST(RawScanner, KeywordMatchedAtEveryByte) {
  const std::string letters = "\\abcdefghijklmnopqrs";
  for (std::size_t length = 1; length <= 18; ++length) {
    scan_fixture f;
    f.style.keyword = letters.substr(0, length);
    const std::string line = f.style.keyword + "{a}{1}\n";
    std::string input = line;
    for (std::size_t at = 0; at <= length; ++at) {
      std::string changed = line;
      changed[at] = '#';
      input += changed;
    }
    f.scan(input);
    EXPECT_EQ(f.entries(), "a{1}:1") << f.style.keyword;
    EXPECT_EQ(f.d.counters.file_rejected, static_cast<int64_t>(length) + 1) << f.style.keyword;
  }
}

TEST(RawScanner, StyleDelimitersAreBytes) {
  scan_fixture f;
  f.style.keyword = "\\item";
  f.style.arg_open = '\xAB';
  f.style.arg_close = '\xBB';
  f.style.quote = '\xA1';
  f.scan("\\item\xAB" "a\xA1\xBB" "b!c\xBB \xAB" "1\xBB\n\\indexentry{a}{1}\n");
  EXPECT_EQ(f.entries(), "a\xBB" "b!c{1}:1");
  EXPECT_EQ(f.d.counters.file_rejected, 1);
}

TEST(RawScanner, CharacterRolesWhenAStyleMakesThemBlanks) {
  // Inside the arguments the closing delimiter is tested before blanks.
  scan_fixture f;
  f.style.arg_close = ' ';
  f.scan("\\indexentry{a {1 \n");
  EXPECT_EQ(f.entries(), "a{1}:1");

  // Outside them a blank stays a blank, so it never opens an argument.
  scan_fixture g;
  g.style.arg_open = ' ';
  g.scan("\\indexentry a}\n");
  EXPECT_EQ(g.transcript.contents(), scanned("\n" + head(1) + missing, 0, 1));

  // A quote that is a blank still protects the byte after it.
  scan_fixture h;
  h.style.quote = ' ';
  h.scan("\\indexentry{a !b}{1}\n");
  EXPECT_EQ(h.entries(), "a!b{1}:1");
}

// Blanks at the start of an argument are skipped before any character is looked at
// (with -c in the first argument, always in the second), so a blank that a style made
// a delimiter acts as one only after them. A line end that closes an argument counts as
// the line end it is, and an input that ends in the state after it still counts the
// line being handled, as it does in every state but between entries.
struct role_case {
  const char* name;
  char style_field;  // which character the style changes: 'c' arg_close, 'q' quote
  char value;
  bool compress;
  std::string input;
  std::string entries;
  std::string body;
  int accepted;
  int rejected;
  int32_t lines;  // the lines read by the end
};

std::ostream& operator<<(std::ostream& os, const role_case& c) { return os << c.name; }

class RawScannerBlankAndLineEndRoles : public ::testing::TestWithParam<role_case> {};

TEST_P(RawScannerBlankAndLineEndRoles, EntriesLinesAndTranscript) {
  const role_case& c = GetParam();
  scan_fixture f;
  (c.style_field == 'c' ? f.style.arg_close : f.style.quote) = c.value;
  f.options.compress_blanks = c.compress;
  f.scan(c.input);
  EXPECT_EQ(f.entries(), c.entries);
  EXPECT_EQ(f.transcript.contents(), scanned(c.body, c.accepted, c.rejected));
  EXPECT_EQ(f.lines, c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Roles, RawScannerBlankAndLineEndRoles,
    ::testing::Values(
        role_case{"BlankClosingAfterLeadingBlanksOfPage", 'c', ' ', false,
                  "\\indexentry{a { \t 7 \n", "a{7}:1", ".", 1, 0, 1},
        role_case{"BlankClosingEndsAPageWithoutLeadingBlanks", 'c', ' ', false,
                  "\\indexentry{a {7 2 \n", "",
                  "\n" + head(1) +
                      "No closing delimiter for second argument (illegal character `2').\n",
                  0, 1, 1},
        role_case{"TabClosingAfterLeadingBlanksOfKeyWithCompress", 'c', '\t', true,
                  "\\indexentry{ \t b\t{1\t\n", "b{1}:1", ".", 1, 0, 1},
        role_case{"TabClosingAtOnceWithoutCompress", 'c', '\t', false,
                  "\\indexentry{\tb\t{1\t\n", "",
                  "\n" + head(1) +
                      "No opening delimiter for second argument (illegal character `b').\n",
                  0, 1, 1},
        role_case{"BlankQuoteSkippedAtStartWithCompress", 'q', ' ', true,
                  "\\indexentry{ }}{1}\n", "",
                  "\n" + head(1) +
                      "No opening delimiter for second argument (illegal character `}').\n",
                  0, 1, 1},
        role_case{"BlankQuoteAtStartWithoutCompress", 'q', ' ', false,
                  "\\indexentry{ }}{1}\n", "}{1}:1", ".", 1, 0, 1},
        role_case{"LineEndClosingThenEndOfInput", 'c', '\n', false,
                  "\\indexentry{a\n{1\n", "a{1}:3", ".", 1, 0, 3},
        role_case{"LineEndClosingThenLineEnd", 'c', '\n', false,
                  "\\indexentry{a\n{1\n\n\\indexentry{b\n{2\n", "a{1}:3 b{2}:6", ".", 2,
                  0, 6},
        role_case{"LineEndClosingKeyThenEndOfInput", 'c', '\n', false,
                  "\\indexentry{a\n", "", "\n" + head(2) + missing, 0, 1, 2},
        role_case{"LineEndClosingThenPageError", 'c', '\n', false,
                  "\\indexentry{a\n{?\n", "",
                  "\n" + head(3) + "Illegal page number ?.\n", 0, 1, 3}),
    [](const ::testing::TestParamInfo<role_case>& info) { return info.param.name; });

TEST(RawScanner, ProgressDotsOnAcceptedEntries) {
  std::string input;
  for (int i = 0; i < 2001; ++i) {
    input += "\\indexentry{k}{1}\n";
    if (i == 500) input += "\\indexentry{bad}\n";  // rejected entries make no dots
  }
  scan_fixture f;
  f.scan(input);
  EXPECT_EQ(f.transcript.contents(),
            scanned(".\n" + head(502) + missing + "..", 2001, 1));

  scan_fixture g;
  g.scan(input.substr(0, input.rfind("\\indexentry")));  // 2000 accepted
  EXPECT_EQ(g.transcript.contents(), scanned(".\n" + head(502) + missing + ".", 2000, 1));
}

TEST(RawScanner, SuccessiveInputs) {
  scan_fixture f;
  std::string first_name = "one.idx";
  std::string second_name = "two.idx";
  f.scan("\\indexentry{a}{1}\n\\indexentry{}{2}\n\\indexentry{b}{3}\n", first_name);
  f.scan("\\indexentry{c}{4}\nbad\n", second_name);

  EXPECT_EQ(f.entries(), "a{1}:1 b{3}:3 c{4}:1");
  EXPECT_EQ(input_file(f.store, f.store.list[0]), first_name);
  EXPECT_EQ(input_file(f.store, f.store.list[2]), second_name);
  EXPECT_EQ(f.d.counters.file_entries, 2);
  EXPECT_EQ(f.d.counters.file_rejected, 1);
  EXPECT_EQ(f.d.counters.total_entries, 5);
  EXPECT_EQ(f.d.counters.total_rejected, 2);
  // Each input starts its own dot count, and its own line numbers.
  EXPECT_EQ(f.transcript.contents(),
            scanned(".\n" + head(2, "one.idx") + "Illegal null field.\n", 2, 1, "one.idx") +
                scanned(".\n" + head(2, "two.idx") + missing, 1, 1, "two.idx"));
}

TEST(RawScanner, ProgressIsMirroredAndErrorsAreNot) {
  scan_fixture f;
  f.scan("\\indexentry{a}{1}\n\\indexentry{}{1}\n");
  EXPECT_EQ(f.err.contents(), scanned(".", 1, 1));

  scan_fixture quiet;
  quiet.d.verbose = false;
  quiet.scan("\\indexentry{a}{1}\n");
  EXPECT_EQ(quiet.err.contents(), "");
  EXPECT_EQ(quiet.transcript.contents(), scanned(".", 1, 0));
}

TEST(RawScanner, OpenProgressLineFromEarlierPhase) {
  // With no dot pending (a style error ended the last line) the first head follows the
  // opening text directly.
  scan_fixture f;
  f.d.dots_pending = false;
  f.scan("x\n");
  EXPECT_EQ(f.transcript.contents(), scanned(head(1) + missing, 0, 1));
}

// An ordinary line, keyword{key}{page} with its line end right after it, is read a
// quicker way than the same line with a blank before its line end, which goes the
// general way: both must give the same records, messages and line numbers. Every key of
// up to five characters that have a role in a key (and a plain letter) is read both ways.
struct reading_case {
  const char* name;
  std::string alphabet;
  int length_max;
  bool compress;
  bool german;
  char quote;
  const char* compositor = "-";
};

std::ostream& operator<<(std::ostream& os, const reading_case& c) { return os << c.name; }

class RawScannerQuickReading : public ::testing::TestWithParam<reading_case> {};

// Every text of every accepted record, its page fields and its line.
std::string records(const entry_store& store) {
  std::string out;
  for (std::size_t k = 0; k < static_cast<std::size_t>(store.list.size()); ++k) {
    const index_entry& e = store.list[k];
    for (int level = 0; level < key_levels; ++level) {
      out += e.sort_key(level);
      out += '/';
      out += e.actual_key(level);
      out += '/';
    }
    out += e.encap_text();
    out += '{';
    out += e.page_text();
    out += '}';
    for (int f = 0; f < e.field_count; ++f) out += ' ' + std::to_string(e.page_fields()[f]);
    out += " type " + std::to_string(e.page_type) + " class " + std::to_string(e.key_class) +
           " line " + std::to_string(e.input_line()) + '\n';
  }
  return out;
}

// Two long texts compared by their first differing line (a whole-text difference of
// megabytes would take too long to show).
void expect_same_lines(const std::string& got, const std::string& expected) {
  std::size_t at = 0;
  while (at < got.size() && at < expected.size()) {
    const std::size_t got_end = std::min(got.find('\n', at), got.size());
    const std::size_t expected_end = std::min(expected.find('\n', at), expected.size());
    const std::string_view got_line(got.data() + at, got_end - at);
    const std::string_view expected_line(expected.data() + at, expected_end - at);
    if (got_line != expected_line) {
      ADD_FAILURE() << "at byte " << at << ":\n  got      " << got_line << "\n  expected "
                    << expected_line;
      return;
    }
    at = got_end + 1;
  }
  EXPECT_EQ(got.size(), expected.size());
}

TEST_P(RawScannerQuickReading, SameAsTheGeneralWay) {
  const reading_case& c = GetParam();
  std::string quick_input;
  std::string general_input;
  std::string key;
  const std::string pages[] = {"7", "0", "12345", "123456", "iv", "3-4", "x-", "91", "1-1"};
  int lines = 0;
  // Every key of the given length over the alphabet, in counting order.
  auto add_keys = [&](auto& self, int length) -> void {
    if (static_cast<int>(key.size()) == length) {
      const std::string& page = pages[static_cast<std::size_t>(lines++) % std::size(pages)];
      quick_input += "\\indexentry{" + key + "}{" + page + "}\n";
      general_input += "\\indexentry{" + key + "}{" + page + "} \n";
      return;
    }
    for (char ch : c.alphabet) {
      key.push_back(ch);
      self(self, length);
      key.pop_back();
    }
  };
  for (int length = 0; length <= c.length_max; ++length) add_keys(add_keys, length);

  scan_fixture quick;
  scan_fixture general;
  for (scan_fixture* f : {&quick, &general}) {
    f->options.compress_blanks = c.compress;
    f->options.german_sort = c.german;
    f->style.quote = c.quote;
    f->style.page_compositor = c.compositor;
  }
  quick.scan(quick_input);
  general.scan(general_input);
  ASSERT_GT(general.store.list.size(), 0);
  ASSERT_GT(general.d.counters.file_rejected, 0);
  EXPECT_EQ(quick.lines, general.lines);
  expect_same_lines(quick.transcript.contents(), general.transcript.contents());
  expect_same_lines(records(quick.store), records(general.store));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, RawScannerQuickReading,
    ::testing::Values(
        reading_case{"RoleCharacters", "a!@|{}\\\" ", 5, false, false, '"'},
        reading_case{"RoleCharactersWithCompress", "a!@|{}\\\" \t", 4, true, false, '"'},
        // With -g a double quote in a key changes it unless it is the quote character.
        reading_case{"GermanWithAnotherQuote", "a!@|\\\"+u", 5, false, true, '+'},
        // Four levels, with the notice the first one brings.
        reading_case{"FourLevels", "a!@", 8, false, false, '"'},
        // Page numbers under a compositor that can begin among digits.
        reading_case{"DigitCompositor", "a!|", 4, false, false, '"', "1"},
        reading_case{"LineEndBytesInKeys", "a!|}\\\"\r\n", 4, false, false, '"'}),
    [](const ::testing::TestParamInfo<reading_case>& info) { return info.param.name; });

// The quick way stores a line's page, key texts and record in one piece and copies a
// short text as whole words, which may read past the text. Texts around the lengths
// where that changes (8, 16, and 255, past which the record no longer holds the
// lengths), in every field, with --licr letter forms, each line alone in a buffer of
// exactly its size (so that a read past the input shows under the address sanitizer):
// the same records as the general way.
TEST(RawScannerQuickReading, TextsOfEveryLengthUpToTheInputsEnd) {
  const licr_letters win = licr_letters_for(builtin_tables(code_page::win));
  const std::string shapes[] = {"K", "K!K", "K@K", "K|K", "K!K@K!K|K", "a!K@b|K", "K|", "\\cyra K"};
  const std::size_t lengths[] = {1, 2, 3, 7, 8, 9, 15, 16, 17, 120, 254, 255, 256, 257, 300};
  const std::string pages[] = {"1", "iv", "12-3", "123456", "x-"};
  for (bool licr : {false, true}) {
    scan_fixture quick;
    scan_fixture general;
    for (scan_fixture* f : {&quick, &general}) f->options.licr = licr ? &win : nullptr;
    std::size_t round = 0;
    for (const std::string& shape : shapes) {
      for (std::size_t n : lengths) {
        std::string key;
        for (char ch : shape) {
          if (ch == 'K') {
            for (std::size_t k = 0; k < n; ++k) key += static_cast<char>('a' + (k + round) % 26);
          } else {
            key += ch;
          }
        }
        const std::string& page = pages[round++ % std::size(pages)];
        for (scan_fixture* f : {&quick, &general}) {
          const std::string line =
              "\\indexentry{" + key + "}{" + page + (f == &quick ? "}\n" : "} \n");
          const auto exact = std::make_unique<char[]>(line.size());
          std::memcpy(exact.get(), line.data(), line.size());
          f->scan(std::string_view(exact.get(), line.size()));
        }
      }
    }
    ASSERT_GT(general.store.list.size(), 0);
    expect_same_lines(quick.transcript.contents(), general.transcript.contents());
    expect_same_lines(records(quick.store), records(general.store));
    for (std::size_t k = 0; k < static_cast<std::size_t>(general.store.list.size()); ++k) {
      EXPECT_EQ(quick.store.list[k].heading_from_form, general.store.list[k].heading_from_form);
      EXPECT_EQ(quick.store.list[k].long_keys, general.store.list[k].long_keys);
    }
  }
}

// Plain runs of a key are passed many bytes at a time: a byte of every kind (with a
// role, plain punctuation, control, 0x80 and up, letters and digits at the edges of
// their ranges) at every place of a long key, after and before letters, read the same
// both ways. Under -c too, where a space has a role.
TEST(RawScannerQuickReading, EveryByteAtEveryPlaceOfALongKey) {
  const char odd_list[] = "!@|{}\\\" \t.~\x7f\x80\xff\x01`az{AZ[09:/";
  std::string odd_bytes(odd_list, sizeof odd_list - 1);
  odd_bytes += '\0';
  for (bool compress : {false, true}) {
    std::string quick_input;
    std::string general_input;
    int round = 0;
    for (char odd : odd_bytes) {
      for (std::size_t before = 0; before <= 40; ++before) {
        std::string key = std::string(before, "Mz9\xe0"[before % 4]) + odd;
        key += std::string(static_cast<std::size_t>(round++ % 19), 'q');
        quick_input += "\\indexentry{" + key + "}{" + std::to_string(before + 1) + "}\n";
        general_input += "\\indexentry{" + key + "}{" + std::to_string(before + 1) + "} \n";
      }
    }
    scan_fixture quick;
    scan_fixture general;
    quick.options.compress_blanks = general.options.compress_blanks = compress;
    quick.scan(quick_input);
    general.scan(general_input);
    ASSERT_GT(general.store.list.size(), 500);
    EXPECT_EQ(quick.lines, general.lines);
    expect_same_lines(quick.transcript.contents(), general.transcript.contents());
    expect_same_lines(records(quick.store), records(general.store));
  }
}

// Arbitrary bytes never crash the scanner, and its counts always agree with the list.
TEST(RawScanner, ArbitraryBytesKeepTheInvariants) {
  const char alphabet[] = "\\indexentry{}{}!@|\"  \t\n\n\r\0ab1-iv{}x\x80\xff";
  uint64_t state = 0x9E3779B97F4A7C15u;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  for (int round = 0; round < 400; ++round) {
    std::string input;
    std::size_t length = next() % 600;
    for (std::size_t i = 0; i < length; ++i) {
      uint64_t r = next();
      input += (r & 7) == 0 ? static_cast<char>(r >> 8) : alphabet[(r >> 8) % (sizeof alphabet - 1)];
    }
    int32_t lines = 0;
    for (char c : input) lines += c == '\n';

    scan_fixture f;
    f.options.compress_blanks = round % 2 == 1;
    f.options.german_sort = round % 3 == 1;
    f.scan(input);
    ASSERT_EQ(f.store.list.size(), f.d.counters.file_entries - f.d.counters.file_rejected);
    ASSERT_LE(f.lines, lines + 1);
    int32_t previous_line = 0;
    for (std::size_t k = 0; k < static_cast<std::size_t>(f.store.list.size()); ++k) {
      const index_entry* e = &f.store.list[k];
      ASSERT_FALSE(e->sort_key(0).empty());
      ASSERT_GE(e->field_count, 1);
      ASSERT_LE(e->field_count, page_fields_max);
      ASSERT_GE(e->page_type, 0);
      ASSERT_LE(e->page_type, 4);
      ASSERT_LE(e->page_text().size(), 15u);
      ASSERT_GE(e->input_line(), previous_line);
      ASSERT_GE(e->input_line(), 1);
      ASSERT_LE(e->input_line(), lines + 1);
      previous_line = e->input_line();
    }
  }
}

// A large input is scanned in pieces on several threads and what they report is put
// together afterwards: wherever the input is cut, the records with their lines, the
// transcript, standard error, the counters and the lines read must be those of the scan
// in one piece. The inputs hold every kind of rejected line, entries whose line feed
// is quoted or escaped (a piece that starts after it starts inside an entry), a
// four-level key, carriage returns and a last line without its line end.
struct pieces_case {
  const char* name;
  std::string input;
  char arg_close = '}';
  std::vector<std::size_t> cuts;  // the piece sizes tried; none: every size up to the input's
};

std::ostream& operator<<(std::ostream& os, const pieces_case& c) { return os << c.name; }

class RawScannerInPieces : public ::testing::TestWithParam<pieces_case> {};

std::string mixed_lines() {
  return "\\indexentry{alpha}{1}\n"
         "% a comment line\n"
         "\n"
         "\\indexentry{beta!gamma}{iv}\r\n"
         "\\indexentry{quoted\"\nline}{2}\n"
         "\\indexentry{escaped\\\nline|textbf}{3}\n"
         "\\glossaryentry{x}{1}\n"
         "\\indexentry{open\n"
         "\\indexentry{a}{12345678901234567}\n"
         "\\indexentry{a}{1 2}\n"
         "\\indexentry{a}{1}x\n"
         "\\indexentry{a}x{1}\n"
         "\\indexentry{a}{?}\n"
         "\\indexentry{a!!b}{1}\n"
         "\\indexentry{a@b@c}{1}\n"
         "\\indexentry{one!two!three!four}{5}\n"
         "\\indexentry{one!two!three!again}{6}\n"
         "  \\indexentry{ blanks before }{ 7 }\n"
         "\\indexentry{a}{2}\n"
         "\\indexentry{last}{8}";
}

TEST_P(RawScannerInPieces, SameAsOnePiece) {
  const pieces_case& c = GetParam();
  scan_fixture one;
  one.style.arg_close = c.arg_close;
  one.options.threads = 1;
  one.scan(c.input);
  ASSERT_GT(one.store.list.size(), 0);
  ASSERT_GT(one.d.counters.file_rejected, 0);

  std::vector<std::size_t> cuts = c.cuts;
  if (cuts.empty()) {
    for (std::size_t k = 1; k <= c.input.size(); ++k) cuts.push_back(k);
  }
  for (std::size_t cut : cuts) {
    SCOPED_TRACE("pieces of " + std::to_string(cut) + " bytes");
    scan_fixture f;
    f.style.arg_close = c.arg_close;
    f.options.threads = 3;
    f.options.tuning.min_scan_bytes = 1;
    f.options.tuning.scan_chunk = cut;
    f.scan(c.input);
    expect_same_lines(f.transcript.contents(), one.transcript.contents());
    ASSERT_EQ(f.err.contents(), one.err.contents());
    expect_same_lines(records(f.store), records(one.store));
    ASSERT_EQ(f.lines, one.lines);
    ASSERT_EQ(f.d.counters.total_entries, one.d.counters.total_entries);
    ASSERT_EQ(f.d.counters.total_rejected, one.d.counters.total_rejected);
    ASSERT_EQ(f.d.four_level_notice_pending, one.d.four_level_notice_pending);
    ASSERT_EQ(f.d.progress_count, one.d.progress_count);
    ASSERT_EQ(f.d.dots_pending, one.d.dots_pending);
    // An input this large is laid out in huge pages, and its pieces take shares of them.
    ASSERT_EQ(f.store.texts.plans_huge_pages(), c.input.size() >= (std::size_t{16} << 20));
  }
}

// Enough accepted entries between the errors for several progress dots.
std::string many_lines() {
  std::string input;
  for (int i = 0; i < 2600; ++i) {
    input += "\\indexentry{key" + std::to_string(i % 97) + "}{" + std::to_string(i % 500 + 1) + "}\n";
    if (i % 333 == 5) input += "stray text\n";
    if (i % 777 == 9) input += "\\indexentry{q\"\n}{1}\n";
    if (i % 1000 == 999) input += "\\indexentry{}{1}\n";
  }
  return input;
}

// Of 17 MB, with the mixed lines at places that the pieces' cuts do not line up with.
std::string large_input() {
  std::string input;
  const std::string mixed = mixed_lines() + "\n";
  for (int k = 0; input.size() < (std::size_t{17} << 20); ++k) {
    input += "\\indexentry{word" + std::to_string(k % 5003) + "!sub" + std::to_string(k % 7) + "}{" +
             std::to_string(k % 900 + 1) + "}\n";
    if (k % 10007 == 0) input += mixed;
  }
  return input;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, RawScannerInPieces,
    ::testing::Values(
        pieces_case{"Mixed", mixed_lines(), '}', {}},
        pieces_case{"MixedEndingInALineFeed", mixed_lines() + "\n", '}', {}},
        // A line end that closes an argument: entries of two lines.
        pieces_case{"LineEndClosesArguments",
                    "\\indexentry{a\n{1\n\\indexentry{b\n{2\nnot an entry\n\\indexentry{c\n{x y\n"
                    "\\indexentry{d\n{3\n",
                    '\n', {}},
        pieces_case{"ProgressDots", many_lines(), '}', {1, 7, 64, 1000, 4099, 20000, 1u << 20}},
        pieces_case{"LargeInput", large_input(), '}', {0, 40000, 1u << 20}}),
    [](const ::testing::TestParamInfo<pieces_case>& info) { return info.param.name; });

}  // namespace
}  // namespace idxfmt
