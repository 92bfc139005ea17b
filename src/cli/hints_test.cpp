// The hints of a run, end to end: each case a command line and its files, and the exact
// hint lines the run must give on standard error and in the transcript, or none.
#include "cli/hints.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include <sys/stat.h>
#include <unistd.h>

#include "charset/utf8.h"
#include "cli/test_support.h"
#include "input/reading_hint.h"

namespace idxfmt {
namespace {

using testing_support::read_file;
using testing_support::run_in_process;
using testing_support::scratch_dir;

const std::string usage =
    "Usage: idxfmt [-win|-koi|-alt] [-ilqrcgz] [-s sty] [-o ind] [-t log] [-p num] [idx0 idx1 ...]\n";
const std::string styles_dir = std::string(IDXFMT_SOURCE_DIR) + "/styles";
const std::string hints_dir = std::string(IDXFMT_SOURCE_DIR) + "/tests/hints";

// Only the "Hint: " lines of a text, in order.
std::string hint_lines(const std::string& text) {
  std::string hints;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    if (text.compare(start, 6, "Hint: ") == 0) hints += text.substr(start, end - start);
    start = end;
  }
  return hints;
}

struct hint_case {
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> files;  // name, bytes ("->x": a link to x,
                                                           // "/": a folder)
  int status;
  std::string err_hints;         // the hint lines on standard error
  std::string transcript_hints;  // the hint lines in doc.ilg, when the run writes one
};

const std::string entry = "\\indexentry{a}{1}\n";
// Index lines for the keys, one a page.
std::string keys_in(const std::vector<std::string>& keys) {
  std::string lines;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    lines += "\\indexentry{" + keys[k] + "}{" + std::to_string(k + 1) + "}\n";
  }
  return lines;
}

const std::string han = keys_in({"\xE6\x8E\x92\xE7\x89\x88", "\xE5\xAD\x97"});  // 排版 字
const std::string han_hint = "Hint: keys in Han characters sort by code point; --lang=zh sorts them by pinyin.\n";
const std::string kana_hint =
    "Hint: keys in kana get a group per kana, hiragana apart from katakana; --lang=ja sorts and groups "
    "them as Japanese dictionaries do.\n";
const std::string german_utf8 = "\\indexentry{\xC3\x84quivalenz}{3}\n\\indexentry{Ma\xC3\x9F}{4}\n";

