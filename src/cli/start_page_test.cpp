// The last page marker of a document log and the page the index starts on.
#include "cli/start_page.h"

#include <gtest/gtest.h>

namespace idxfmt {
namespace {

// The page is returned as the digit text itself, never parsed, so the 25-digit marker comes back
// whole. "[12] [x] [ 3]" gives 12 because neither later '[' is directly followed by a digit, and a
// '[' as the last byte has no follower.
TEST(StartPage, LastMarkerOfTheLog) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"...\n[7] [8]\n", "8"},
      {"text [99", "99"},
      {"[5] and nothing later", "5"},
      {"[12] [x] [ 3]", "12"},
      {"only [a and [ 1", std::nullopt},
      {"", std::nullopt},
      {"ends with [", std::nullopt},
      {"[1234567890123456789012345]", "1234567890123456789012345"},
  };
  for (const auto& [log, page] : cases) EXPECT_EQ(find_last_page(log), page) << log;
}

// Traces: even after "8" steps 2 to 10 since 8 is even; "007" loses its leading zeros to 7 and
// becomes 8; "0" in even mode steps 2 to 2; the number mode returns the text unchanged, even
// "xiv".
TEST(StartPage, NextPageByMode) {
  struct page_case {
    start_page_mode_t mode;
    std::string text;
    std::string page;
  };
  using m = start_page_mode_t;
  const page_case cases[] = {
      {m::any, "8", "9"},       {m::odd, "8", "9"},     {m::even, "8", "10"},
      {m::any, "12", "13"},     {m::odd, "12", "13"},   {m::even, "12", "14"},
      {m::odd, "13", "15"},     {m::even, "13", "14"},  {m::any, "99", "100"},
      {m::any, "007", "8"},     {m::even, "0", "2"},    {m::number, "xiv", "xiv"},
      {m::number, "5", "5"},    {m::any, "99999999999999999999", "100000000000000000000"},
  };
  for (const page_case& c : cases) {
    EXPECT_EQ(start_page_value(c.mode, c.text), c.page) << c.text;
  }
}

}  // namespace
}  // namespace idxfmt
