// Command-line scanning, file naming and the fatal paths of a run, driven in-process.
#include "cli/command_line.h"

#include <gtest/gtest.h>
#include <unicode/uvernum.h>

#include <filesystem>

#include <unistd.h>

#include "base/fatal.h"
#include "cli/file_names.h"
#include "cli/test_support.h"

namespace idxfmt {
namespace {

using testing_support::run_in_process;
using testing_support::scratch_dir;

const std::string usage =
    "Usage: idxfmt [-win|-koi|-alt] [-ilqrcgz] [-s sty] [-o ind] [-t log] [-p num] [idx0 idx1 ...]\n";

struct fatal_case {
  std::vector<std::string> args;
  std::string message;
};

TEST(CommandLine, FatalMessagesEndWithTheUsageLineAndStatusOne) {
  scratch_dir dir;
  dir.write("doc.idx", "\\indexentry{a}{1}\n");
  dir.write("sty", "");
  std::filesystem::create_directory("outdir");
  const fatal_case cases[] = {
      {{"-o"}, "Expected -o <ind>\n"},
      {{"-p"}, "Expected -p <num>\n"},
      {{"-s"}, "Expected -s <stylefile>\n"},
      {{"-t"}, "Expected -t <logfile>\n"},
      {{"doc", "-o"}, "Expected -o <ind>\n"},
      {{"-x"}, "Unknown option -x.\n"},
      {{"-Q"}, "Unknown option -Q.\n"},
      {{"-qrX", "doc"}, "Unknown option -X.\n"},
      {{"-ofoo", "x"}, "Unknown option -f.\n"},
      {{"-so", "sty"}, "Expected -o <ind>\n"},
      {{"--"}, "Unknown option --.\n"},
      // Only the whole argument -utf8 names the set; anything else is a group of letters
      // (with the option meant, unless -q came first).
      {{"-utf"}, "Unknown option -u.\nHint: -utf is not an option; did you mean -utf8?\n"},
      {{"-utf8x"}, "Unknown option -u.\nHint: -utf8x is not an option; did you mean -utf8?\n"},
      {{"-UTF8"}, "Unknown option -U.\nHint: -UTF8 is not an option; did you mean -utf8?\n"},
      {{"-qutf8"}, "Unknown option -u.\n"},
      // --threads takes its count after "=", from 1 to 64, in decimal digits only.
      {{"--threads=0"}, "Invalid thread count 0 (1 to 64).\n"},
      {{"--threads=65"}, "Invalid thread count 65 (1 to 64).\n"},
      {{"--threads="}, "Invalid thread count  (1 to 64).\n"},
      {{"--threads=-2"}, "Invalid thread count -2 (1 to 64).\n"},
      {{"--threads=4x"}, "Invalid thread count 4x (1 to 64).\n"},
      {{"--threads=100000000000000000008"},
       "Invalid thread count 100000000000000000008 (1 to 64).\n"},
      {{"--threads", "4"},
       "Unknown option --.\nHint: --threads is not an option; did you mean --threads=4?\n"},
      {{"missing.tex"}, "Input index file missing.tex not found.\n"},
      {{"missing"}, "Couldn't find input index file missing nor missing.idx.\n"},
      {{"-s", "nostyle", "doc"}, "Index style file nostyle not found.\n"},
      {{"-o", "outdir", "doc"},
       "Can't create output index file outdir.\nHint: outdir: Is a directory.\n"},
      {{"-t", "outdir", "doc"}, "Can't create transcript file outdir.\nHint: outdir: Is a directory.\n"},
      {{"-p", "odd", "doc"}, "Source log file doc.log not found.\n"},
      // The files case checks -g after the banner and the style file.
      {{"-g", "doc"},
       "This is idxfmt, portable version 2.12/cyrillic-alt [19-Jul-2002].\n"
       "Option -g invalid, quote character must be different from '\"'.\n"},
      {{"-g"}, "Option -g ignored, quote character must be different from '\"'.\n"},
  };
  for (const fatal_case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    auto result = run_in_process(c.args);
    EXPECT_EQ(result.status, 1) << shown;
    EXPECT_EQ(result.err, c.message + usage) << shown;
    EXPECT_EQ(result.out, "") << shown;
  }
  // The failed -ofoo run named x as its output but stopped before creating anything.
  EXPECT_FALSE(dir.exists("x"));
}

TEST(CommandLine, GroupedLettersTakeTheNextUnusedArgumentsInTurn) {
  scratch_dir dir;
  dir.write("doc.idx", "\\indexentry{a}{1}\n");
  dir.write("a", "");
  auto result = run_in_process({"-st", "a", "b", "doc"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(dir.exists("b"));
  EXPECT_FALSE(dir.exists("doc.ilg"));
  EXPECT_TRUE(dir.exists("doc.ind"));
  EXPECT_NE(dir.read("b").find("Scanning style file a"), std::string::npos);
}

TEST(CommandLine, LoneDashEndsTheScan) {
  scratch_dir dir;
  dir.write("doc.idx", "\\indexentry{a}{1}\n");
  auto result = run_in_process({"-", "doc", "-x"}, "");
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_FALSE(dir.exists("doc.ind"));
  // Standard input was read instead; the transcript is standard error.
  EXPECT_NE(result.err.find("Scanning input file stdin..."), std::string::npos);
  EXPECT_NE(result.err.find("Nothing written in stdout.\nNothing written in stdout.\n"),
            std::string::npos);
}

TEST(CommandLine, TooManyInputFiles) {
  scratch_dir dir;
  dir.write("doc.idx", "\\indexentry{a}{1}\n");
  std::vector<std::string> args(1025, "doc");
  auto result = run_in_process(args);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "Too many input files (max 1024).\n" + usage);
}

TEST(CommandLine, QuietLeavesStandardErrorEmptyAndTheTranscriptWhole) {
  scratch_dir dir;
  dir.write("doc.idx", "\\indexentry{a}{1}\n");
  auto loud = run_in_process({"doc"});
  std::string loud_transcript = dir.read("doc.ilg");
  auto quiet = run_in_process({"-q", "doc"});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(loud.err, loud_transcript);
  EXPECT_EQ(dir.read("doc.ilg"), loud_transcript);
}

TEST(CommandLine, HelpAndVersionWriteToStandardOutput) {
  auto help = run_in_process({"--help"});
  EXPECT_EQ(help.status, 0);
  // The help's usage line names every option; the one after a fatal message stays short.
  EXPECT_EQ(help.out.substr(0, help.out.find('\n') + 1),
            "Usage: idxfmt [-win|-koi|-alt|-utf8] [-ilqrcgz] [--licr] [--threads=n] [-s sty] "
            "[-o ind] [-t log] [-p num] [idx0 idx1 ...]\n");
  for (const char* option : {"-alt", "-koi", "-win", "-utf8", "-i ", "-l ", "-q ", "-r ", "-c ", "-g ",
                             "-z ", "-s sty", "-o ind", "-t log", "-p num", "--licr", "--help",
                             "--version"}) {
    EXPECT_NE(help.out.find(std::string("\n  ") + option), std::string::npos) << option;
  }
  auto version = run_in_process({"--version"});
  EXPECT_EQ(version.status, 0);
  // The banner line, then the build's own version and the ICU it runs with, which is
  // the one it was built with.
  EXPECT_EQ(version.out, "This is idxfmt, portable version 2.12/cyrillic-alt [19-Jul-2002].\n"
                         "idxfmt " IDXFMT_PROJECT_VERSION " (ICU " U_ICU_VERSION ")\n");
  EXPECT_EQ(std::string_view(IDXFMT_PROJECT_VERSION), "1.0.0");
  // An option acts when the scan meets it: an unknown letter before --help stops first.
  auto early = run_in_process({"-x", "--help"});
  EXPECT_EQ(early.status, 1);
  EXPECT_EQ(early.err, "Unknown option -x.\n" + usage);
}

// -utf8 selects the UTF-8 set like -alt, -koi and -win select theirs: the last one
// wins, and -z swaps the set in force at that moment, inside that set.
TEST(CommandLine, Utf8IsACodePageOption) {
  struct code_page_case {
    std::vector<std::string> args;
    code_page selected;
    int32_t latin_a;     // the weight of a in the selected set
    int32_t russian_ya;  // the weight of я (U+044F in UTF-8, 0xFF in CP1251)
  };
  const code_page_case cases[] = {
      {{"-utf8"}, code_page::utf8, 301, 433},
      {{"-utf8", "-win"}, code_page::win, 301, 433},
      {{"-win", "-utf8"}, code_page::utf8, 301, 433},
      {{"-utf8", "-z"}, code_page::utf8, 401, 333},
      {{"-utf8", "-qz"}, code_page::utf8, 401, 333},
      {{"-z", "-utf8"}, code_page::utf8, 301, 433},  // the swap went to alt
      {{"-utf8", "-zz"}, code_page::utf8, 301, 333},
      {{"-utf8", "-z", "-win"}, code_page::win, 301, 433},
      {{"-utf8", "-z", "-win", "-utf8"}, code_page::utf8, 401, 333},
  };
  for (const code_page_case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    process_io io;
    run r(io);
    std::vector<std::string> args{"idxfmt"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(scan_command_line(r, args), std::nullopt) << shown;
    EXPECT_EQ(r.builder.charsets().selected, c.selected) << shown;
    const code_page_tables& t = r.builder.charsets().tables();
    EXPECT_EQ(t.sort_weights['a'], c.latin_a) << shown;
    const int32_t ya =
        t.utf8 ? t.block_sort_weights[0x44F - cyrillic_block_first] : t.sort_weights[0xFF];
    EXPECT_EQ(ya, c.russian_ya) << shown;
  }
}

TEST(CommandLine, WriteErrorsOnTheOutputFailTheRun) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  scratch_dir dir;
  dir.write("doc.idx", "\\indexentry{a}{1}\n");
  auto result = run_in_process({"-o", "/dev/full", "doc"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err.substr(result.err.find("Can't")),
            "Can't write output index file /dev/full.\n"
            "Hint: /dev/full: No space left on device.\n" + usage);
  auto transcript = run_in_process({"-q", "-t", "/dev/full", "doc"});
  EXPECT_EQ(transcript.status, 1);
  EXPECT_EQ(transcript.err, "Can't write transcript file /dev/full.\n" + usage);
}

struct base_case {
  std::string name;
  bool extension;
  std::string base;
};

TEST(FileNames, BaseNameAndExtension) {
  const base_case cases[] = {
      {"doc.idx", true, "doc"},       {"doc", false, "doc"},
      {".hidden", false, ".hidden"},  {"a.b.c", true, "a.b"},
      {"dir.d/file", true, "dir"},    {"dir.d\\file", true, "dir"},
      {"./file", false, "./file"},    {"..\\file", false, "..\\file"},
      {"doc.", true, "doc"},          {"", false, ""},
  };
  for (const base_case& c : cases) {
    EXPECT_EQ(has_extension(c.name), c.extension) << c.name;
    EXPECT_EQ(base_name_of(c.name), c.base) << c.name;
  }
  std::string longest(255, 'b');
  EXPECT_EQ(base_name_of(longest + ".idx"), longest);
  try {
    base_name_of(longest + "b.idx");
    ADD_FAILURE() << "a 256-character base name was accepted";
  } catch (const fatal_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "Index file name " + longest + "b too long (max 256).\n");
  }
}

TEST(FileNames, InputFallbackAndDerivedNames) {
  scratch_dir dir;
  dir.write("doc.idx", "\\indexentry{a}{1}\n");
  std::filesystem::create_directory("book");  // a directory is not a readable input
  dir.write("book.idx", "\\indexentry{b}{2}\n");
  std::filesystem::create_directory("sub.d");
  dir.write("sub.d/file", "\\indexentry{c}{3}\n");

  auto r = run_in_process({"doc"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(dir.exists("doc.ind"));
  EXPECT_NE(dir.read("doc.ilg").find("Scanning input file doc.idx..."), std::string::npos);

  r = run_in_process({"book"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(dir.read("book.ilg").find("Scanning input file book.idx..."), std::string::npos);

  // The last dot stands in the directory part: the derived names are cut there.
  r = run_in_process({"sub.d/file"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(dir.exists("sub.ind"));
  EXPECT_TRUE(dir.exists("sub.ilg"));
}

TEST(FileNames, StyleSearchAlongIndexstyle) {
  scratch_dir dir;
  dir.write("doc.idx", "\\indexentry{a}{1}\n");
  std::filesystem::create_directory("sub");
  dir.write("sub/st.yst", "headings_flag 1\n");

  for (const char* list : {";sub", ":sub", "elsewhere;;sub;", "nowhere:sub:"}) {
    auto r = run_in_process({"-s", "st.yst", "doc"}, "", list);
    ASSERT_EQ(r.status, 0) << list << r.err;
    EXPECT_NE(dir.read("doc.ilg").find("Scanning style file sub/st.yst"), std::string::npos)
        << list;
  }
  // Without INDEXSTYLE only the name as typed is tried.
  auto unset = run_in_process({"-s", "st.yst", "doc"});
  EXPECT_EQ(unset.err, "Index style file st.yst not found.\n" + usage);
  // An empty value is one empty element: "/st.yst" does not exist either.
  auto empty = run_in_process({"-s", "st.yst", "doc"}, "", "");
  EXPECT_EQ(empty.err, "Index style file st.yst not found.\n" + usage);

  // A candidate of 1024 characters ends the search, even before a working element.
  std::string element(1020, 'd');
  auto too_long = run_in_process({"-s", "abc", "doc"}, "", (element + ";sub").c_str());
  std::string candidate = element + "/abc";
  EXPECT_EQ(too_long.err, "Path " + candidate.substr(0, 1023) + "... too long.\n" + usage);
  std::string shorter(1019, 'd');
  auto fits = run_in_process({"-s", "abc", "doc"}, "", (shorter + ";sub").c_str());
  EXPECT_EQ(fits.err, "Index style file abc not found.\n" + usage);

  std::string long_name(1024, 'n');
  auto long_style = run_in_process({"-s", long_name, "doc"});
  EXPECT_EQ(long_style.err, "Path " + long_name.substr(0, 1023) + "... too long.\n" + usage);
}

TEST(FileNames, DefaultStyleFileOnlyForOneInputWithoutDashS) {
  scratch_dir dir;
  dir.write("doc.idx", "\\indexentry{a}{1}\n");
  dir.write("doc.yst", "headings_flag 1\n");
  dir.write("two.idx", "\\indexentry{b}{2}\n");

  auto one = run_in_process({"doc"});
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_NE(dir.read("doc.ilg").find("Scanning style file doc.yst"), std::string::npos);

  auto both = run_in_process({"doc", "two"});
  ASSERT_EQ(both.status, 0) << both.err;
  EXPECT_EQ(dir.read("doc.ilg").find("Scanning style file"), std::string::npos);
  EXPECT_NE(dir.read("doc.ilg").find("Overall 2 files read (2 entries accepted, 0 rejected).\n"),
            std::string::npos);
}

// An output index or transcript that would overwrite a file the run reads (an input, the
// style file, the document log), or an output and a transcript that are one file, stop
// the run before anything is created: status 1, a message naming both, every file as
// it was.
TEST(FileNames, AFileTheRunReadsIsNeverOverwritten) {
  const std::string usage =
      "Usage: idxfmt [-win|-koi|-alt] [-ilqrcgz] [-s sty] [-o ind] [-t log] [-p num] [idx0 idx1 ...]\n";
  const std::string entries = "\\indexentry{a}{1}\n\\indexentry{b}{2}\n";
  struct refusal_case {
    std::vector<std::string> args;
    std::string stdin_bytes;
    std::string message;
  };
  const refusal_case cases[] = {
      // The output over the first input, found under its ".idx" name.
      {{"-o", "doc.idx", "doc"}, "", "Output index file doc.idx would overwrite the input file doc.idx.\n"},
      // The same file under another spelling, and through a symbolic link.
      {{"-o", "./doc.idx", "doc.idx"}, "",
       "Output index file ./doc.idx would overwrite the input file doc.idx.\n"},
      {{"-o", "link.ind", "doc"}, "", "Output index file link.ind would overwrite the input file doc.idx.\n"},
      // The transcript over the first input.
      {{"-t", "doc.idx", "doc.idx"}, "", "Transcript file doc.idx would overwrite the input file doc.idx.\n"},
      // The output over the second input, which would be opened only at its turn.
      {{"-o", "two.idx", "doc", "two"}, "",
       "Output index file two.idx would overwrite the input file two.idx.\n"},
      // The output over the style file.
      {{"-s", "my.sty", "-o", "my.sty", "doc"}, "",
       "Output index file my.sty would overwrite the style file my.sty.\n"},
      // Standard input only: the transcript over the style file.
      {{"-st", "my.sty", "my.sty"}, "\\indexentry{s}{9}\n",
       "Transcript file my.sty would overwrite the style file my.sty.\n"},
      // The transcript over the document log that -p any reads.
      {{"-p", "any", "-t", "doc.log", "doc"}, "",
       "Transcript file doc.log would overwrite the document log doc.log.\n"},
      // Output and transcript one file: an existing one, and one not made yet, with
      // files named and with standard input only.
      {{"-o", "old.ind", "-t", "old.ind", "doc"}, "",
       "Transcript file old.ind would overwrite the output index file old.ind.\n"},
      {{"-o", "new.ind", "-t", "./new.ind", "doc"}, "",
       "Transcript file ./new.ind would overwrite the output index file new.ind.\n"},
      {{"-o", "new.ind", "-t", "new.ind"}, "\\indexentry{s}{9}\n",
       "Transcript file new.ind would overwrite the output index file new.ind.\n"},
      // The derived transcript name given to the output.
      {{"-o", "doc.ilg", "doc"}, "", "Transcript file doc.ilg would overwrite the output index file doc.ilg.\n"},
  };
  const std::pair<std::string, std::string> files[] = {
      {"doc.idx", entries},
      {"two.idx", "\\indexentry{z}{3}\n"},
      {"my.sty", "preamble \"X\\n\"\n"},
      {"doc.log", "[1] [2]\n"},
      {"old.ind", "\\begin{theindex}\n\\end{theindex}\n"},
  };
  for (const refusal_case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    scratch_dir dir;
    for (const auto& [name, bytes] : files) dir.write(name, bytes);
    ASSERT_EQ(::symlink("doc.idx", "link.ind"), 0);
    auto result = run_in_process(c.args, c.stdin_bytes);
    EXPECT_EQ(result.status, 1) << shown;
    EXPECT_EQ(result.out, "") << shown;
    EXPECT_EQ(result.err, c.message + usage) << shown;
    for (const auto& [name, bytes] : files) EXPECT_EQ(dir.read(name), bytes) << shown << name;
    for (const char* made : {"doc.ind", "doc.ilg", "new.ind", "stdin.ilg"}) {
      EXPECT_FALSE(dir.exists(made)) << shown << made;
    }
    std::size_t entries_left = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries_left;
    EXPECT_EQ(entries_left, std::size(files) + 1) << shown << "a file was left behind";
  }
}

}  // namespace
}  // namespace idxfmt