TEST(Hints, EveryCaseGivesExactlyItsHints) {
  const hint_case cases[] = {
      // A right run, and -x: no hint.
      {{"doc"}, {{"doc.idx", entry}}, 0, "", ""},
      {{"-x", "doc"}, {{"doc.idx", entry}}, 1, "", ""},
      // Long options that are not ours: the one meant, its value carried over.
      {{"--utf8", "doc"}, {{"doc.idx", entry}}, 1, "Hint: --utf8 is not an option; did you mean -utf8?\n", ""},
      {{"--lang", "cs", "doc"}, {{"doc.idx", entry}}, 1,
       "Hint: --lang is not an option; did you mean --lang=cs?\n", ""},
      {{"--thread=4", "doc"}, {{"doc.idx", entry}}, 1,
       "Hint: --thread=4 is not an option; did you mean --threads=4?\n", ""},
      {{"--threads"}, {}, 1, "Hint: --threads is not an option; did you mean --threads=N?\n", ""},
      {{"--lisr", "doc"}, {{"doc.idx", entry}}, 1, "Hint: --lisr is not an option; did you mean --licr?\n", ""},
      {{"--verison"}, {}, 1, "Hint: --verison is not an option; did you mean --version?\n", ""},
      {{"--hlep"}, {}, 1, "Hint: --hlep is not an option; did you mean --help?\n", ""},
      {{"--foo"}, {}, 1, "Hint: idxfmt --help lists the options.\n", ""},
      {{"--verbose"}, {}, 1, "Hint: idxfmt --help lists the options.\n", ""},
      {{"-h"}, {}, 1, "Hint: idxfmt --help lists the options.\n", ""},
      {{"-qh"}, {}, 1, "", ""},  // -q before the stop silences its hint
      // Single-dash words and letter case: the option meant, compared without case and
      // without the dashes before and inside its name.
      {{"-utf-8", "doc"}, {{"doc.idx", entry}}, 1, "Hint: -utf-8 is not an option; did you mean -utf8?\n", ""},
      {{"-UTF8", "doc"}, {{"doc.idx", entry}}, 1, "Hint: -UTF8 is not an option; did you mean -utf8?\n", ""},
      {{"-lang=cs", "doc"}, {{"doc.idx", entry}}, 1,
       "Hint: -lang=cs is not an option; did you mean --lang=cs?\n", ""},
      {{"--LANG=cs", "doc"}, {{"doc.idx", entry}}, 1,
       "Hint: --LANG=cs is not an option; did you mean --lang=cs?\n", ""},
      {{"-threads=4", "doc"}, {{"doc.idx", entry}}, 1,
       "Hint: -threads=4 is not an option; did you mean --threads=4?\n", ""},
      {{"-version"}, {}, 1, "Hint: -version is not an option; did you mean --version?\n", ""},
      {{"-help"}, {}, 1, "Hint: -help is not an option; did you mean --help?\n", ""},
      {{"-uft8", "doc"}, {{"doc.idx", entry}}, 1, "Hint: -uft8 is not an option; did you mean -utf8?\n", ""},
      {{"-cgx", "doc"}, {{"doc.idx", entry}}, 1, "", ""},
      // -t as the last letter of a word that meant an option, with nothing after it.
      {{"-threads=4"}, {}, 1, "Hint: -threads=4 is not an option; did you mean --threads=4?\n", ""},
      {{"-t"}, {}, 1, "", ""},
      // Option letters that spell an option of ours are taken as letters, and said so
      // (before -i makes the run read standard input).
      {{"-licr", "doc"}, {{"doc.idx", entry}}, 0, "Hint: -licr is read as -l -i -c -r; did you mean --licr?\n", ""},
      {{"-q", "-licr", "doc"}, {{"doc.idx", entry}}, 0, "", ""},
      {{"-lirc", "doc"}, {{"doc.idx", entry}}, 0, "", ""},
      // Reasons for failed opens; a missing file gets none.
      {{"loop.idx"}, {{"loop.idx", "->loop.idx"}}, 1, "Hint: loop.idx: Too many levels of symbolic links.\n", ""},
      {{"loop"}, {{"loop.idx", "->loop.idx"}}, 1, "Hint: loop.idx: Too many levels of symbolic links.\n", ""},
      {{"missing"}, {}, 1, "", ""},
      // A folder named as the input: neither it nor adir.idx can be read, and it says why.
      {{"adir"}, {{"adir", "/"}}, 1, "Hint: adir: Is a directory.\n", ""},
      {{"adir"}, {{"adir", "/"}, {"adir.idx", "/"}}, 1,
       "Hint: adir: Is a directory.\nHint: adir.idx: Is a directory.\n", ""},
      {{"-s", "loop.yst", "doc"}, {{"doc.idx", entry}, {"loop.yst", "->loop.yst"}}, 1,
       "Hint: loop.yst: Too many levels of symbolic links.\n", ""},
      {{"-o", "nowhere/doc.ind", "doc"}, {{"doc.idx", entry}}, 1,
       "Hint: nowhere/doc.ind: No such file or directory.\n", ""},
      {{"-t", "nowhere/doc.ilg", "doc"}, {{"doc.idx", entry}}, 1,
       "Hint: nowhere/doc.ilg: No such file or directory.\n", ""},
      {{"-q", "-o", "nowhere/doc.ind", "doc"}, {{"doc.idx", entry}}, 1, "", ""},
      {{"-p", "any", "doc"}, {{"doc.idx", entry}, {"doc.log", "->doc.log"}}, 1,
       "Hint: doc.log: Too many levels of symbolic links.\n", ""},
      {{"-p", "any", "doc"}, {{"doc.idx", entry}}, 1, "", ""},
      // A style named without its extension.
      {{"-s", "st", "doc"}, {{"doc.idx", entry}, {"st.yst", "headings_flag 1\n"}}, 1,
       "Hint: did you mean -s st.yst?\n", ""},
      {{"-s", "none", "doc"}, {{"doc.idx", entry}}, 1, "", ""},
      // Rejected entries and warnings: standard error names the transcript.
      {{"doc"}, {{"doc.idx", entry + "\\indexentry{b}{x1}\n"}}, 0,
       "Hint: the transcript doc.ilg says which entries and why.\n", ""},
      {{"doc"}, {{"doc.idx", entry + "\\indexentry{b|)}{2}\n"}}, 0,
       "Hint: the transcript doc.ilg says which entries and why.\n", ""},
      {{"-q", "doc"}, {{"doc.idx", entry + "\\indexentry{b}{x1}\n"}}, 0, "", ""},
      // Style lines ignored: the same pointer, for them.
      {{"doc"}, {{"doc.idx", entry}, {"doc.yst", "no_such_key 1\n"}}, 0,
       "Hint: the transcript doc.ilg says which style lines were ignored and why.\n", ""},
      {{"doc"}, {{"doc.idx", entry + "\\indexentry{b}{x1}\n"}, {"doc.yst", "no_such_key 1\n"}}, 0,
       "Hint: the transcript doc.ilg says which style lines were ignored and why.\n"
       "Hint: the transcript doc.ilg says which entries and why.\n", ""},
      {{"-q", "doc"}, {{"doc.idx", entry}, {"doc.yst", "no_such_key 1\n"}}, 0, "", ""},
      {{"-i", "-s", "doc.yst"}, {{"doc.yst", "no_such_key 1\n"}}, 0, "", ""},
      // UTF-8 text of any script read in an 8-bit code page.
      {{"doc"}, {{"doc.idx", german_utf8}}, 0, "Hint: doc.idx looks like UTF-8 text; run with -utf8.\n",
       "Hint: doc.idx looks like UTF-8 text; run with -utf8.\n"},
      {{"-utf8", "doc"}, {{"doc.idx", german_utf8}}, 0, "", ""},
      // One accented capital is enough; read as UTF-8 it gets no hint.
      {{"doc"}, {{"doc.idx", entry + "\\indexentry{\xC3\x89mile}{2}\n"}}, 0,
       "Hint: doc.idx looks like UTF-8 text; run with -utf8.\n", "Hint: doc.idx looks like UTF-8 text; run with -utf8.\n"},
      {{"-win", "doc"}, {{"doc.idx", entry + "\\indexentry{\xC3\x89mile}{2}\n"}}, 0,
       "Hint: doc.idx looks like UTF-8 text; run with -utf8.\n", "Hint: doc.idx looks like UTF-8 text; run with -utf8.\n"},
      {{"-utf8", "doc"}, {{"doc.idx", entry + "\\indexentry{\xC3\x89mile}{2}\n"}}, 0, "", ""},
      // -utf8 keys in a script that the common order serves poorly: the language whose
      // order serves them, once a run, on standard error unless -q and in the transcript.
      {{"-utf8", "doc"}, {{"doc.idx", han}}, 0, han_hint, han_hint},
      {{"-utf8", "-q", "doc"}, {{"doc.idx", han}}, 0, "", han_hint},
      {{"-utf8", "doc", "doc.idx"}, {{"doc.idx", han}}, 0, han_hint, han_hint},
      {{"-utf8", "--lang=zh", "doc"}, {{"doc.idx", han}}, 0, "", ""},
      {{"--lang=ja", "doc"}, {{"doc.idx", han}}, 0, "", ""},
      {{"-utf8", "doc"}, {{"doc.idx", keys_in({"\xE3\x81\x8B\xE3\x81\x95", "\xE3\x82\xA2\xE3\x83\xA1"})}}, 0,
       kana_hint, kana_hint},  // かさ アメ
      // Han keys beside kana are Japanese.
      {{"-utf8", "doc"}, {{"doc.idx", han + keys_in({"\xE3\x81\x8B\xE3\x81\x95"})}}, 0, kana_hint, kana_hint},
      {{"-utf8", "doc"}, {{"doc.idx", keys_in({"\xEA\xB0\x80\xEB\xB0\xA9", "\xEA\xB0\x95"})}}, 0,  // 가방 강
       "Hint: keys in Hangul get a group per syllable; --lang=ko groups them by their first consonant.\n",
       "Hint: keys in Hangul get a group per syllable; --lang=ko groups them by their first consonant.\n"},
      {{"-utf8", "doc"}, {{"doc.idx", keys_in({"\xE0\xB9\x84\xE0\xB8\x81\xE0\xB9\x88"})}}, 0,  // ไก่
       "Hint: keys in Thai letters sort by their leading vowels; --lang=th sorts them by their consonants.\n",
       "Hint: keys in Thai letters sort by their leading vowels; --lang=th sorts them by their consonants.\n"},
      {{"-utf8", "doc"}, {{"doc.idx", keys_in({"\xE0\xBB\x84\xE0\xBA\x81\xE0\xBB\x88"})}}, 0,  // ໄກ່
       "Hint: keys in Lao letters sort by their leading vowels; --lang=lo sorts them by their consonants.\n",
       "Hint: keys in Lao letters sort by their leading vowels; --lang=lo sorts them by their consonants.\n"},
      {{"-utf8", "doc"}, {{"doc.idx", keys_in({"\xD7\xA9\xD7\x81\xD6\xB5\xD7\x9D"})}}, 0,  // שֵׁם
       "Hint: keys in Hebrew letters sort by their vowel points; --lang=he sorts them by their letters.\n",
       "Hint: keys in Hebrew letters sort by their vowel points; --lang=he sorts them by their letters.\n"},
      {{"-utf8", "doc"}, {{"doc.idx", keys_in({"\xD8\xA2\xD8\xAF\xD9\x85"})}}, 0,  // آدم
       "Hint: keys in Arabic letters get a group per form of alef; --lang=ar files the forms together.\n",
       "Hint: keys in Arabic letters get a group per form of alef; --lang=ar files the forms together.\n"},
      {{"-utf8", "doc"}, {{"doc.idx", keys_in({"\xE0\xA4\x95\xE0\xA4\xAE\xE0\xA4\xB2"})}}, 0,  // कमल
       "Hint: keys in Devanagari put vowel signs before the bare consonant; --lang=hi sorts them as Hindi "
       "dictionaries do.\n",
       "Hint: keys in Devanagari put vowel signs before the bare consonant; --lang=hi sorts them as Hindi "
       "dictionaries do.\n"},
      // The script most keys begin with is named; scripts the common order serves well
      // get nothing, and a key that only holds such a character further on neither.
      {{"-utf8", "doc"}, {{"doc.idx", han + han + keys_in({"\xEA\xB0\x95"})}}, 0, han_hint, han_hint},
      {{"-utf8", "doc"},
       {{"doc.idx", german_utf8 + keys_in({"\xCE\xB1\xCE\xBB\xCF\x86\xCE\xB1", "\xD0\xB5\xD0\xBB\xD1\x8C",
                                           "\xD5\xA1", "a\xE6\x8E\x92"})}},
       0, "", ""},  // αλφα ель ա a排
      // A style in another code page than the run's.
      {{"-koi", "-s", "ru.yst", "doc"}, {{"doc.idx", entry}, {"ru.yst", "symhead_positive \"\xD1\xE8\xEC\xE2\xEE\xEB\xFB\"\n"}},
       0, "Hint: ru.yst looks like CP1251 text; use a style written in KOI8-R, or run with -win.\n",
       "Hint: ru.yst looks like CP1251 text; use a style written in KOI8-R, or run with -win.\n"},
      {{"-win", "-s", "ru.yst", "doc"}, {{"doc.idx", entry}, {"ru.yst", "symhead_positive \"\xD1\xE8\xEC\xE2\xEE\xEB\xFB\"\n"}},
       0, "", ""},
      // Its comments do not count.
      {{"-s", "c.yst", "doc"}, {{"doc.idx", entry}, {"c.yst", "% \xE2\x80\x94 a dash\nheadings_flag 1\n"}}, 0, "", ""},
  };
  for (const hint_case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    scratch_dir dir;
    for (const auto& [name, bytes] : c.files) {
      if (bytes.rfind("->", 0) == 0) {
        ASSERT_EQ(::symlink(bytes.substr(2).c_str(), name.c_str()), 0);
      } else if (bytes == "/") {
        ASSERT_EQ(::mkdir(name.c_str(), 0755), 0);
      } else {
        dir.write(name, bytes);
      }
    }
    auto result = run_in_process(c.args);
    EXPECT_EQ(result.status, c.status) << shown << result.err;
    EXPECT_EQ(hint_lines(result.err), c.err_hints) << shown;
    if (c.status == 1) {
      // A stop's hints sit between its message and the usage line.
      EXPECT_EQ(result.err.substr(result.err.find('\n') + 1), c.err_hints + usage) << shown;
    } else {
      EXPECT_EQ(hint_lines(dir.read("doc.ilg")), c.transcript_hints) << shown;
    }
  }
}

