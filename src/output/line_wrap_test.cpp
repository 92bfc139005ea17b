// Line wrapping: the measure against line_max, what a break writes and counts, and
// long page lists broken over continuation lines.
#include "output/line_wrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/writer_test_support.h"

namespace idxfmt {
namespace {

using writer_testing::default_index;
using writer_testing::writer_fixture;

struct wrap_fixture : writer_fixture {
  writer_state w{d, style, options, tables, entries.store(), out};

  std::size_t group_start = 0;

  // A page group formatted after the line.
  void set_group(std::string_view group) {
    group_start = w.line_buffer.size();
    w.line_buffer.append(group);
  }
  void wrap(bool last) { wrap_line(w, group_start, last); }

  // A line and a page group of the given lengths; line_max at their sum + slack.
  void prepare(std::size_t line_len, std::size_t page_len, int32_t slack) {
    w.line_buffer.assign(line_len, 'x');
    set_group(std::string(page_len, 'p'));
    style.line_max = static_cast<int32_t>(line_len + page_len) + slack;
  }
};

TEST(LineWrap, MeasureEqualToLineMaxFits) {
  for (bool last : {true, false}) {
    wrap_fixture f;
    f.prepare(10, 5, 0);
    f.wrap(last);
    EXPECT_EQ(f.d.counters.output_lines, 0) << last;
    if (last) {
      EXPECT_EQ(f.out.contents(), std::string(10, 'x') + "ppppp");
      EXPECT_EQ(f.w.line_buffer.view(), "");
    } else {
      EXPECT_EQ(f.out.contents(), "");
      EXPECT_EQ(f.w.line_buffer.view(), std::string(10, 'x') + "ppppp, ");
    }
    EXPECT_EQ(f.w.continuation_indent, 0);
  }
}

// In UTF-8 the measure counts characters: a Russian letter is one character of two
// bytes, a lone byte one character.
TEST(LineWrap, Utf8MeasuresCharacters) {
  for (int32_t slack : {0, -1}) {
    wrap_fixture f;
    f.tables = builtin_tables(code_page::utf8);
    f.w.line_buffer.clear();
    for (int k = 0; k < 10; ++k) f.w.line_buffer += "ж";
    f.w.line_buffer += "\xFF";
    f.set_group("é5");
    f.style.line_max = 11 + 2 + slack;  // 24 bytes in all
    f.wrap(true);
    EXPECT_EQ(f.d.counters.output_lines, slack == 0 ? 0 : 1) << slack;
  }
}

// A letter typed with a combining accent (e and U+0301) measures as the letter typed
// whole (é): one character each.
TEST(LineWrap, Utf8AccentsTakeNoColumn) {
  for (const char* e : {"é", "e\xCC\x81"}) {
    for (int32_t slack : {0, -1}) {
      wrap_fixture f;
      f.tables = builtin_tables(code_page::utf8);
      f.w.line_buffer.clear();
      for (int k = 0; k < 10; ++k) f.w.line_buffer += e;
      f.set_group(std::string(e) + "5");
      f.style.line_max = 10 + 2 + slack;
      f.wrap(true);
      EXPECT_EQ(f.d.counters.output_lines, slack == 0 ? 0 : 1) << e << " " << slack;
    }
  }
  const code_page_tables utf8 = builtin_tables(code_page::utf8);
  EXPECT_EQ(char_count(utf8, "e\xCC\x81\xCC\xA3x"), 2u);
  EXPECT_EQ(char_count(utf8, "\xCD\xB0"), 1u);  // U+0370 is no accent
}

// The running count of the line equals a count of the whole line, also when the
// pieces appended split a character (the key ends in the lead byte of a sequence whose
// continuation bytes come with the delimiter) or leave a broken sequence behind.
TEST(LineWrap, RunningCountEqualsWholeCount) {
  const code_page_tables utf8 = builtin_tables(code_page::utf8);
  const code_page_tables alt = builtin_tables(code_page::alt);
  const std::vector<std::vector<std::string>> cases = {
      {"\\item ", "ёж", ", ", "12", ", "},
      {"ab\xE2", "\x82\xAC", "x"},             // a euro sign split over two pieces
      {"\xF0\x9F", "\x98", "\x80", "1234"},     // a four-byte sign over three pieces
      {"\xE2\x82", "z", "\xAC\xAC"},           // a broken sequence stays lone bytes
      {"\xC3", "", "\xA9", "\xFF\xFE", "é"},
      {"0123456789", "\xD0", "\xB6\xD0\xB6"},
      // Combining accents, whole or split over pieces, take no column.
      {"e", "\xCC", "\x81", "cole", "\xCC\x81\xCC\xA3", "12345", "\xCD\xAF\xCD\xB0"},
  };
  for (const auto& pieces : cases) {
    line_text line;
    std::string whole;
    for (const std::string& piece : pieces) {
      line.append(piece);
      whole += piece;
      EXPECT_EQ(line.chars(utf8), char_count(utf8, whole)) << whole;
      EXPECT_EQ(line.chars(alt), whole.size()) << whole;
    }
    // A shorter measure after a longer one counts that part of the line.
    EXPECT_EQ(line.chars(utf8, 1), char_count(utf8, whole.substr(0, 1))) << whole;
    // A new text starts the count afresh.
    line.assign("\xAC\xAC");
    EXPECT_EQ(line.chars(utf8), 2u);
  }
}

// The running count measured at every length of a line that mixes runs of ASCII of
// every length with two-byte letters, accents on both sides of their range, longer
// sequences and broken ones, equals the count of that much of the line, and a line
// built from two pieces split anywhere counts as the whole.
TEST(LineWrap, RunningCountAtEveryLength) {
  const code_page_tables utf8 = builtin_tables(code_page::utf8);
  std::string text;
  for (int run = 0; run <= 17; ++run) {
    text += std::string(static_cast<std::size_t>(run), static_cast<char>('a' + run));
    text += run % 2 == 0 ? "\xD0\x96\xD1\x91\xD0\xB6\xD1\x8F" : "\xCC\x80\xCD\xAF\xCD\xB0\xCB\xBF";
    if (run % 3 == 0) text += "\xE2\x82\xAC\xF0\x9F\x98\x80";
    if (run % 4 == 1) text += "\xD0" "1\xC1\x81\xBF\xE2\x82" "x\xC2";
  }
  line_text line;
  line.append(text);
  for (std::size_t end = 0; end <= text.size(); ++end) {
    ASSERT_EQ(line.chars(utf8, end), char_count(utf8, text.substr(0, end))) << end;
  }
  for (std::size_t split = 0; split <= text.size(); ++split) {
    line.assign(text.substr(0, split));
    ASSERT_EQ(line.chars(utf8), char_count(utf8, text.substr(0, split))) << split;
    line.append(text.substr(split));
    ASSERT_EQ(line.chars(utf8), char_count(utf8, text)) << split;
  }
}

// The line keeps exactly the bytes a string would: texts of every short length (each
// copied its own way) appended across growths of the storage, and the front of the
// line replaced by shorter, equal and longer texts.
TEST(LineText, KeepsTheBytesAStringKeeps) {
  line_text line;
  std::string model;
  for (std::size_t n = 0; n <= 40; ++n) {
    std::string piece;
    for (std::size_t k = 0; k < n; ++k) piece += static_cast<char>('a' + (n + k) % 26);
    line.append(piece);
    model += piece;
    ASSERT_EQ(line.view(), model) << n;
  }
  ASSERT_GT(model.size(), 64u);  // grown past its first storage
  for (std::size_t front : {std::size_t{0}, std::size_t{3}, std::size_t{100}, model.size()}) {
    for (const std::string& text : {std::string(), std::string(3, ' '), std::string(200, '\t')}) {
      line.assign(model);
      line.replace_front(front, text);
      EXPECT_EQ(line.view(), text + model.substr(front)) << front << " " << text.size();
    }
  }
  // A text taken from the line itself, appended as the storage grows.
  line.assign(model);
  while (line.size() < 5000) {
    const std::string before(line.view());
    line.append(line.view());
    ASSERT_EQ(line.view(), before + before);
  }
  // Style texts kept padded, of every length up to and past the 16 bytes of one store,
  // appended across growths of the storage.
  {
    line_text fresh;
    std::string fresh_model;
    for (int round = 0; round < 30; ++round) {
      for (std::size_t n = 0; n <= 20; ++n) {
        const std::string text(n, static_cast<char>('A' + (round + n) % 26));
        const padded_text padded(text);
        fresh.append(padded);
        fresh_model += text;
        ASSERT_EQ(fresh.view(), fresh_model) << round << " " << n;
      }
    }
  }
  line.clear();
  EXPECT_EQ(line.view(), "");
  line.assign(5, 'x');
  line += "yz";
  EXPECT_EQ(line.view(), "xxxxxyz");
}

TEST(LineWrap, OneMoreCharacterBreaksAtEndOfItem) {
  wrap_fixture f;
  f.prepare(10, 5, -1);
  f.wrap(true);
  EXPECT_EQ(f.out.contents(), std::string(10, 'x') + "\n" + std::string(16, ' ') + "ppppp");
  EXPECT_EQ(f.d.counters.output_lines, 1);
  EXPECT_EQ(f.w.continuation_indent, 16);
}

TEST(LineWrap, OneMoreCharacterBreaksBeforeMorePages) {
  wrap_fixture f;
  f.prepare(10, 5, -1);
  f.wrap(false);
  EXPECT_EQ(f.out.contents(), std::string(10, 'x') + "\n");
  EXPECT_EQ(f.w.line_buffer.view(), std::string(16, ' ') + "ppppp, ");
  EXPECT_EQ(f.d.counters.output_lines, 1);
  EXPECT_EQ(f.w.continuation_indent, 16);
}

// On a continuation line the indent is measured twice: once as the blanks in the
// line, once as continuation_indent.
TEST(LineWrap, ContinuationLineCountsIndentTwice) {
  wrap_fixture f;
  f.style.indent_space = "    ";
  f.style.indent_length = 4;
  f.w.continuation_indent = 4;
  f.w.line_buffer = "    1, ";  // 7 bytes + 4 indent
  f.set_group("22");           // measure 13
  f.style.line_max = 13;
  f.wrap(false);
  EXPECT_EQ(f.d.counters.output_lines, 0);
  EXPECT_EQ(f.w.line_buffer.view(), "    1, 22, ");
  f.set_group("3");  // measure 11 + 1 + 4 = 16
  f.style.line_max = 15;
  f.wrap(true);
  EXPECT_EQ(f.out.contents(), "    1, 22, \n    3");
  EXPECT_EQ(f.d.counters.output_lines, 1);
}

TEST(LineWrap, StyleIndentAndDelimiter) {
  wrap_fixture f;
  f.style.indent_space = "\t";
  f.style.indent_length = 8;
  f.style.delim_n = "; ";
  f.prepare(10, 5, -1);
  f.wrap(false);
  EXPECT_EQ(f.w.line_buffer.view(), "\tppppp; ");
  EXPECT_EQ(f.w.continuation_indent, 8);
}

// The odd pages 1 to 59 of one key: the first line ends after 31, the second after
// 51; two breaks give 7 lines in all. The last page has no delimiter after it.
TEST(LineWrapIndex, OddPagesOneToFiftyNine) {
  writer_fixture f;
  for (int p = 1; p <= 59; p += 2) f.add("a", std::to_string(p));
  std::string blanks(16, ' ');
  EXPECT_EQ(f.write(),
            default_index("\n  \\item a, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31, \n" +
                          blanks + "33, 35, 37, 39, 41, 43, 45, 47, 49, 51, \n" + blanks +
                          "53, 55, 57, 59"));
  EXPECT_EQ(f.log(), "Generating output file t.ind....done (7 lines written, 0 warnings).\n");
}

// Breaks count as output lines, so a later warning names the line after them.
TEST(LineWrapIndex, BreaksMoveWarningLines) {
  writer_fixture f;
  for (int p = 1; p <= 59; p += 2) f.add("a", std::to_string(p));
  f.add("a|textbf", "59", 100);
  f.write();
  EXPECT_EQ(f.warnings(),
            std::vector<std::string>{
                "100/5: Conflicting entries: multiple encaps for the same page under same key."});
}

// A key that alone passes line_max sends its first page to a continuation line.
TEST(LineWrapIndex, LongKeyBreaksBeforeFirstPage) {
  writer_fixture f;
  std::string key(70, 'k');
  f.add(key, "1");
  f.add(key, "3");
  EXPECT_EQ(f.write(), default_index("\n  \\item " + key + ", \n" + std::string(16, ' ') + "1, 3"));
  EXPECT_EQ(f.d.counters.output_lines, 3);
}

// Each item starts measuring afresh: continuation_indent does not carry over.
TEST(LineWrapIndex, NextItemMeasuresWithoutIndent) {
  writer_fixture f;
  f.style.line_max = 20;
  f.add("a", "100");
  f.add("a", "300");
  f.add("a", "500");
  f.add("a", "700");
  f.add("a", "900");
  f.add("ab", "1000");   // "\n  \\item ab, 1000" is 17 bytes: fits only without indent
  EXPECT_EQ(f.write(), default_index("\n  \\item a, 100, 300, \n" + std::string(16, ' ') +
                                     "500, \n" + std::string(16, ' ') + "700, \n" +
                                     std::string(16, ' ') + "900\n  \\item ab, 1000"));
}

}  // namespace
}  // namespace idxfmt
