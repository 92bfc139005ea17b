// The index builder end to end in memory: style text, several inputs, totals, sort
// and index, and the case with nothing to write.
#include "core/index_builder.h"

#include <gtest/gtest.h>

#include <string>

#include "base/transcript_test_support.h"

namespace idxfmt {
namespace {

struct builder_fixture : testing_support::memory_diagnostics {
  out_stream out;
  index_builder builder{d};

  bool logged(std::string_view line) const {
    return transcript.contents().find(line) != std::string::npos;
  }
};

TEST(IndexBuilder, InputsAreMergedSortedAndWritten) {
  builder_fixture f;
  f.builder.read_style("delim_0 \": \"\n", "s.yst");
  f.builder.scan("\\indexentry{b}{2}\n\\indexentry{a}{1}\n", "one.idx");
  std::string second = "\\indexentry{a}{3}\n";
  f.builder.scan(second, "two.idx");
  second.assign(second.size(), 'x');  // the builder keeps nothing of the bytes given

  f.builder.finish(f.out, "out.ind", "7");
  EXPECT_EQ(f.out.contents(),
            "\\begin{theindex}\n\n  \\setcounter{page}{7}\n\n  \\item a: 1, 3"
            "\n\n  \\indexspace\n\n  \\item b: 2\n\n\\end{theindex}\n");
  EXPECT_EQ(f.builder.inputs_scanned(), 2);
  EXPECT_EQ(f.builder.counters().accepted_count, 3);
  EXPECT_EQ(f.builder.counters().style_specifiers, 1);
  EXPECT_TRUE(f.logged("Overall 2 files read (3 entries accepted, 0 rejected).\n"));
  EXPECT_TRUE(f.logged("Output written in out.ind.\n"));

  // The sorted table in index order, each record naming its input and line.
  const auto& table = f.builder.sorted_table();
  ASSERT_EQ(table.size(), 3u);
  const std::pair<std::string_view, int32_t> expected[] = {
      {"one.idx", 2}, {"two.idx", 1}, {"one.idx", 1}};
  for (std::size_t k = 0; k < table.size(); ++k) {
    EXPECT_EQ(input_file(f.builder.entries(), *table[k]), expected[k].first) << k;
    EXPECT_EQ(table[k]->input_line(), expected[k].second) << k;
  }
}

TEST(IndexBuilder, NothingAcceptedWritesNothing) {
  builder_fixture f;
  f.builder.scan("\\indexentry{a}{1\n\\indexentry{}{2}\n", "bad.idx");
  f.builder.finish(f.out, "out.ind", std::nullopt);
  EXPECT_EQ(f.out.contents(), "");
  EXPECT_TRUE(f.builder.sorted_table().empty());
  EXPECT_EQ(f.builder.counters().total_rejected, 2);
  EXPECT_FALSE(f.logged("Overall"));  // one input only
  EXPECT_TRUE(f.logged("Nothing written in out.ind.\n"));
  EXPECT_FALSE(f.logged("Sorting"));
}

}  // namespace
}  // namespace idxfmt