// A LaTeX source named where its index was meant stops the run before any output is
// opened, so that the index written before stays; any other input runs as before.
TEST(Hints, ALatexSourceNamedAsTheInputKeepsTheOldIndex) {
  const std::string source = "\\documentclass{book}\n\\begin{document}\\index{x}x\\end{document}\n";
  const std::string old_index = "\\begin{theindex}\n  \\item old, 1\n\\end{theindex}\n";
  struct source_case {
    std::vector<std::string> args;
    std::string file;   // the input named, holding bytes
    std::string bytes;
    std::string style;  // book.yst when not empty
    std::string stop;   // the message and hint, or empty for a run as before
  };
  const std::string refused_hint = "Hint: run idxfmt book (it reads book.idx).\n";
  const source_case cases[] = {
      {{"book.tex"}, "book.tex", source, "", "book.tex holds no index entries.\n" + refused_hint},
      {{"book.ltx"}, "book.ltx", source, "", "book.ltx holds no index entries.\n" + refused_hint},
      {{"book.dtx"}, "book.dtx", source, "", "book.dtx holds no index entries.\n" + refused_hint},
      {{"book.sty"}, "book.sty", source, "", "book.sty holds no index entries.\n" + refused_hint},
      {{"book.cls"}, "book.cls", source, "", "book.cls holds no index entries.\n" + refused_hint},
      {{"book.bib"}, "book.bib", "@book{k, title={T}}\n", "", "book.bib holds no index entries.\n" + refused_hint},
      {{"book.aux"}, "book.aux", "\\relax\n", "", "book.aux holds no index entries.\n" + refused_hint},
      {{"book.TEX"}, "book.TEX", source, "", "book.TEX holds no index entries.\n" + refused_hint},
      {{"book.idx", "book.tex"}, "book.tex", "", "", "book.tex holds no index entries.\n" + refused_hint},
      {{"-q", "book.tex"}, "book.tex", source, "", "book.tex holds no index entries.\n"},
      // A source that holds entry lines is an index; other names run as before.
      {{"book.tex"}, "book.tex", "  \\indexentry{x}{1}\n", "", ""},
      {{"book.txt"}, "book.txt", source, "", ""},
      {{"book"}, "book.idx", "", "", ""},
      // A style with a keyword of its own leaves the input to the scan.
      {{"-s", "book.yst", "book.tex"}, "book.tex", "\\glossaryentry{x}{1}\n", "keyword \"\\\\glossaryentry\"\n", ""},
  };
  for (const source_case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown);
    scratch_dir dir;
    dir.write("book.ind", old_index);
    if (c.file != "book.idx") dir.write("book.idx", "\\indexentry{y}{2}\n");
    dir.write(c.file, c.bytes);
    if (!c.style.empty()) dir.write("book.yst", c.style);
    const auto result = run_in_process(c.args);
    if (c.stop.empty()) {
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_EQ(hint_lines(result.err).find("Hint: run"), std::string::npos);
      continue;
    }
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.stop + usage);
    EXPECT_EQ(dir.read("book.ind"), old_index);
    EXPECT_FALSE(dir.exists("book.ilg"));
  }
}

