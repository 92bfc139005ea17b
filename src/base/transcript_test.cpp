// The transcript conventions: mirroring, the newline rule of the heads, progress dots.
#include "base/transcript.h"

#include <gtest/gtest.h>

namespace idxfmt {
namespace {

struct transcript_fixture {
  out_stream err, log;
  diagnostics d;
  transcript_fixture() {
    d.err = &err;
    d.transcript = &log;
  }
};

TEST(Transcript, HeadsEndAnOpenLineOnlyOnce) {
  transcript_fixture t;
  t.d.input_name = "doc.idx";
  t.d.input_line_number = 4;
  mirror_write(t.d, "Scanning input file doc.idx...");
  progress_tick(t.d, 1000);
  index_error_head(t.d);
  transcript_write(t.d, "first\n");
  index_error_head(t.d);
  transcript_write(t.d, "second\n");
  EXPECT_EQ(t.log.contents(),
            "Scanning input file doc.idx....\n"
            "!! Input index error (file = doc.idx, line = 4):\n   -- first\n"
            "!! Input index error (file = doc.idx, line = 4):\n   -- second\n");
  // Heads and messages never go to standard error.
  EXPECT_EQ(t.err.contents(), "Scanning input file doc.idx....");
}

TEST(Transcript, StyleAndWarningHeads) {
  transcript_fixture t;
  t.d.dots_pending = false;
  t.d.style_path = "doc.yst";
  t.d.style_line = 6;
  t.d.output_name = "doc.ind";
  t.d.counters.output_lines = 2;
  style_error_head(t.d);
  warning_head(t.d, "doc.idx", 5);
  EXPECT_EQ(t.log.contents(),
            "** Input style error (file = doc.yst, line = 6):\n   -- "
            "## Warning (input = doc.idx, line = 5; output = doc.ind, line = 3):\n   -- ");
}

TEST(Transcript, QuietMirrorsNothingToStandardError) {
  transcript_fixture t;
  t.d.verbose = false;
  write_banner(t.d);
  EXPECT_EQ(t.err.contents(), "");
  EXPECT_EQ(t.log.contents(), "This is idxfmt, portable version 2.12/cyrillic-alt [19-Jul-2002].\n");
}

TEST(Transcript, SameStreamForBothReceivesEveryMirroredTextTwice) {
  out_stream err;
  diagnostics d;
  d.err = &err;
  d.transcript = &err;
  write_banner(d);
  EXPECT_EQ(err.contents(),
            "This is idxfmt, This is idxfmt, portable version 2.12/cyrillic-alt [19-Jul-2002].\n"
            "portable version 2.12/cyrillic-alt [19-Jul-2002].\n");
}

TEST(Transcript, ProgressDotsFallOnTheFirstEventOfEachPeriod) {
  transcript_fixture t;
  std::string dots_at;
  for (int event = 1; event <= 7; ++event) {
    std::size_t before = t.log.contents().size();
    progress_tick(t.d, 3);
    if (t.log.contents().size() > before) dots_at += std::to_string(event) + " ";
  }
  EXPECT_EQ(dots_at, "1 4 7 ");
  EXPECT_TRUE(t.d.dots_pending);
}

}  // namespace
}  // namespace idxfmt
