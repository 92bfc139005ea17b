// The forms -utf8 compares keys in: which texts have one, and what it is.
#include "charset/normal_form.h"

#include <gtest/gtest.h>

#include <string>

#include "charset/utf8.h"

namespace idxfmt {
namespace {

TEST(NormalForm, TextsThatChange) {
  const struct {
    const char* text;
    bool changes;
  } cases[] = {
      {"", false}, {"plain ascii text, long enough for words", false},
      {"программирование и алгоритмы", false},  // Cyrillic, eight bytes at a time
      {"ёжик Ђ Ѳ ѵ", false}, {"café Gödel Straße", false},  // precomposed letters
      {"ﬁnal", true}, {"m²", true}, {"µ", true}, {"ℓ", true},
      {"cafe\xCC\x81", true},                    // a combining accent
      {"программ\xCC\x81", true},                // after Cyrillic, in the same eight
      {"програм\xD0\xB0\xCC\x81", true},         // the accent right after a cut letter
      {"абвгде\xC2\xB2", true},                  // a two-byte superscript among Cyrillic
      {"x\xE2\x80\x8By", true}, {"\xC2\xAD", true},   // zero-width space, soft hyphen
      {"\xEF\xBB\xBF", true},                    // U+FEFF inside a key
      {"\xD0", false}, {"\xFF\xFE", false},     // lone bytes
      {"\xD0\xCC\x81", true},                    // a lone D0, then an accent
  };
  for (const auto& c : cases) EXPECT_EQ(needs_normal_form(c.text), c.changes) << c.text;
  // No letter of U+0400..U+047F changes, which the check takes for granted.
  for (uint32_t c = 0x400; c < 0x480; ++c) EXPECT_FALSE(normal_form_char(c)) << std::hex << c;
}

TEST(NormalForm, Forms) {
  const struct {
    const char* text;
    const char* compatibility;  // nullptr: the text is its own form
    const char* canonical;
  } cases[] = {
      {"cafe\xCC\x81", "café", "café"},
      {"ﬁnal", "final", nullptr},
      {"H₂O", "H2O", nullptr},
      {"µg", "μg", nullptr},
      {"a\xE2\x80\x8B" "b\xC2\xAD" "c", "abc", "abc"},
      {"№ 5", nullptr, nullptr},            // symbols keep their form
      {"\xC2\xA0x", nullptr, nullptr},      // so does the no-break space
      {"→\xCC\xB8", "↛", "↛"},               // a symbol composes canonically
      {"\xFF" "ﬁ\xE2\x80\x8B", "\xFF" "fi", "\xFF" "ﬁ"},  // a lone byte stays
      {"\xE2\x80\x8B", nullptr, nullptr},   // nothing would be left
      {"plain", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    std::string out = "untouched";
    EXPECT_EQ(compatibility_form(c.text, out), c.compatibility != nullptr) << c.text;
    EXPECT_EQ(out, c.compatibility != nullptr ? c.compatibility : "untouched") << c.text;
    out = "untouched";
    EXPECT_EQ(canonical_form(c.text, out), c.canonical != nullptr) << c.text;
    EXPECT_EQ(out, c.canonical != nullptr ? c.canonical : "untouched") << c.text;
  }
}

}  // namespace
}  // namespace idxfmt