TEST(Hints, PermissionDeniedWhereTheTestCanMakeAnUnreadableFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "run as root, every file is readable";
  scratch_dir dir;
  dir.write("doc.idx", entry);
  dir.write("st.yst", "headings_flag 1\n");
  ::chmod("doc.idx", 0);
  ::chmod("st.yst", 0);
  auto input = run_in_process({"doc"});
  EXPECT_EQ(input.err, "Couldn't find input index file doc nor doc.idx.\nHint: doc.idx: Permission denied.\n" + usage);
  ::chmod("doc.idx", 0644);
  auto style = run_in_process({"-s", "st.yst", "doc"});
  EXPECT_EQ(style.err, "Index style file st.yst not found.\nHint: st.yst: Permission denied.\n" + usage);
  std::filesystem::create_directory("ro");
  ::chmod("ro", 0555);
  auto output = run_in_process({"-o", "ro/doc.ind", "doc"});
  EXPECT_EQ(output.err, "Can't create output index file ro/doc.ind.\nHint: ro/doc.ind: Permission denied.\n" + usage);
  ::chmod("ro", 0755);
}

// The shipped styles by their names: each code page's style fits its option, and one in
// another code page names the shipped style of the run's.
TEST(Hints, ShippedStylesAndTheRunsCodePage) {
  struct style_case {
    std::vector<std::string> args;
    std::string hint;
  };
  const style_case cases[] = {
      {{"-win", "-s", "russian-cp1251.yst"}, ""},
      {{"-koi", "-s", "russian-koi8r.yst"}, ""},
      {{"-alt", "-s", "russian-cp866.yst"}, ""},
      {{"-utf8", "-s", "russian-utf8.yst"}, ""},
      {{"-koi", "-s", "russian-cp1251.yst"},
       "Hint: " + styles_dir + "/russian-cp1251.yst looks like CP1251 text; use a style written in KOI8-R "
       "(russian-koi8r.yst), or run with -win.\n"},
      {{"-koi", "-s", "russian-utf8.yst"},
       "Hint: " + styles_dir + "/russian-utf8.yst looks like UTF-8 text; use a style written in KOI8-R "
       "(russian-koi8r.yst), or run with -utf8.\n"},
      {{"-utf8", "-s", "russian-cp866.yst"},
       "Hint: " + styles_dir + "/russian-cp866.yst looks like CP866 text; use a style written in UTF-8 "
       "(russian-utf8.yst), or run with -alt.\n"},
      {{"-s", "russian-utf8"}, ""},  // stops: see below
  };
  for (const style_case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    scratch_dir dir;
    dir.write("doc.idx", entry);
    std::vector<std::string> args = c.args;
    args.push_back("doc");
    auto result = run_in_process(args, "", nullptr, [](process_io& io) { io.shipped_styles = styles_dir; });
    if (c.args.back() == "russian-utf8") {
      EXPECT_EQ(result.err, "Index style file russian-utf8 not found.\nHint: did you mean -s russian-utf8.yst?\n" + usage);
      continue;
    }
    EXPECT_EQ(result.status, 0) << shown << result.err;
    EXPECT_EQ(hint_lines(result.err), c.hint) << shown;
    const std::string transcript = dir.read("doc.ilg");
    EXPECT_EQ(hint_lines(transcript), c.hint) << shown;
    if (!c.hint.empty()) {
      // Right after the style file's summary.
      EXPECT_NE(transcript.find("ignored).\n" + c.hint), std::string::npos) << shown;
    }
  }
}

