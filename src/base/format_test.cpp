// Message formatting: texts copied between conversions, every conversion, and the
// edge cases of the format text itself.
#include "base/format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace idxfmt {
namespace {

TEST(Format, ConversionsAndPlainText) {
  EXPECT_EQ(format("plain text, no conversion\n"), "plain text, no conversion\n");
  EXPECT_EQ(format(""), "");
  EXPECT_EQ(format("## Warning (input = %s, line = %d; output = %s, line = %d):\n   -- %s",
                   "a.idx", 12, "a.ind", int64_t{3}, "Extra.\n"),
            "## Warning (input = a.idx, line = 12; output = a.ind, line = 3):\n   -- Extra.\n");
  EXPECT_EQ(format("%s%s", "ab", ""), "ab");
  EXPECT_EQ(format("[%c]", '|'), "[|]");
  EXPECT_EQ(format("[%c]", 65), "[A]");  // an integer under %c is the byte of that value
  EXPECT_EQ(format("%d %ld %d", 0, -17L, LLONG_MIN), "0 -17 -9223372036854775808");
  EXPECT_EQ(format("%d", LLONG_MAX), "9223372036854775807");
  // A text is bytes: a zero byte and high bytes are copied as they are.
  EXPECT_EQ(format("<%s>", std::string_view("a\0\xFF", 3)), std::string("<a\0\xFF>", 5));
}

// Names and echoed input under printable: every C0 byte and DEL as ^X, everything else
// (printable ASCII, UTF-8, 8-bit code page text, a caret) as it is.
TEST(Format, PrintableEscapesControlCharacters) {
  struct row {
    std::string_view text;
    std::string_view shown;
  };
  const row rows[] = {
      {"doc.idx", "doc.idx"},
      {"", ""},
      {"evil\x1B[2J", "evil^[[2J"},
      {"a\nHint: forged", "a^JHint: forged"},
      {"\x1B]0;title\x07", "^[]0;title^G"},
      {std::string_view("\0\x01\x1F\x7F", 4), "^@^A^_^?"},
      {"tab\there\r", "tab^Ihere^M"},
      {"\xD0\xB4\xD0\xBE\xD0\xBA", "\xD0\xB4\xD0\xBE\xD0\xBA"},  // UTF-8
      {"\xE4\xEE\xEA\x80\x9B\xFF", "\xE4\xEE\xEA\x80\x9B\xFF"},  // 8-bit text
      {"^[ and ~", "^[ and ~"},
  };
  for (const row& r : rows) {
    EXPECT_EQ(format("<%s>", printable(r.text)), "<" + std::string(r.shown) + ">") << r.shown;
    EXPECT_EQ(printable_text(r.text), r.shown);
    EXPECT_EQ(has_control_characters(r.text), r.text != r.shown) << r.shown;
  }
}

TEST(Format, EdgesOfTheFormatText) {
  EXPECT_EQ(format("100%%"), "100%");
  EXPECT_EQ(format("%%%d%%", 5), "%5%");
  EXPECT_EQ(format("ends in %"), "ends in %");
  EXPECT_EQ(format("%"), "%");
  // A conversion without an argument writes nothing.
  EXPECT_EQ(format("a%sb%dc"), "abc");
  EXPECT_EQ(format("%s and %s", "one"), "one and ");
  // "l" is passed over only when a conversion letter follows it.
  EXPECT_EQ(format("x%l", 7), "x7");
  EXPECT_EQ(format("%ld|", 8), "8|");
  // Arguments beyond the conversions are not written.
  EXPECT_EQ(format("%s.", "a", "b"), "a.");
}

}  // namespace
}  // namespace idxfmt

namespace idxfmt {
namespace {

// put_decimal, the one number writer of messages and warning heads: every number of
// digits, both signs, each power of ten and its neighbours, and the ends of the range,
// against the decimal text the standard library makes.
TEST(Format, PutDecimalWritesEveryWidth) {
  std::vector<int64_t> cases = {0, 1, -1, 9, 10, 99, 100, INT64_MAX, INT64_MIN, INT64_MIN + 1};
  for (int64_t p = 10; p <= INT64_MAX / 10; p *= 10) {
    for (int64_t v : {p - 1, p, p + 1}) {
      cases.push_back(v);
      cases.push_back(-v);
    }
  }
  for (int64_t v : cases) {
    char buffer[decimal_room + 4];
    std::memset(buffer, '#', sizeof buffer);
    const char* end = put_decimal(buffer, v);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(end - buffer)), std::to_string(v));
    EXPECT_EQ(buffer[decimal_room], '#') << "wrote past its room for " << v;
  }
}

}  // namespace
}  // namespace idxfmt
