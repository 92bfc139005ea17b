// Decoding of the internal Russian letter forms: every form, whole macro names, and
// texts left alone.
#include "input/licr.h"

#include <gtest/gtest.h>

namespace idxfmt {
namespace {

// Windows code page 1251: а..я at 0xE0..0xFF without ё (0xB8), А..Я at 0xC0..0xDF
// without Ё (0xA8).
licr_letters cp1251() {
  licr_letters l;
  for (int k = 0; k < licr_letter_count; ++k) {
    int offset = k < 6 ? k : k - 1;
    l.lower[k] = k == 6 ? "\xB8" : std::string(1, static_cast<char>(0xE0 + offset));
    l.upper[k] = k == 6 ? "\xA8" : std::string(1, static_cast<char>(0xC0 + offset));
  }
  return l;
}

TEST(Licr, DecodesEveryForm) {
  struct licr_case {
    std::string text;
    std::string decoded;  // empty: nothing to decode
  };
  const licr_case cases[] = {
      // \IeC {...} as pdfLaTeX writes it: "Алгоритм"
      {"\\IeC {\\CYRA }\\IeC {\\cyrl }\\IeC {\\cyrg }\\IeC {\\cyro }\\IeC {\\cyrr }"
       "\\IeC {\\cyri }\\IeC {\\cyrt }\\IeC {\\cyrm }",
       "\xC0\xEB\xE3\xEE\xF0\xE8\xF2\xEC"},
      {"\\IeC{\\cyra}", "\xE0"},                 // no blanks at all
      {"\\IeC  {\\cyrya }x", "\xFFx"},            // blanks before the brace
      {"{\\cyrb}{\\cyrv }", "\xE1\xE2"},          // braces alone
      {"\\cyrg \\cyrd", "\xE3\xE4"},              // bare, the blank after a name is eaten
      {"\\cyre  \\cyryo", "\xE5 \xB8"},           // only one blank is eaten
      {"\\CYRYO\\cyrzh", "\xA8\xE6"},
      {"\\cyrsh\\cyrshch\\cyrs h", "\xF8\xF9\xF1h"},  // whole names: \cyrsh is not \cyrs h
      {"\\CYRISHRT\\CYRHRDSN\\CYRERY\\CYRSFTSN\\CYREREV\\CYRYU", "\xC9\xDA\xDB\xDC\xDD\xDE"},
      {"data \\IeC {\\cyrt }ype", "data \xF2ype"},  // mixed with Latin
      {"\\textbf{\\cyra}", "\\textbf\xE0"},       // the braces around a lone letter go
      {"\\cyrx", ""},                              // unknown name
      {"\\cyrab", ""},                             // \cyrab is not \cyra b
      {"\\Cyra \\cyr \\CYRa", ""},                 // wrong case or no letter name
      {"\\IeC {\\textbf x}", ""},                  // \IeC around something else
      {"{\\cyra \\cyrb }", "{\xE0\xE1}"},          // two letters in one group: bare forms
      {"\\IeCx{\\cyra}", "\\IeCx\xE0"},            // \IeCx is another macro
      {"plain", ""},
      {"trailing \\", ""},
      {"{\\cyra", "{\xE0"},
  };
  const licr_letters letters = cp1251();
  for (const licr_case& c : cases) {
    std::string out = "untouched";
    bool replaced = decode_licr(c.text, letters, out);
    if (c.decoded.empty()) {
      EXPECT_FALSE(replaced) << c.text;
      EXPECT_EQ(out, "untouched") << c.text;
    } else {
      EXPECT_TRUE(replaced) << c.text;
      EXPECT_EQ(out, c.decoded) << c.text;
    }
  }
}

TEST(Licr, LettersOfSeveralBytes) {
  licr_letters utf8;
  utf8.lower[0] = "\xD0\xB0";  // а
  utf8.upper[0] = "\xD0\x90";  // А
  std::string out;
  ASSERT_TRUE(decode_licr("\\CYRA\\cyra", utf8, out));
  EXPECT_EQ(out, "\xD0\x90\xD0\xB0");
}

TEST(Licr, LettersOfEachCharacterSet) {
  // CP1251 as written out above.
  const licr_letters win = licr_letters_for(builtin_tables(code_page::win));
  const licr_letters expected = cp1251();
  for (int k = 0; k < licr_letter_count; ++k) {
    EXPECT_EQ(win.lower[k], expected.lower[k]) << k;
    EXPECT_EQ(win.upper[k], expected.upper[k]) << k;
  }
  // A few letters of the others: а, ё, ж, ю, я and their capitals.
  struct letter_case {
    code_page set;
    int letter;
    std::string lower, upper;
  };
  const letter_case cases[] = {
      {code_page::alt, 0, "\xA0", "\x80"},  {code_page::alt, 6, "\xF1", "\xF0"},
      {code_page::alt, 16, "\xAF", "\x8F"}, {code_page::alt, 17, "\xE0", "\x90"},
      {code_page::koi, 0, "\xC1", "\xE1"},  {code_page::koi, 6, "\xA3", "\xB3"},
      {code_page::koi, 31, "\xC0", "\xE0"}, {code_page::koi, 32, "\xD1", "\xF1"},
      {code_page::utf8, 0, "\xD0\xB0", "\xD0\x90"}, {code_page::utf8, 6, "\xD1\x91", "\xD0\x81"},
      {code_page::utf8, 7, "\xD0\xB6", "\xD0\x96"}, {code_page::utf8, 32, "\xD1\x8F", "\xD0\xAF"},
  };
  for (const letter_case& c : cases) {
    const licr_letters letters = licr_letters_for(builtin_tables(c.set));
    EXPECT_EQ(letters.lower[c.letter], c.lower) << static_cast<int>(c.set) << " " << c.letter;
    EXPECT_EQ(letters.upper[c.letter], c.upper) << static_cast<int>(c.set) << " " << c.letter;
  }
}

TEST(Licr, KeysOfEveryLevelKeepWhatTheDocumentWrote) {
  entry_store store;
  index_entry e;
  const std::string_view sort[key_levels] = {"\\IeC {\\CYRA }b", "plain", "\\cyrya", ""};
  const std::string_view actual[key_levels] = {"", "", "\\textbf{x}", ""};
  set_key_texts(store, e, sort, actual, "see{\\cyra}");
  decode_licr_keys(store, e, cp1251());
  EXPECT_EQ(e.sort_key(0), "\xC0" "b");
  EXPECT_EQ(e.actual_key(0), "\\IeC {\\CYRA }b");  // printed as written
  EXPECT_EQ(e.sort_key(1), "plain");
  EXPECT_EQ(e.actual_key(1), "");                   // nothing decoded: no print form
  EXPECT_EQ(e.sort_key(2), "\xFF");
  EXPECT_EQ(e.actual_key(2), "\\textbf{x}");         // an explicit print form stays
  EXPECT_EQ(e.sort_key(3), "");
  EXPECT_EQ(e.encap_text(), "see{\\cyra}");          // only sort keys are decoded
}

}  // namespace
}  // namespace idxfmt
