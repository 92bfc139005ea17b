// Names and input echoed in messages, end to end: a control character in a file name,
// a style name, a language tag, an option's value or a page field reaches standard
// error and the transcript as ^X, so that it can neither forge a line nor drive the
// terminal; other names are echoed as they are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/fatal.h"
#include "cli/test_support.h"

namespace idxfmt {
namespace {

using testing_support::run_in_process;
using testing_support::scratch_dir;

const std::string usage = usage_line("idxfmt");
const std::string entry = "\\indexentry{a}{1}\n";

TEST(EchoedNames, StoppedRunsEchoControlCharactersEscaped) {
  struct stop_case {
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> files;
    std::string err;  // before the usage line
  };
  const stop_case cases[] = {
      // A newline in a name cannot forge a hint line.
      {{"-q", "no\x1B[2J\nHint: forged"},
       {},
       "Couldn't find input index file no^[[2J^JHint: forged nor no^[[2J^JHint: forged.idx.\n"},
      // The style name in the message and in the hint that names its .yst.
      {{"-s", "evil\x1B[2J", "doc"},
       {{"doc.idx", entry}, {"evil\x1B[2J.yst", ""}},
       "Index style file evil^[[2J not found.\nHint: did you mean -s evil^[[2J.yst?\n"},
      {{"-utf8", "--lang=r\x1B]0;title\x07", "doc"},
       {{"doc.idx", entry}},
       "Malformed language tag r^[]0;title^G.\n"},
      {{"--threads=\x7F", "doc"}, {{"doc.idx", entry}}, "Invalid thread count ^? (1 to 64).\n"},
      {{"-\x1B", "doc"}, {{"doc.idx", entry}}, "Unknown option -^[.\n"},
      // UTF-8 and 8-bit names stay as they are.
      {{"-q", "\xD0\xB4\xD0\xBE\xD0\xBA"},
       {},
       "Couldn't find input index file \xD0\xB4\xD0\xBE\xD0\xBA nor \xD0\xB4\xD0\xBE\xD0\xBA.idx.\n"},
      {{"-q", "\xE4\xEE\xEA.idx"}, {}, "Input index file \xE4\xEE\xEA.idx not found.\n"},
  };
  for (const stop_case& c : cases) {
    scratch_dir dir;
    for (const auto& [name, bytes] : c.files) dir.write(name, bytes);
    const auto result = run_in_process(c.args);
    EXPECT_EQ(result.status, 1) << c.err;
    EXPECT_EQ(result.err, c.err + usage);
  }
}

// A completed run on files whose names hold control characters: the progress on
// standard error and the transcript show them escaped; a page field is echoed so in
// its message.
TEST(EchoedNames, CompletedRunEchoesNamesEscaped) {
  scratch_dir dir;
  const std::string name = "d\x1B]0;x\x07oc";
  dir.write(name + ".idx", entry + "\\indexentry{b}{\x1B[5m}\n");
  const auto result = run_in_process({name});
  EXPECT_EQ(result.status, 0);
  const std::string expected =
      "This is idxfmt, portable version 2.12/cyrillic-alt [19-Jul-2002].\n"
      "Scanning input file d^[]0;x^Goc.idx....done (1 entries accepted, 1 rejected).\n"
      "Sorting entries...done (0 comparisons).\n"
      "Generating output file d^[]0;x^Goc.ind....done (5 lines written, 0 warnings).\n"
      "Output written in d^[]0;x^Goc.ind.\n"
      "Transcript written in d^[]0;x^Goc.ilg.\n";
  EXPECT_EQ(result.err, expected + "Hint: the transcript d^[]0;x^Goc.ilg says which entries and why.\n");
  const std::string transcript = dir.read(name + ".ilg");
  EXPECT_NE(transcript.find("!! Input index error (file = d^[]0;x^Goc.idx, line = 2):\n"
                            "   -- Illegal page number ^[[5m.\n"),
            std::string::npos)
      << transcript;
  EXPECT_EQ(transcript.find('\x1B'), std::string::npos);
  EXPECT_EQ(dir.read(name + ".ind"), "\\begin{theindex}\n\n  \\item a, 1\n\n\\end{theindex}\n");
}

}  // namespace
}  // namespace idxfmt