// Russian text in CP1251, KOI8-R and CP866: random entries of words taken from a Russian
// index (any number of entries, of one to three words, capitalised or not). No reading
// of it, in any code page, is taken for UTF-8.
TEST(Hints, RandomRussianTextInAnEightBitCodePageIsNeverTakenForUtf8) {
  // The words of the UTF-8 fixture, as code points.
  const std::string source = read_file(hints_dir + "/russian-utf8.idx");
  std::vector<std::vector<uint32_t>> words;
  std::vector<uint32_t> word;
  for (std::size_t k = 0; k < source.size();) {
    const utf8_char ch = decode_utf8(source, k);
    k += ch.length;
    const bool letter = (ch.value >= 0x410 && ch.value <= 0x44F) || ch.value == 0x401 || ch.value == 0x451;
    if (letter) {
      word.push_back(ch.value);
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  ASSERT_GT(words.size(), 20u);
  std::mt19937 random(27);
  int tried = 0;
  for (code_page cp : {code_page::win, code_page::koi, code_page::alt}) {
    // Each Russian letter's byte in cp: the one with its weight and its case.
    const code_page_tables& t = builtin_tables(cp);
    const code_page_tables& u = builtin_tables(code_page::utf8);
    auto byte_of = [&](uint32_t c) {
      const int32_t weight = u.block_sort_weights[c - cyrillic_block_first];
      const bool upper = c < 0x430 && c != 0x451;
      for (int b = 0x80; b < 0x100; ++b) {
        if (t.sort_weights[b] == weight && (t.letter_flags[b] != 0) == upper) return static_cast<char>(b);
      }
      ADD_FAILURE() << "no byte for U+" << std::hex << c;
      return '?';
    };
    for (int trial = 0; trial < 20000; ++trial) {
      std::string text;
      const int entries = 1 + static_cast<int>(random() % 8);
      for (int e = 0; e < entries; ++e) {
        text += "\\indexentry{";
        const int count = 1 + static_cast<int>(random() % 3);
        for (int w = 0; w < count; ++w) {
          if (w > 0) text += ' ';
          const std::vector<uint32_t>& picked = words[random() % words.size()];
          for (std::size_t k = 0; k < picked.size(); ++k) {
            uint32_t c = picked[k];
            if (k == 0 && random() % 4 == 0 && c >= 0x430 && c <= 0x44F) c -= 0x20;  // capitalised
            text += byte_of(c);
          }
        }
        text += "}{" + std::to_string(1 + random() % 300) + "}\n";
      }
      for (code_page in_force : {code_page::alt, code_page::koi, code_page::win}) {
        EXPECT_NE(find_reading_hints(text, in_force, false).text_code_page, code_page::utf8) << text;
      }
      ++tried;
    }
    // Single words of one to four letters, any letters, read in their own code page:
    // some are well-formed UTF-8 (one character, or two, Cyrillic ones among them), but
    // they are letters of the code page in force.
    for (int trial = 0; trial < 50000; ++trial) {
      std::string text = "\\indexentry{";
      const int letters = 1 + static_cast<int>(random() % 4);
      for (int k = 0; k < letters; ++k) {
        const int pick = static_cast<int>(random() % 33);
        uint32_t c = pick == 32 ? 0x451 : 0x430 + static_cast<uint32_t>(pick);
        if (k == 0 && random() % 4 == 0) c = c == 0x451 ? 0x401 : c - 0x20;
        text += byte_of(c);
      }
      text += "}{1}\n";
      EXPECT_NE(find_reading_hints(text, cp, false).text_code_page, code_page::utf8) << text;
      ++tried;
    }
  }
  EXPECT_EQ(tried, 210000);
}

}  // namespace
}  // namespace idxfmt
