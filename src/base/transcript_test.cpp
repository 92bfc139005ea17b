// The transcript conventions: mirroring, the newline rule of the heads, progress dots.
#include "base/transcript.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/transcript_test_support.h"

namespace idxfmt {
namespace {

using transcript_fixture = testing_support::memory_diagnostics;

TEST(Transcript, HeadsEndAnOpenLineOnlyOnce) {
  transcript_fixture t;
  mirror_write(t.d, "Scanning input file doc.idx...");
  progress_tick(t.d, 1000);
  index_error(t.d, "doc.idx", 4, "first\n");
  index_error(t.d, "doc.idx", 5, "second\n");
  EXPECT_EQ(t.transcript.contents(),
            "Scanning input file doc.idx....\n"
            "!! Input index error (file = doc.idx, line = 4):\n   -- first\n"
            "!! Input index error (file = doc.idx, line = 5):\n   -- second\n");
  // Heads and messages never go to standard error.
  EXPECT_EQ(t.err.contents(), "Scanning input file doc.idx....");
  EXPECT_EQ(t.d.counters.file_rejected, 2);
}

TEST(Transcript, StyleErrorsAndWarningsAreWrittenAndCounted) {
  transcript_fixture t;
  t.d.dots_pending = false;
  t.d.output_name = "doc.ind";
  t.d.counters.output_lines = 2;
  style_error(t.d, "doc.yst", 6, "bad\n");
  output_warning(t.d, "doc.idx", 5, "odd\n");
  EXPECT_EQ(t.transcript.contents(),
            "** Input style error (file = doc.yst, line = 6):\n   -- bad\n"
            "## Warning (input = doc.idx, line = 5; output = doc.ind, line = 3):\n   -- odd\n");
  EXPECT_EQ(t.d.counters.style_errors, 1);
  EXPECT_EQ(t.d.counters.output_warnings, 1);
  EXPECT_EQ(t.d.counters.file_rejected, 0);
  // The style error count goes on past 2^31 and stops at the largest 64-bit value.
  t.d.counters.style_errors = INT32_MAX;
  style_error(t.d, "doc.yst", 7, "again\n");
  EXPECT_EQ(t.d.counters.style_errors, int64_t{INT32_MAX} + 1);
  t.d.counters.style_errors = INT64_MAX;
  style_error(t.d, "doc.yst", 8, "again\n");
  EXPECT_EQ(t.d.counters.style_errors, INT64_MAX);
}

// Line numbers past 2^31 are printed whole in every head: an input of more lines, or
// an index of more lines, must not turn them negative.
TEST(Transcript, LineNumbersPastTwoToTheThirtyFirst) {
  transcript_fixture t;
  t.d.dots_pending = false;
  t.d.output_name = "big.ind";
  t.d.counters.output_lines = (int64_t{1} << 31) + 6;  // the next line is 2147483655
  index_error(t.d, "big.idx", int64_t{1} << 31, "a\n");
  style_error(t.d, "big.yst", (int64_t{1} << 32) + 1, "b\n");
  output_warning(t.d, "big.idx", (int64_t{1} << 40) - 1, "c\n");
  EXPECT_EQ(t.transcript.contents(),
            "!! Input index error (file = big.idx, line = 2147483648):\n   -- a\n"
            "** Input style error (file = big.yst, line = 4294967297):\n   -- b\n"
            "## Warning (input = big.idx, line = 1099511627775; output = big.ind, "
            "line = 2147483655):\n   -- c\n");
}

// A warning head is put together whole whatever the length of the names and the
// message: around the size that fits on the stack and well beyond it.
TEST(Transcript, WarningHeadsOfAnyLength) {
  for (std::size_t name_length : {0, 1, 200, 430, 470, 480, 600, 5000}) {
    for (std::size_t message_length : {1, 40, 1000}) {
      transcript_fixture t;
      t.d.dots_pending = false;
      t.d.output_name = std::string(name_length / 2, 'o') + ".ind";
      t.d.counters.output_lines = INT64_MAX - 1;
      const std::string input = std::string(name_length, 'i') + ".idx";
      const std::string message = std::string(message_length - 1, 'm') + "\n";
      output_warning(t.d, input, INT64_MAX, message);
      output_warning(t.d, input, 0, message);
      const std::string tail = "; output = " + t.d.output_name +
                               ", line = 9223372036854775807):\n   -- " + message;
      EXPECT_EQ(t.transcript.contents(),
                "## Warning (input = " + input + ", line = 9223372036854775807" + tail +
                    "## Warning (input = " + input + ", line = 0" + tail)
          << name_length << " " << message_length;
      EXPECT_EQ(t.d.counters.output_warnings, 2);
    }
  }
}

// Line numbers of every length, with the digits on both sides of each power of ten.
TEST(Transcript, WarningLineNumbersOfEveryLength) {
  std::vector<int64_t> numbers = {0, INT64_MAX, INT64_MIN, -1, -10};
  for (int64_t power = 1; power <= INT64_MAX / 10; power *= 10) {
    for (int64_t n : {power - 1, power, power + 1, 2 * power - 1, 9 * power + 3}) numbers.push_back(n);
  }
  numbers.push_back(INT64_MAX / 10 * 10);
  for (int64_t n : numbers) {
    transcript_fixture t;
    t.d.dots_pending = false;
    t.d.output_name = "x.ind";
    t.d.counters.output_lines = n == INT64_MAX ? n - 1 : n;
    output_warning(t.d, "x.idx", n, "m\n");
    EXPECT_EQ(t.transcript.contents(), "## Warning (input = x.idx, line = " + std::to_string(n) +
                                           "; output = x.ind, line = " +
                                           std::to_string(n == INT64_MAX ? n : n + 1) +
                                           "):\n   -- m\n");
  }
}

TEST(Transcript, QuietMirrorsNothingToStandardError) {
  transcript_fixture t;
  t.d.verbose = false;
  write_banner(t.d);
  EXPECT_EQ(t.err.contents(), "");
  EXPECT_EQ(t.transcript.contents(), "This is idxfmt, portable version 2.12/cyrillic-alt [19-Jul-2002].\n");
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
    std::size_t before = t.transcript.contents().size();
    progress_tick(t.d, 3);
    if (t.transcript.contents().size() > before) dots_at += std::to_string(event) + " ";
  }
  EXPECT_EQ(dots_at, "1 4 7 ");
  EXPECT_TRUE(t.d.dots_pending);
}

}  // namespace
}  // namespace idxfmt
