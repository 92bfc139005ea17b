// UTF-8 characters: well-formed sequences at every length and boundary, every kind of
// broken sequence as lone bytes, the end of the text, writing back and counting.
#include "charset/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace idxfmt {
namespace {

struct decode_case {
  std::string bytes;
  // The characters the text breaks into: value and length of each.
  std::vector<utf8_char> chars;
};

constexpr uint32_t lone(uint32_t byte) { return lone_byte_base + byte; }

std::vector<utf8_char> decode_all(std::string_view text) {
  std::vector<utf8_char> chars;
  for (std::size_t pos = 0; pos < text.size();) {
    const utf8_char c = decode_utf8(text, pos);
    chars.push_back(c);
    if (c.length == 0) break;  // would loop for ever
    pos += c.length;
  }
  return chars;
}

TEST(Utf8, DecodesWellFormedSequencesAndSplitsBrokenOnes) {
  const decode_case cases[] = {
      {"a", {{'a', 1}}},
      {std::string(1, '\0'), {{0, 1}}},
      {"\x7F", {{0x7F, 1}}},
      // The first and last code point of each length.
      {"\xC2\x80", {{0x80, 2}}},
      {"\xDF\xBF", {{0x7FF, 2}}},
      {"\xE0\xA0\x80", {{0x800, 3}}},
      {"\xEF\xBF\xBF", {{0xFFFF, 3}}},
      {"\xF0\x90\x80\x80", {{0x10000, 4}}},
      {"\xF4\x8F\xBF\xBF", {{0x10FFFF, 4}}},
      {"ж", {{0x436, 2}}},
      {"Ё", {{0x401, 2}}},
      {"\xED\x9F\xBF", {{0xD7FF, 3}}},  // just below the surrogates
      {"\xEE\x80\x80", {{0xE000, 3}}},  // just above them
      // Overlong forms: the lead byte alone, then each further byte alone.
      {"\xC0\x80", {{lone(0xC0), 1}, {lone(0x80), 1}}},
      {"\xC1\xBF", {{lone(0xC1), 1}, {lone(0xBF), 1}}},
      {"\xE0\x9F\xBF", {{lone(0xE0), 1}, {lone(0x9F), 1}, {lone(0xBF), 1}}},
      {"\xF0\x8F\xBF\xBF", {{lone(0xF0), 1}, {lone(0x8F), 1}, {lone(0xBF), 1}, {lone(0xBF), 1}}},
      // Surrogates and values above U+10FFFF.
      {"\xED\xA0\x80", {{lone(0xED), 1}, {lone(0xA0), 1}, {lone(0x80), 1}}},
      {"\xED\xBF\xBF", {{lone(0xED), 1}, {lone(0xBF), 1}, {lone(0xBF), 1}}},
      {"\xF4\x90\x80\x80", {{lone(0xF4), 1}, {lone(0x90), 1}, {lone(0x80), 1}, {lone(0x80), 1}}},
      {"\xF5\x80\x80\x80", {{lone(0xF5), 1}, {lone(0x80), 1}, {lone(0x80), 1}, {lone(0x80), 1}}},
      {"\xFF", {{lone(0xFF), 1}}},
      {"\xFE", {{lone(0xFE), 1}}},
      // Stray continuation bytes, and a sequence broken by an ASCII byte or a new lead.
      {"\x80\xBF", {{lone(0x80), 1}, {lone(0xBF), 1}}},
      {"\xC3" "a", {{lone(0xC3), 1}, {'a', 1}}},
      {"\xE2\x82" "a", {{lone(0xE2), 1}, {lone(0x82), 1}, {'a', 1}}},
      {"\xD0\xD0\x90", {{lone(0xD0), 1}, {0x410, 2}}},
      {"\xF0\x9F\x98" "\xC3\xA9", {{lone(0xF0), 1}, {lone(0x9F), 1}, {lone(0x98), 1}, {0xE9, 2}}},
      // Cut off by the end of the text.
      {"\xC3", {{lone(0xC3), 1}}},
      {"\xE2\x82", {{lone(0xE2), 1}, {lone(0x82), 1}}},
      {"\xF0\x9F\x98", {{lone(0xF0), 1}, {lone(0x9F), 1}, {lone(0x98), 1}}},
  };
  for (const decode_case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "case of " << c.bytes.size() << " bytes: " << c.bytes);
    const std::vector<utf8_char> got = decode_all(c.bytes);
    ASSERT_EQ(got.size(), c.chars.size());
    for (std::size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(got[k].value, c.chars[k].value) << "character " << k;
      EXPECT_EQ(got[k].length, c.chars[k].length) << "character " << k;
    }
    EXPECT_EQ(count_utf8_chars(c.bytes), c.chars.size());
  }
}

// The text ends inside a sequence whose missing bytes follow in memory: they are not read.
TEST(Utf8, NeverReadsPastTheEndOfTheText) {
  const std::string memory = "x\xF0\x9F\x98\x80";
  for (std::size_t end = 2; end < memory.size(); ++end) {
    const std::string_view text(memory.data(), end);
    const utf8_char c = decode_utf8(text, 1);
    EXPECT_EQ(c.value, lone(0xF0)) << end;
    EXPECT_EQ(c.length, 1u) << end;
  }
  EXPECT_EQ(decode_utf8(memory, 1).value, 0x1F600u);
}

TEST(Utf8, WritesEveryValueBackAsItsBytes) {
  for (const char* text : {"a", "\x7F", "\xC2\x80", "ж", "\xEF\xBF\xBF", "\xF0\x9F\x98\x80",
                           "\xF4\x8F\xBF\xBF", "\xFF", "\x80", "\xC3", "\xED"}) {
    const std::string_view bytes(text);
    std::string back;
    append_utf8(back, decode_utf8(bytes, 0).value);
    EXPECT_EQ(back, bytes.substr(0, decode_utf8(bytes, 0).length)) << text;
  }
  std::string zero;
  append_utf8(zero, 0);
  EXPECT_EQ(zero, std::string(1, '\0'));
}

}  // namespace
}  // namespace idxfmt
