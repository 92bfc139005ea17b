// Tests of the page precedence check and the layout of the page type bands.
#include "style/page_precedence.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "base/out_stream.h"

#include "base/transcript_test_support.h"

namespace idxfmt {
namespace {

using offsets = std::array<int32_t, page_type_count>;

TEST(PagePrecedenceLayout, PlacesNamedTypesFirstThenTheRestInTypeOrder) {
  struct layout_case {
    std::string value;
    offsets expected;  // r R n a A
  };
  const layout_case cases[] = {
      {"rnaRA", {0, 20026, 10000, 20000, 30026}},
      {"rRnaA", {0, 10000, 20000, 30000, 30026}},
      {"n", {10000, 20000, 0, 30000, 30026}},
      {"A", {26, 10026, 20026, 30026, 0}},
      {"aA", {52, 10052, 20052, 0, 26}},
      {"RAnra", {20026, 0, 10026, 30026, 10000}},
      // An empty value places every type in type-number order.
      {"", {0, 10000, 20000, 30000, 30026}},
  };
  for (const layout_case& c : cases) {
    SCOPED_TRACE("value \"" + c.value + "\"");
    EXPECT_EQ(page_precedence_problem(c.value), "");
    EXPECT_EQ(page_offsets_for(c.value), c.expected);
  }
}

TEST(PagePrecedenceLayout, DefaultOffsetsAreTheLayoutOfTheDefaultValue) {
  const style_params defaults;
  EXPECT_EQ(defaults.page_precedence, "rnaRA");
  EXPECT_EQ(page_offsets_for(defaults.page_precedence), defaults.page_type_offsets);
}

TEST(PagePrecedenceCheck, ReportsTheFirstProblemOnly) {
  struct refusal_case {
    std::string value;
    std::string message;
  };
  const refusal_case cases[] = {
      {"rraRA", "Multiple instances of type `r' in page precedence specification `rraRA'.\n"},
      {"raa", "Multiple instances of type `a' in page precedence specification `raa'.\n"},
      // Five valid letters and more: too long, whatever the sixth character is.
      {"rnaRAx", "Page precedence specification string too long.\n"},
      {"rnaRAr", "Page precedence specification string too long.\n"},
      // Letters are case-sensitive: N is no type letter.
      {"rNa", "Unknow type `N' in page precedence specification.\n"},
      // The unknown letter comes before the repeated one.
      {"rxr", "Unknow type `x' in page precedence specification.\n"},
      {"rrx", "Multiple instances of type `r' in page precedence specification `rrx'.\n"},
      // A zero byte is an ordinary (unknown) character.
      {std::string("r\0", 2),
       std::string("Unknow type `") + '\0' + "' in page precedence specification.\n"},
  };
  for (const refusal_case& c : cases) {
    SCOPED_TRACE("value \"" + c.value + "\"");
    EXPECT_EQ(page_precedence_problem(c.value), c.message);
  }
}

// compute_page_offsets works on a style file position: a refusal discards the rest of
// the line it stands on and reports one style error.
class ComputePageOffsets : public ::testing::Test, public testing_support::memory_diagnostics {
 protected:
  ComputePageOffsets() { d.dots_pending = false; }
  // A position in doc.yst after its first four lines.
  style_cursor cursor(std::string_view bytes) {
    style_cursor in{d, "doc.yst", bytes};
    in.line = 4;
    return in;
  }
  style_params style;
};

TEST_F(ComputePageOffsets, RefusalDiscardsTheRestOfTheLineAndKeepsTheOffsets) {
  style.page_precedence = "n";
  style.page_type_offsets = page_offsets_for("n");
  const offsets before = style.page_type_offsets;
  style.page_precedence = "rNa";
  style_cursor in = cursor(" line_max 50\nnext");
  EXPECT_FALSE(compute_page_offsets(in, style));
  EXPECT_EQ(style.page_type_offsets, before);
  EXPECT_EQ(style.page_precedence, "rNa");
  EXPECT_EQ(in.bytes.substr(in.pos), "next");
  EXPECT_FALSE(in.attribute_ok);
  EXPECT_EQ(in.line, 5);
  EXPECT_EQ(d.counters.style_errors, 1);
  EXPECT_EQ(transcript.contents(),
            "** Input style error (file = doc.yst, line = 5):\n"
            "   -- Unknow type `N' in page precedence specification.\n");
  EXPECT_EQ(err.contents(), "");
}

TEST_F(ComputePageOffsets, AcceptanceReplacesAllOffsetsAndReadsNothing) {
  style.page_type_offsets = page_offsets_for("A");
  style.page_precedence = "rnaRA";
  style_cursor in = cursor(" line_max 50\n");
  EXPECT_TRUE(compute_page_offsets(in, style));
  EXPECT_EQ(style.page_type_offsets, (offsets{0, 20026, 10000, 20000, 30026}));
  EXPECT_EQ(in.pos, 0u);
  EXPECT_TRUE(in.attribute_ok);
  EXPECT_EQ(in.line, 4);
  EXPECT_EQ(d.counters.style_errors, 0);
  EXPECT_EQ(transcript.contents(), "");
}

TEST_F(ComputePageOffsets, RefusalAtTheEndOfTheFileStillCountsTheLine) {
  style.page_precedence = "aa";
  style_cursor in = cursor("");
  EXPECT_FALSE(compute_page_offsets(in, style));
  EXPECT_EQ(in.line, 5);
  EXPECT_EQ(style.page_type_offsets, style_params{}.page_type_offsets);
}

}  // namespace
}  // namespace idxfmt
