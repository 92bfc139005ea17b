// Tests of the style file reader: the transcript text of whole style files (messages,
// their lines, dots and summary) and the parameters they leave behind.
#include "style/style_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "base/out_stream.h"
#include "style/page_precedence.h"

#include "base/transcript_test_support.h"

namespace idxfmt {
namespace {

// Identity maps with ASCII letters folded: enough to read keywords in any case.
code_page_tables ascii_tables() {
  // Starts from zeroed tables, so every flag and map entry not set below stays zero.
  code_page_tables t{};
  // Both maps begin as identity maps, so zero bytes and bytes above 127 fold to themselves; only
  // the letters are changed after this.
  for (int i = 0; i < 256; ++i) {
    t.lower_map[i] = static_cast<uint8_t>(i);
    t.upper_map[i] = static_cast<uint8_t>(i);
  }
  // Adding 32 maps an ASCII capital to its small letter. lower_map folds capitals down and
  // upper_map folds small letters up. letter_flags is set for the capitals alone.
  for (int c = 'A'; c <= 'Z'; ++c) {
    t.lower_map[c] = static_cast<uint8_t>(c + 32);
    t.upper_map[c + 32] = static_cast<uint8_t>(c);
    t.letter_flags[c] = 1;
  }
  return t;
}

// read_style_file writes this text first, before any dot or message; tail() strips it so that
// expected transcripts start with what the file's contents produced.
const std::string opening = "Scanning style file doc.yst";

// One reading of a style text into fresh parameters, with both streams in memory.
struct style_run : testing_support::memory_diagnostics {
  // Default-constructed, so a parameter a case leaves alone keeps its default: line_max 72,
  // indent_length 16, headings_flag 0, as later checks assert.
  style_params style;

  // The whole reading happens in the constructor. verbose decides only whether progress is
  // mirrored to the err stream; the transcript is written either way, as
  // MirrorsProgressButNotErrorsOnStandardError shows.
  explicit style_run(std::string_view text, const code_page_tables& tables = ascii_tables(),
                     bool verbose = true) {
    d.verbose = verbose;
    read_style_file(d, style, tables, text, "doc.yst");
  }

  // The transcript after the opening text.
  std::string tail() const {
    const std::string& all = transcript.contents();
    // Without the opening text, the whole transcript comes back behind a marker, so the comparison
    // fails and prints everything that was written.
    if (all.compare(0, opening.size(), opening) != 0) return "(no opening text) " + all;
    return all.substr(opening.size());
  }
};

std::string head(int line) {
  return "** Input style error (file = doc.yst, line = " + std::to_string(line) + "):\n   -- ";
}

std::string summary(int redefined, int ignored) {
  // Matches the reader's closing text. The first count is style_specifiers minus style_errors, so
  // it can be negative. "preamble" alone at end of file counts one specifier and two errors,
  // giving -1.
  return "done (" + std::to_string(redefined) + " attributes redefined, " +
         std::to_string(ignored) + " ignored).\n";
}

std::string repeat(char c, std::size_t n) { return std::string(n, c); }

struct transcript_case {
  std::string name;
  std::string text;
  std::string tail;  // the transcript after "Scanning style file doc.yst"
  // Optional; when set, it inspects the parameters the reading left behind.
  std::function<void(const style_params&)> check = nullptr;
};

// Every case reads into a fresh style_run, so no case sees another's parameters or counters.
// SCOPED_TRACE names the case in any failure.
void run_cases(const std::vector<transcript_case>& cases) {
  for (const transcript_case& c : cases) {
    SCOPED_TRACE(c.name);
    style_run r(c.text);
    EXPECT_EQ(r.tail(), c.tail);
    if (c.check) c.check(r.style);
  }
}

TEST(StyleReaderTranscript, SpecifiersAndComments) {
  run_cases({
      {"empty file", "", summary(0, 0)},
      {"unknown specifier with a value", "foo \"bar\"\n",
       "\n" + head(1) + "Unknown specifier foo.\n" + summary(0, 1)},
      {"a whole file: lines are counted through values, comments and pairs",
       "% a style file\nheadings_flag 1\nheading_prefix \"\\n  \\\\letter{\"\n"
       "heading_suffix \"}\"\ndelim_0 \" \\\\dotfill \"\nbogus \"x\"\nline_max 60\n",
       "....\n" + head(6) + "Unknown specifier bogus.\n." + summary(5, 1),
       [](const style_params& s) {
         EXPECT_EQ(s.headings_flag, 1);
         // In the style file, backslash n becomes a line end and a doubled backslash becomes one
         // backslash. So the value holds exactly one line end, counted below.
         EXPECT_EQ(s.heading_prefix, "\n  \\letter{");
         EXPECT_EQ(s.heading_prefix_lines, 1);
         EXPECT_EQ(s.delim[0], " \\dotfill ");
         EXPECT_EQ(s.line_max, 60);
       }},
      {"keyword in upper case", "PREAMBLE \"x\"\n", "." + summary(1, 0),
       [](const style_params& s) {
         // PREAMBLE reaches the keyword table as preamble through lower_map. The value has no line
         // end, so the count is 0.
         EXPECT_EQ(s.preamble, "x");
         EXPECT_EQ(s.preamble_lines, 0);
       }},
      {"unknown alone on its line takes the next non-empty line, comment or not",
       "foo\n\n% swallowed\nline_max 50\n",
       "\n" + head(3) + "Unknown specifier foo.\n." + summary(1, 1),
       [](const style_params& s) { EXPECT_EQ(s.line_max, 50); }},
      {"comment lines before a specifier are counted", "% one\n%two\n\nfoo\n",
       "\n" + head(5) + "Unknown specifier foo.\n" + summary(0, 1)},
      {"keyword glued to its value is another specifier", "preamble\"x\"\n",
       "\n" + head(2) + "Unknown specifier preamble\"x\".\n" + summary(0, 1),
       [](const style_params& s) { EXPECT_EQ(s.preamble, "\\begin{theindex}\n"); }},
      // Echoed with its control characters as ^X.
      {"zero byte inside a specifier", std::string("foo\0bar 1\n", 10),
       "\n" + head(1) + "Unknown specifier foo^@bar.\n" + summary(0, 1)},
      {"255-character specifier is read", repeat('a', 255) + "\nline_max 50\n",
       "\n" + head(2) + "Unknown specifier " + repeat('a', 255) + ".\n" + summary(0, 1),
       [](const style_params& s) { EXPECT_EQ(s.line_max, 72); }},
      {"256-character specifier ends the reading before its line end",
       repeat('A', 256) + "\nline_max 50\n",
       "\n" + head(0) + "Specifier " + repeat('a', 256) + " too long (max 256).\n" + summary(-1, 1),
       [](const style_params& s) { EXPECT_EQ(s.line_max, 72); }},
      {"end of file after a string keyword", "preamble",
       "\n" + head(0) + "No attribute for specifier preamble (premature EOF)\n" + head(1) +
           "No opening delimiter.\n" + summary(-1, 2)},
      {"end of file after a character keyword", "LEVEL",
       "\n" + head(0) + "No attribute for specifier level (premature EOF)\n" + head(1) +
           "No opening delimiter.\n" + summary(-1, 2)},
      {"end of file after an integer keyword", "\nline_max",
       "\n" + head(1) + "No attribute for specifier line_max (premature EOF)\n." + summary(0, 1)},
      {"end of file after an unknown specifier", "foo",
       "\n" + head(0) + "No attribute for specifier foo (premature EOF)\n" + head(1) +
           "Unknown specifier foo.\n" + summary(-1, 2)},
      {"a parameter named twice keeps its last good value", "line_max 50 line_max 0\n",
       ".\n" + head(0) + "line_max must be positive (got 0)\n" + summary(1, 1),
       [](const style_params& s) { EXPECT_EQ(s.line_max, 50); }},
  });
}

TEST(StyleReaderTranscript, StringAttributes) {
  // One character fewer than the refused length. The message gives the limit as 1024.
  const std::string x1024 = repeat('x', 1024);
  const std::string too_long = "Attribute string " + x1024 + " too long (max 1024).\n";
  run_cases({
      {"value on the next line", "preamble\n  \"a\\nb\"\n", "." + summary(1, 0),
       [](const style_params& s) {
         // The value may start on a later line, because read_quoted_string skips line ends before
         // the opening quote.
         EXPECT_EQ(s.preamble, "a\nb");
         EXPECT_EQ(s.preamble_lines, 1);
       }},
      {"comment after the keyword keeps the value and earns a dot",
       "preamble % keep\n\"x\"\n",
       ".\n" + head(3) + "Unknown specifier \"x\".\n" + summary(1, 1),
       [](const style_params& s) { EXPECT_EQ(s.preamble, "\\begin{theindex}\n"); }},
      {"1024 characters are accepted", "delim_n \"" + x1024 + "\"\n", "." + summary(1, 0),
       [&](const style_params& s) { EXPECT_EQ(s.delim_n, x1024); }},
      {"1025 characters are refused", "delim_n \"" + x1024 + "x\"\nline_max 50\n",
       "\n" + head(1) + too_long + "." + summary(1, 1),
       [](const style_params& s) {
         // The default survives: the collected text is copied only on a closing quote, and the
         // 1025th byte ends the reading before one is read.
         EXPECT_EQ(s.delim_n, ", ");
         // The rest of the refused value's line, closing quote and line end, was skipped, so
         // line_max starts the next specifier.
         EXPECT_EQ(s.line_max, 50);
       }},
      {"dropped character is a raw line end: the following line goes",
       "delim_n \"" + x1024 + "\nswallowed\nline_max 50\n",
       "\n" + head(2) + too_long + "." + summary(1, 1),
       [](const style_params& s) { EXPECT_EQ(s.line_max, 50); }},
      {"dropped character is a backslash and a line end: both read, the next line goes",
       "delim_n \"" + x1024 + "\\\nswallowed\nline_max 50\n",
       "\n" + head(2) + too_long + "." + summary(1, 1),
       [](const style_params& s) { EXPECT_EQ(s.line_max, 50); }},
      {"dropped character is a backslash pair: the rest of its line goes",
       "delim_n \"" + x1024 + "\\\"\" line_max 40\nline_max 50\n",
       "\n" + head(1) + too_long + "." + summary(1, 1),
       [](const style_params& s) { EXPECT_EQ(s.line_max, 50); }},
      {"no opening delimiter", "preamble x y\nline_max 50\n",
       "\n" + head(1) + "No opening delimiter.\n." + summary(1, 1)},
      {"end of file inside a value", "preamble \"ab\ncd",
       "\n" + head(1) + "No closing delimiter in ab^Jcd.\n" + summary(0, 1),
       [](const style_params& s) { EXPECT_EQ(s.preamble_lines, 1); }},
      {"end of file after a backslash inside a value", "preamble \"ab\\",
       "\n" + head(0) + "No closing delimiter in ab.\n" + summary(0, 1)},
      {"escapes inside a value", "delim_n \"\\\"\\\\\\t\\q\\n\"\n", "." + summary(1, 0),
       [](const style_params& s) { EXPECT_EQ(s.delim_n, "\"\\\tq\n"); }},
      {"several pairs on one line", "delim_0 \"a\" delim_1 \"b\"\tdelim_2 \"c\"\n",
       "..." + summary(3, 0),
       [](const style_params& s) {
         // Tabs and spaces between pairs end specifiers just as line ends do, so three pairs on
         // one line give three dots.
         EXPECT_EQ(s.delim[0], "a");
         EXPECT_EQ(s.delim[1], "b");
         EXPECT_EQ(s.delim[2], "c");
       }},
  });
}

TEST(StyleReaderTranscript, CharacterAttributes) {
  run_cases({
      {"backslash n is the letter n, backslash quote the quote", "level '\\n'\nquote '\\''\n",
       ".." + summary(2, 0),
       [](const style_params& s) {
         // A backslash takes the next byte unchanged, so \n gives the letter n here, unlike inside
         // double quotes.
         EXPECT_EQ(s.level, 'n');
         EXPECT_EQ(s.quote, '\'');
       }},
      {"too many letters: line 0, then the closing quote is a specifier", "level 'ab'\n",
       "\n" + head(0) + "No closing delimiter or too many letters.\n" + head(2) +
           "Unknown specifier '.\n" + summary(0, 2),
       [](const style_params& s) { EXPECT_EQ(s.level, '!'); }},
      {"a line end instead of the closing quote counts at once", "level 'a\nline_max 50\n",
       "\n" + head(1) + "No closing delimiter or too many letters.\n." + summary(1, 1),
       [](const style_params& s) { EXPECT_EQ(s.line_max, 50); }},
      {"backslash and line end set a line end and count the line", "level '\\\n'\nfoo 1\n",
       ".\n" + head(3) + "Unknown specifier foo.\n" + summary(1, 1),
       [](const style_params& s) { EXPECT_EQ(s.level, '\n'); }},
      {"two quotes with nothing between", "level ''x\nline_max 50\n",
       "\n" + head(1) + "Premature closing delimiter.\n." + summary(1, 1)},
      {"line end after the opening quote", "level '\nline_max 50\n",
       "\n" + head(1) + "No character (premature EOF).\n." + summary(1, 1)},
      {"end of file after the opening quote", "level '",
       "\n" + head(0) + "No character (premature EOF).\n" + summary(0, 1)},
      {"end of file after the backslash", "level '\\",
       "\n" + head(0) + "No closing delimiter or too many letters.\n" + summary(0, 1)},
      {"no opening delimiter", "level x\nline_max 50\n",
       "\n" + head(1) + "No opening delimiter.\n." + summary(1, 1)},
      {"comment instead of the character", "level % none\nactual '='\n", ".." + summary(2, 0),
       [](const style_params& s) {
         // A comment where the character belongs keeps the default '!' without an error and still
         // earns a dot.
         EXPECT_EQ(s.level, '!');
         EXPECT_EQ(s.actual, '=');
       }},
      {"quote equal to escape: both back to their defaults", "quote '\\\\'\n",
       ".\n" + head(1) + "Quote and escape symbols must be distinct (both `\\' now).\n" +
           summary(0, 1),
       [](const style_params& s) {
         // Once the file has been read, a quote equal to the escape puts both back to these
         // defaults. The check runs once, after the last specifier.
         EXPECT_EQ(s.quote, '"');
         EXPECT_EQ(s.escape, '\\');
       }},
      {"the clash is reported with every line counted, a last unended comment too",
       "quote '+' escape '+'\n% end",
       "..\n" + head(2) + "Quote and escape symbols must be distinct (both `+' now).\n" +
           summary(1, 1),
       [](const style_params& s) {
         EXPECT_EQ(s.quote, '"');
         EXPECT_EQ(s.escape, '\\');
       }},
  });
}

// "line_max 60abc" stores 60 and leaves "abc" to be read as the next specifier. "-99999999999"
// saturates to INT32_MIN before the positive check refuses it, and the message shows that
// saturated value.
TEST(StyleReaderTranscript, NumberAttributes) {
  run_cases({
      {"line_max 0 is refused", "line_max 0\n",
       "\n" + head(0) + "line_max must be positive (got 0)\n" + summary(0, 1),
       [](const style_params& s) { EXPECT_EQ(s.line_max, 72); }},
      {"line_max 60abc", "line_max 60abc\n",
       ".\n" + head(2) + "Unknown specifier abc.\n" + summary(1, 1),
       [](const style_params& s) { EXPECT_EQ(s.line_max, 60); }},
      {"a sign without a digit starts the next specifier", "line_max +x\n",
       ".\n" + head(2) + "Unknown specifier +x.\n" + summary(1, 1),
       [](const style_params& s) { EXPECT_EQ(s.line_max, 72); }},
      {"indent_length below 0 is refused", "indent_length -1\n",
       "\n" + head(0) + "indent_length must be nonnegative (got -1)\n" + summary(0, 1),
       [](const style_params& s) { EXPECT_EQ(s.indent_length, 16); }},
      {"a refused number too large for 32 bits", "line_max -99999999999\n",
       "\n" + head(0) + "line_max must be positive (got -2147483648)\n" + summary(0, 1)},
      {"the number may stand on a later line", "line_max\n\n  42 foo\n",
       ".\n" + head(4) + "Unknown specifier foo.\n" + summary(1, 1),
       [](const style_params& s) { EXPECT_EQ(s.line_max, 42); }},
  });
}

// Cases rest on compute_page_offsets running after every page_precedence reading, even a failed
// one. A repeated letter is refused but reading goes on with the next line. An unknown type also
// drops the rest of its line. In the re-check case the second refusal of "raa" swallows "line_max
// 50", so line_max ends at 40 and all three specifiers count as errors.
TEST(StyleReaderTranscript, PagePrecedence) {
  run_cases({
      {"a repeated letter", "page_precedence \"rraRA\"\nline_max 50\n",
       "\n" + head(1) +
           "Multiple instances of type `r' in page precedence specification `rraRA'.\n." +
           summary(1, 1),
       [](const style_params& s) {
         EXPECT_EQ(s.page_precedence, "rraRA");
         // A refused precedence leaves the offsets at their defaults, even though the text itself
         // has changed.
         EXPECT_EQ(s.page_type_offsets, style_params{}.page_type_offsets);
         EXPECT_EQ(s.line_max, 50);
       }},
      {"a refusal drops the rest of its line", "page_precedence \"rNa\" line_max 50\n",
       "\n" + head(1) + "Unknow type `N' in page precedence specification.\n" + summary(0, 1),
       [](const style_params& s) { EXPECT_EQ(s.line_max, 72); }},
      {"an acceptance reads on", "page_precedence \"n\" line_max 50\n", ".." + summary(2, 0),
       [](const style_params& s) {
         // page_offsets_for gives the offsets an accepted precedence text yields, so this compares
         // against the same computation.
         EXPECT_EQ(s.page_type_offsets, page_offsets_for("n"));
         EXPECT_EQ(s.line_max, 50);
       }},
      {"an empty value", "page_precedence \"\"\n", "." + summary(1, 0),
       [](const style_params& s) {
         // The expected offsets for an empty precedence are written out in full rather than
         // computed.
         EXPECT_EQ(s.page_type_offsets,
                   (std::array<int32_t, page_type_count>{0, 10000, 20000, 30000, 30026}));
       }},
      {"a failed reading re-checks an earlier refused value",
       "page_precedence \"raa\"\npage_precedence x\nline_max 50\nline_max 40\n",
       "\n" + head(1) +
           "Multiple instances of type `a' in page precedence specification `raa'.\n" + head(2) +
           "No opening delimiter.\n" + head(3) +
           "Multiple instances of type `a' in page precedence specification `raa'.\n." +
           summary(0, 3),
       [](const style_params& s) { EXPECT_EQ(s.line_max, 40); }},
      {"a failed reading keeps an earlier accepted value", "page_precedence \"A\"\npage_precedence x\n",
       ".\n" + head(2) + "No opening delimiter.\n" + summary(1, 1),
       [](const style_params& s) { EXPECT_EQ(s.page_type_offsets, page_offsets_for("A")); }},
  });
}

// None of these texts ends with a line end, so each number ends at end of file. Leading zeros are
// ignored and a plus sign is accepted. Magnitudes beyond 32 bits clamp to the nearest limit, with
// no error.
TEST(StyleReader, NumbersSaturateAndTakeSigns) {
  struct number_case {
    std::string text;
    int32_t headings_flag;
  };
  const number_case cases[] = {
      {"headings_flag -3", -3},
      {"headings_flag +7", 7},
      {"headings_flag 0042", 42},
      {"headings_flag 2147483647", 2147483647},
      {"headings_flag 2147483648", 2147483647},
      {"headings_flag 99999999999999999999999", 2147483647},
      {"headings_flag -2147483648", INT32_MIN},
      {"headings_flag -99999999999999999999999", INT32_MIN},
  };
  for (const number_case& c : cases) {
    SCOPED_TRACE(c.text);
    style_run r(c.text);
    EXPECT_EQ(r.style.headings_flag, c.headings_flag);
    EXPECT_EQ(r.d.counters.style_errors, 0);
  }
}

TEST(StyleReader, SetpageLineCountCoversBothTexts) {
  // The prefix has two line ends. The total of 3 needs one more from the default suffix, because
  // setpage_lines always adds both texts.
  style_run prefix("setpage_prefix \"\\n\\n  \\\\setcounter{page}{\"\n");
  EXPECT_EQ(prefix.style.setpage_prefix, "\n\n  \\setcounter{page}{");
  EXPECT_EQ(prefix.style.setpage_lines, 3);

  style_run suffix("setpage_suffix \"}\\n\\n\"\n");
  // Two line ends from the new suffix plus one from the default prefix.
  EXPECT_EQ(suffix.style.setpage_lines, 3);

  // A failed reading still recounts, from the texts as they stand.
  style_run both("setpage_suffix \"}\" setpage_prefix x\n");
  // The failed prefix reading leaves the default prefix with its one line end, and "}" adds none,
  // so the count is 1.
  EXPECT_EQ(both.style.setpage_lines, 1);
  EXPECT_EQ(both.d.counters.style_errors, 1);
}

TEST(StyleReader, CrLfReadsAsLineEndAndALoneCrIsAByte) {
  style_run r("preamble \"a\r\nb\"\r\nline_max\r\n50\r\ndelim_n \"a\rb\"\r\nfoo 1\r\n");
  EXPECT_EQ(r.style.preamble, "a\nb");
  EXPECT_EQ(r.style.preamble_lines, 1);
  EXPECT_EQ(r.style.line_max, 50);
  EXPECT_EQ(r.style.delim_n, "a\rb");
  EXPECT_EQ(r.tail(), "...\n" + head(6) + "Unknown specifier foo.\n" + summary(3, 1));
}

TEST(StyleReader, ZeroBytesAreOrdinary) {
  // The explicit length keeps the text from ending at its first zero byte.
  style_run r(std::string("delim_n \"a\0b\" level '\0'\n", 24));
  EXPECT_EQ(r.style.delim_n, std::string("a\0b", 3));
  EXPECT_EQ(r.style.level, '\0');
  EXPECT_EQ(r.d.counters.style_errors, 0);
}

TEST(StyleReader, FoldsSpecifiersThroughTheSelectedLowerMap) {
  // Without folding in the table, an upper-case keyword is unknown.
  code_page_tables plain = ascii_tables();
  // Capitals map to themselves here, so LINE_MAX is unknown and its message shows it unfolded.
  for (int c = 'A'; c <= 'Z'; ++c) plain.lower_map[c] = static_cast<uint8_t>(c);
  style_run unfolded("LINE_MAX 50\n", plain);
  EXPECT_EQ(unfolded.style.line_max, 72);
  EXPECT_EQ(unfolded.tail(), "\n" + head(1) + "Unknown specifier LINE_MAX.\n" + summary(0, 1));

  // The message names the folded specifier, with bytes above 127 folded by the table.
  code_page_tables cyrillic = ascii_tables();
  // Only this byte is changed, so the message shows the folded byte in its place, and Q still
  // folds through the ASCII mapping.
  cyrillic.lower_map[0x80] = 0xA0;
  style_run folded("\x80Q 1\n", cyrillic);
  EXPECT_EQ(folded.tail(), "\n" + head(1) + "Unknown specifier \xA0q.\n" + summary(0, 1));

  // With -utf8 the ASCII letters fold and every other byte stays: a keyword in upper
  // case is known, and a specifier in Russian is named as written.
  style_run utf8_known("Line_Max 50\n", builtin_tables(code_page::utf8));
  EXPECT_EQ(utf8_known.style.line_max, 50);
  style_run utf8_unknown("ГРУППА 1\n", builtin_tables(code_page::utf8));
  EXPECT_EQ(utf8_unknown.tail(), "\n" + head(1) + "Unknown specifier ГРУППА.\n" + summary(0, 1));
}

// The err stream gets the opening text, the dots and the closing text, but no message. The
// transcript gets all of these plus the messages, with a line break before a message that follows
// dots.
TEST(StyleReader, MirrorsProgressButNotErrorsOnStandardError) {
  const std::string text = "line_max 50\nfoo 1\nindent_length 3\n";
  style_run loud(text);
  EXPECT_EQ(loud.err.contents(), opening + "..done (2 attributes redefined, 1 ignored).\n");
  EXPECT_EQ(loud.tail(), ".\n" + head(2) + "Unknown specifier foo.\n." + summary(2, 1));

  style_run quiet(text, ascii_tables(), false);
  EXPECT_EQ(quiet.err.contents(), "");
  EXPECT_EQ(quiet.transcript.contents(), loud.transcript.contents());
}

// dots_pending is set by each dot; the tests show that a reported error clears it. So its final
// value follows whichever came last.
TEST(StyleReader, LeavesTheOpenLineFlagAsTheLastEventSetIt) {
  style_run error_last("line_max 50\nfoo 1\n");
  EXPECT_FALSE(error_last.d.dots_pending);
  style_run dot_last("foo 1\nline_max 50\n");
  EXPECT_TRUE(dot_last.d.dots_pending);
}

// Every keyword names exactly its own parameter: a new value for one keyword changes
// that parameter (and its line count) and nothing else.
struct text_param {
  std::string_view keyword;
  std::function<std::string&(style_params&)> text;
  // Left null for texts without a count of their own. The starting page texts share setpage_lines,
  // which SetpageLineCountCoversBothTexts checks instead.
  std::function<int32_t(const style_params&)> lines;  // null when none is kept
};

std::vector<text_param> text_params() {
  using s = style_params;
  // Each helper turns a member pointer, and a level for families, into an accessor, so plain and
  // family members look alike to the test.
  auto count_of = [](int32_t s::*m) { return [m](const s& p) { return p.*m; }; };
  auto item_count = [](std::array<int32_t, 4> s::*m, int level) {
    return [m, level](const s& p) { return (p.*m)[level]; };
  };
  auto member = [](std::string s::*m) { return [m](s& p) -> std::string& { return p.*m; }; };
  auto level_of = [](std::array<std::string, 4> s::*m, int level) {
    return [m, level](s& p) -> std::string& { return (p.*m)[level]; };
  };
  return {
      {"preamble", member(&s::preamble), count_of(&s::preamble_lines)},
      {"postamble", member(&s::postamble), count_of(&s::postamble_lines)},
      {"group_skip", member(&s::group_skip), count_of(&s::group_skip_lines)},
      {"heading_prefix", member(&s::heading_prefix), count_of(&s::heading_prefix_lines)},
      {"heading_suffix", member(&s::heading_suffix), count_of(&s::heading_suffix_lines)},
      {"item_0", level_of(&s::item, 0), item_count(&s::item_lines, 0)},
      {"item_1", level_of(&s::item, 1), item_count(&s::item_lines, 1)},
      {"item_2", level_of(&s::item, 2), item_count(&s::item_lines, 2)},
      {"item_3", level_of(&s::item, 3), item_count(&s::item_lines, 3)},
      {"item_01", level_of(&s::item_deeper, 1), item_count(&s::item_deeper_lines, 1)},
      {"item_12", level_of(&s::item_deeper, 2), item_count(&s::item_deeper_lines, 2)},
      {"item_23", level_of(&s::item_deeper, 3), item_count(&s::item_deeper_lines, 3)},
      {"item_x1", level_of(&s::item_within, 1), item_count(&s::item_within_lines, 1)},
      {"item_x2", level_of(&s::item_within, 2), item_count(&s::item_within_lines, 2)},
      {"item_x3", level_of(&s::item_within, 3), item_count(&s::item_within_lines, 3)},
      {"setpage_prefix", member(&s::setpage_prefix), nullptr},
      {"setpage_suffix", member(&s::setpage_suffix), nullptr},
      {"symhead_positive", member(&s::symhead_positive), nullptr},
      {"symhead_negative", member(&s::symhead_negative), nullptr},
      {"numhead_positive", member(&s::numhead_positive), nullptr},
      {"numhead_negative", member(&s::numhead_negative), nullptr},
      {"encap_prefix", member(&s::encap_prefix), nullptr},
      {"encap_infix", member(&s::encap_infix), nullptr},
      {"encap_suffix", member(&s::encap_suffix), nullptr},
      {"delim_0", level_of(&s::delim, 0), nullptr},
      {"delim_1", level_of(&s::delim, 1), nullptr},
      {"delim_2", level_of(&s::delim, 2), nullptr},
      {"delim_3", level_of(&s::delim, 3), nullptr},
      {"delim_n", member(&s::delim_n), nullptr},
      {"delim_r", member(&s::delim_r), nullptr},
      {"delim_t", member(&s::delim_t), nullptr},
      {"suffix_2p", member(&s::suffix_2p), nullptr},
      {"suffix_3p", member(&s::suffix_3p), nullptr},
      {"suffix_mp", member(&s::suffix_mp), nullptr},
      {"indent_space", member(&s::indent_space), nullptr},
      {"page_compositor", member(&s::page_compositor), nullptr},
      {"keyword", member(&s::keyword), nullptr},
  };
}

// Each keyword gets a value with two line ends. Every other listed text and count must still equal
// its default, so a wrong row in the keyword table shows up as a changed neighbour.
TEST(StyleReaderKeywords, EachStringKeywordSetsOnlyItsOwnText) {
  const std::vector<text_param> params = text_params();
  for (const text_param& target : params) {
    SCOPED_TRACE(std::string(target.keyword));
    style_run r(std::string(target.keyword) + " \"A\\nB\\nC\"\n");
    EXPECT_EQ(r.tail(), std::string(".") + summary(1, 0));
    // Defaults are compared against a fresh object, not the object that was read.
    style_params defaults;
    for (const text_param& other : params) {
      if (other.keyword == target.keyword) {
        EXPECT_EQ(other.text(r.style), "A\nB\nC");
        if (other.lines) {
          EXPECT_EQ(other.lines(r.style), 2);
        }
      } else {
        EXPECT_EQ(other.text(r.style), other.text(defaults)) << "changed: " << other.keyword;
        if (other.lines) {
          EXPECT_EQ(other.lines(r.style), other.lines(defaults)) << other.keyword;
        }
      }
    }
  }
}

TEST(StyleReaderKeywords, EachCharacterKeywordSetsOnlyItsOwnCharacter) {
  using s = style_params;
  const std::pair<std::string_view, char s::*> params[] = {
      {"arg_open", &s::arg_open}, {"arg_close", &s::arg_close},     {"level", &s::level},
      {"range_open", &s::range_open}, {"range_close", &s::range_close}, {"quote", &s::quote},
      {"actual", &s::actual},     {"encap", &s::encap},             {"escape", &s::escape},
  };
  // Setting quote or escape to '#' leaves the other at its default, '"' or backslash, so the final
  // clash check never fires here.
  const style_params defaults;
  for (const auto& [keyword, target] : params) {
    SCOPED_TRACE(std::string(keyword));
    style_run r(std::string(keyword) + " '#'\n");
    EXPECT_EQ(r.tail(), std::string(".") + summary(1, 0));
    for (const auto& [other_keyword, other] : params) {
      EXPECT_EQ(r.style.*other, other == target ? '#' : defaults.*other) << other_keyword;
    }
  }
}

// line_max 1 and indent_length 0 are the smallest values each accepts, so these also check the
// lower bounds.
TEST(StyleReaderKeywords, EachNumberKeywordSetsOnlyItsOwnNumber) {
  style_run heads("headings_flag 5\n");
  EXPECT_EQ(heads.style.headings_flag, 5);
  EXPECT_EQ(heads.style.line_max, 72);
  EXPECT_EQ(heads.style.indent_length, 16);
  style_run line("line_max 1\n");
  EXPECT_EQ(line.style.line_max, 1);
  EXPECT_EQ(line.style.headings_flag, 0);
  EXPECT_EQ(line.style.indent_length, 16);
  style_run indent("indent_length 0\n");
  EXPECT_EQ(indent.style.indent_length, 0);
  EXPECT_EQ(indent.style.line_max, 72);
}

// Robustness: no style text may crash the reader, read past its bytes or hang.

// Every construct of the language, and its errors, in one text.
const std::string every_construct =
    "% comment\r\npreamble \"a\\nb\\\\c\\\"d\\\n\" postamble\n\"x\"\nlevel '\\''\nactual 'ab'\n"
    "quote '\\\\' escape ''\nline_max +x indent_length -4 headings_flag 99999999999\n"
    "page_precedence \"rNa\" page_precedence \"\" page_precedence \"aA\"\nfoo\n\nbar baz\n"
    "level '\\\n'\nsetpage_suffix \"}\\n\\n\"\nline_max 12";

// Cutting the text at every byte ends it inside strings, after backslashes, between a keyword and
// its value, and within CR LF pairs. Whatever the cut, the transcript must end with a summary
// built from the final counters, and quote must differ from escape.
TEST(StyleReaderRobustness, EveryPrefixOfAStyleTextReadsToItsSummary) {
  for (std::size_t n = 0; n <= every_construct.size(); ++n) {
    SCOPED_TRACE("prefix of " + std::to_string(n) + " bytes");
    style_run r(std::string_view(every_construct).substr(0, n));
    const std::string expected_end =
        summary(r.d.counters.style_specifiers - r.d.counters.style_errors,
                r.d.counters.style_errors);
    const std::string& all = r.transcript.contents();
    ASSERT_GE(all.size(), expected_end.size());
    EXPECT_EQ(all.substr(all.size() - expected_end.size()), expected_end);
    EXPECT_NE(r.style.quote, r.style.escape);
  }
}

TEST(StyleReaderRobustness, RandomBytesReadToASummary) {
  // A fixed seed makes every round repeat exactly from run to run.
  std::mt19937 random(20020719);
  static constexpr char bytes[] = "\"'\\% \t\n\r\0+-09anqx";
  // sizeof less one drops only the literal's terminating zero; the zero byte written inside the
  // literal stays in the alphabet.
  const std::string alphabet(bytes, sizeof bytes - 1);
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    // From 0 to 199 pieces; a piece is a single byte or a keyword with its space.
    const int length = static_cast<int>(random() % 200);
    for (int i = 0; i < length; ++i) {
      // Mostly bytes that matter to the reader, sometimes keywords, sometimes any byte.
      switch (random() % 8) {
        case 0: text += "line_max "; break;
        case 1: text += "level "; break;
        case 2: text += "page_precedence "; break;
        case 3: text += static_cast<char>(random() % 256); break;
        default: text += alphabet[random() % alphabet.size()]; break;
      }
    }
    SCOPED_TRACE(text);
    style_run r(text);
    // Each check is a rule the reader keeps whatever the input: refused numbers leave the last
    // accepted value, and a quote and escape clash is undone at the end.
    EXPECT_GE(r.style.line_max, 1);
    EXPECT_GE(r.style.indent_length, 0);
    EXPECT_NE(r.style.quote, r.style.escape);
    // 30026 is the largest offset in the empty-precedence case above.
    EXPECT_LE(r.style.page_type_offsets[0], 30026);
    const std::string& all = r.transcript.contents();
    // The summary always ends the transcript, and every summary ends with ").\n".
    ASSERT_GE(all.size(), 7u);
    EXPECT_EQ(all.substr(all.size() - 3), ").\n");
  }
}

// The style files collected from real documents all read without harm. They lie beside
// the source tree, in ../shared/corpus, and are never copied into it.
std::filesystem::path corpus_dir() {
  const std::filesystem::path candidate =
      std::filesystem::path(IDXFMT_SOURCE_DIR) / ".." / "shared" / "corpus";
  std::error_code ec;
  // The error_code overload makes a missing directory yield an empty path instead of an exception;
  // the test then skips.
  return std::filesystem::is_directory(candidate, ec) ? candidate : std::filesystem::path();
}

TEST(StyleReaderRobustness, CorpusStyleFilesRead) {
  const std::filesystem::path corpus = corpus_dir();
  if (corpus.empty()) GTEST_SKIP() << "../shared/corpus not found";
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  // With ec, a missing styles or pairs subdirectory yields no entries instead of throwing.
  for (const auto& entry : std::filesystem::directory_iterator(corpus / "styles", ec)) {
    if (entry.path().extension() == ".yst") files.push_back(entry.path());
  }
  for (const auto& entry : std::filesystem::directory_iterator(corpus / "pairs", ec)) {
    // Each pair directory contributes its doc.yst, if it has one.
    if (std::filesystem::exists(entry.path() / "doc.yst")) files.push_back(entry.path() / "doc.yst");
  }
  if (files.empty()) GTEST_SKIP() << "the corpus holds no style files";
  for (const auto& file : files) {
    SCOPED_TRACE(file.string());
    // Binary mode passes the bytes unchanged, so CR LF handling is left to the reader as in real
    // use.
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    style_run r(bytes);
    const std::string expected_end =
        summary(r.d.counters.style_specifiers - r.d.counters.style_errors,
                r.d.counters.style_errors);
    const std::string& all = r.transcript.contents();
    // Each file must start with the opening text and end with the summary its own counters imply.
    ASSERT_GE(all.size(), opening.size() + expected_end.size());
    EXPECT_EQ(all.substr(0, opening.size()), opening);
    EXPECT_EQ(all.substr(all.size() - expected_end.size()), expected_end);
    EXPECT_GE(r.d.counters.style_specifiers, 0);
  }
}

}  // namespace
}  // namespace idxfmt
