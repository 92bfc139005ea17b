// Decoding of LaTeX's internal letter forms: every form, whole macro names, texts left
// alone, what each character set makes of a form, print forms told apart, headings.
#include "input/licr.h"

#include <gtest/gtest.h>

#include <optional>

#include "base/transcript_test_support.h"
#include "input/key_split.h"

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
  std::string_view sort[key_levels] = {"\\IeC {\\CYRA }b", "plain", "\\cyrya", ""};
  std::string_view actual[key_levels] = {"", "", "\\textbf{x}", ""};
  std::string decoded[key_levels];
  EXPECT_TRUE(decode_licr_keys(sort, actual, decoded, cp1251()));
  EXPECT_EQ(sort[0], "\xC0" "b");
  EXPECT_EQ(actual[0], "\\IeC {\\CYRA }b");  // printed as written
  EXPECT_EQ(sort[1], "plain");
  EXPECT_EQ(actual[1], "");                   // nothing decoded: no print form
  EXPECT_EQ(sort[2], "\xFF");
  EXPECT_EQ(actual[2], "\\textbf{x}");         // an explicit print form stays
  EXPECT_EQ(sort[3], "");
}

// Through key splitting: the keys are stored decoded, the encapsulator as written.
TEST(Licr, SplitKeysAreStoredDecoded) {
  const licr_letters letters = cp1251();
  run_options options;
  options.licr = &letters;
  style_params style;
  testing_support::memory_diagnostics m;
  entry_store store;
  index_entry e;
  refusal why;
  ASSERT_TRUE(split_key(m.d, style, options, store, "\\cyrya!x|see{\\cyra}", e, why));
  EXPECT_EQ(e.sort_key(0), "\xFF");
  EXPECT_EQ(e.actual_key(0), "\\cyrya");
  EXPECT_EQ(e.sort_key(1), "x");
  EXPECT_EQ(e.encap_text(), "see{\\cyra}");  // only sort keys are decoded
  EXPECT_TRUE(e.heading_from_form);
}

// A form the set has no letter for, or text that holds no form: nothing is replaced.
constexpr const char* kept = nullptr;

struct spelling_case {
  const char* text;
  const char* utf8;  // with -utf8
  const char* win;   // with -win (CP1251)
};

void expect_decoded(const licr_letters& letters, licr_purpose purpose, const char* text,
                    const char* expected, const char* set) {
  std::string out = "untouched";
  const bool replaced = decode_licr(text, letters, out, purpose);
  if (expected == kept) {
    EXPECT_FALSE(replaced) << set << ": " << text;
    EXPECT_EQ(out, "untouched") << set << ": " << text;
  } else {
    EXPECT_TRUE(replaced) << set << ": " << text;
    EXPECT_EQ(out, expected) << set << ": " << text;
  }
}

// Every letter form in its spellings: under -utf8 the character itself (a combining
// mark after the letter where Unicode has no precomposed one); under -win the CP1251 byte
// of a Cyrillic letter that code page has, the base letters of a Latin one, and the form
// as written for a Cyrillic letter it lacks (Ѣ, Ѳ, Ѵ).
TEST(Licr, EverySpellingDecodesInEachCharacterSet) {
  const spelling_case cases[] = {
      // Cyrillic letters beyond Russian, in the spellings \cyrX, \cyrX{}, {\cyrX},
      // \IeC {\cyrX }, \cyrchar\cyrX.
      {"\\cyrdje", "ђ", "\x90"}, {"\\CYRDJE", "Ђ", "\x80"},
      {"\\cyrie{}x", "єx", "\xBAx"}, {"{\\CYRIE}", "Є", "\xAA"},
      {"\\IeC {\\cyrdze }", "ѕ", "\xBE"}, {"\\cyrchar\\CYRDZE", "Ѕ", "\xBD"},
      {"\\cyrii", "і", "\xB3"}, {"\\IeC {\\CYRII }", "І", "\xB2"},
      {"\\cyryi ", "ї", "\xBF"}, {"{\\CYRYI }", "Ї", "\xAF"},
      {"\\cyrje", "ј", "\xBC"}, {"\\CYRJE{}", "Ј", "\xA3"},
      {"\\cyrlje", "љ", "\x9A"}, {"\\CYRLJE", "Љ", "\x8A"},
      {"\\cyrnje", "њ", "\x9C"}, {"\\CYRNJE", "Њ", "\x8C"},
      {"\\cyrtshe", "ћ", "\x9E"}, {"\\CYRTSHE", "Ћ", "\x8E"},
      {"\\cyrushrt", "ў", "\xA2"}, {"\\CYRUSHRT", "Ў", "\xA1"},
      {"\\cyrdzhe", "џ", "\x9F"}, {"\\CYRDZHE", "Џ", "\x8F"},
      {"\\cyrgup", "ґ", "\xB4"}, {"\\CYRGUP", "Ґ", "\xA5"},
      {"\\cyryat", "ѣ", kept}, {"\\IeC {\\CYRYAT }", "Ѣ", kept},
      {"\\cyrfita", "ѳ", kept}, {"{\\CYRFITA}", "Ѳ", kept},
      {"\\cyrizh", "ѵ", kept}, {"\\CYRIZH", "Ѵ", kept},
      {"\\cyryat\\cyra", "ѣа", "\\cyryat\xE0"},  // only what the set has
      {"\\'\\cyrg", "ѓ", "\x83"}, {"\\'\\CYRG", "Ѓ", "\x81"},
      {"\\IeC {\\'\\cyrk }", "ќ", "\x9D"}, {"{\\'{\\CYRK}}", "Ќ", "\x8D"},
      // Russian letters after \cyrchar, and with an empty group.
      {"\\cyrchar\\cyra", "а", "\xE0"}, {"\\cyrchar \\CYRA x", "Аx", "\xC0x"},
      {"{\\cyrchar\\cyrya}", "я", "\xFF"}, {"\\IeC {\\cyrchar \\cyrzh }", "ж", "\xE6"},
      {"\\cyra{}\\cyrb{}", "аб", "\xE0\xE1"},
      // Latin accents: one name in four spellings, then every accent command.
      {"Poincar\\'e", "Poincaré", "Poincare"}, {"Poincar\\'{e}", "Poincaré", "Poincare"},
      {"Poincar{\\'e}", "Poincaré", "Poincare"}, {"Poincar\\IeC {\\'e}", "Poincaré", "Poincare"},
      {"G\\\"odel", "Gödel", "Godel"}, {"G{\\\"o}del", "Gödel", "Godel"},
      {"G\\\"{o}del", "Gödel", "Godel"}, {"G\\IeC {\\\"o}del", "Gödel", "Godel"},
      {"\\' e", "é", "e"}, {"\\IeC {\\\"a}", "ä", "a"},
      {"\\`a", "à", "a"}, {"\\^o", "ô", "o"}, {"\\~n", "ñ", "n"}, {"\\=a", "ā", "a"},
      {"\\.z", "ż", "z"}, {"\\u{g}", "ğ", "g"}, {"\\v s", "š", "s"}, {"\\v{C}", "Č", "C"},
      {"\\H o", "ő", "o"}, {"\\c c", "ç", "c"}, {"\\c{C}", "Ç", "C"}, {"\\k a", "ą", "a"},
      {"\\r u", "ů", "u"}, {"\\r{A}", "Å", "A"}, {"\\d{o}", "ọ", "o"}, {"\\b b", "ḇ", "b"},
      // The dotless i and j under an accent are i and j.
      {"\\\"\\i", "ï", "i"}, {"\\'{\\i}", "í", "i"}, {"\\IeC {\\\"\\i }", "ï", "i"},
      {"na\\\"\\i ve", "naïve", "naive"}, {"\\v\\j", "ǰ", "j"},
      // No precomposed letter: the letter and the combining mark.
      {"\\'q", "q\xCC\x81", "q"}, {"\\c{x}", "x\xCC\xA7", "x"},
      // Letter commands alone, in braces, with {} or a blank after them.
      {"\\ss", "ß", "ss"}, {"Stra\\ss e", "Straße", "Strasse"}, {"Stra{\\ss}e", "Straße", "Strasse"},
      {"Stra\\ss{}e", "Straße", "Strasse"}, {"\\IeC {\\ss }", "ß", "ss"},
      {"\\ae", "æ", "ae"}, {"\\AE", "Æ", "AE"}, {"\\oe", "œ", "oe"}, {"\\OE", "Œ", "OE"},
      {"\\o", "ø", "o"}, {"{\\O}", "Ø", "O"}, {"\\l", "ł", "l"}, {"Ca\\l a", "Cała", "Cala"},
      {"\\L", "Ł", "L"}, {"\\aa", "å", "a"}, {"\\AA", "Å", "A"}, {"\\i", "ı", "i"},
      {"\\j", "ȷ", "j"}, {"\\dh", "ð", "d"}, {"\\DH", "Ð", "D"}, {"\\th", "þ", "th"},
      {"\\TH", "Þ", "TH"}, {"\\ng", "ŋ", "ng"}, {"\\NG", "Ŋ", "NG"},
      // \dj \DJ \ij \IJ, as Serbian Latin, Croatian and Dutch keys write them.
      {"\\DJ urni\\'c", "Đurnić", "Durnic"}, {"{\\dj}ak", "đak", "dak"},
      {"\\IeC {\\DJ }", "Đ", "D"}, {"\\ij s", "ĳs", "ijs"}, {"\\IJ{}sel", "Ĳsel", "IJsel"},
      // Accents over Cyrillic letters: the letter they compose, where the set has it.
      {"\\`\\cyri", "ѝ", "\\`\xE8"}, {"\\`{\\cyre}", "ѐ", "\\`\xE5"},
      {"\\\"\\cyre", "ё", "\xB8"}, {"\\IeC {\\\"\\CYRE}", "Ё", "\xA8"},
      {"\\\"\\cyri", "ӥ", "\\\"\xE8"}, {"\\u\\cyri", "й", "\xE9"},
      {"\\u{\\cyru}", "ў", "\xA2"}, {"\\u\\CYRU", "Ў", "\xA1"},
      // The other letters of the Cyrillic font encodings: UTF-8 only.
      {"\\cyrschwa", "ә", kept}, {"\\CYRSCHWA", "Ә", kept}, {"\\cyrotld", "ө", kept},
      {"\\cyrghcrs", "ғ", kept}, {"\\cyrkdsc", "қ", kept}, {"\\cyrndsc", "ң", kept},
      {"\\cyrshha", "һ", kept}, {"\\CYRSHHA", "Һ", kept}, {"\\cyrzhdsc", "җ", kept},
      {"\\cyrsemisftsn", "ҍ", kept}, {"\\cyry", "ү", kept}, {"{\\cyryhcrs}", "ұ", kept},
      {"\\CYRpalochka", "Ӏ", kept}, {"\\cyrchar\\cyrabhchdsc", "ҿ", kept},
      {"\\IeC {\\cyrkbeak }", "ҡ", kept}, {"\\cyrschwa\\cyra", "әа", "\\cyrschwa\xE0"},
      // Text symbols: UTF-8 only.
      {"\\textquoteright", "’", kept}, {"\\guillemotleft x\\guillemotright", "«x»", kept},
      {"\\textemdash{}", "—", kept}, {"\\textendash", "–", kept}, {"\\textnumero~5", "№~5", kept},
      {"\\IeC {\\textquotedblleft }", "“", kept}, {"\\quotedblbase", "„", kept},
      {"\\textnumeros", kept, kept},       // another name
      // Left as written.
      {"\\cyrx", kept, kept},             // an unknown name
      {"\\cyrab", kept, kept},            // \cyra followed by a letter is another name
      {"trailing \\", kept, kept},        // a backslash at the end
      {"x\\\"", kept, kept},              // an accent at the end
      {"\\'1", kept, kept},                // an accent over no letter
      {"\\'{}", kept, kept}, {"\\^{}", kept, kept}, {"\\'{ee}", kept, kept},
      {"\\c", kept, kept}, {"\\cc", kept, kept}, {"\\c 1", kept, kept},
      {"\\oo", kept, kept}, {"\\item", kept, kept}, {"\\ssx", kept, kept},
      {"\\\\cyra", kept, kept},          // a line break, then the word cyra
      {"\\IeC {\\textbf x}", kept, kept}, {"\\textit{x}", kept, kept},
      // An accent over a letter it does not take stays; the letter is decoded. Over a
      // Cyrillic letter, UTF-8 writes the letter and the combining accent (a stress mark).
      {"\\'\\cyra", "а\xCC\x81", "\\'\xE0"}, {"\\'\\ss", "\\'ß", "\\'ss"},
  };
  const licr_letters utf8 = licr_letters_for(builtin_tables(code_page::utf8));
  const licr_letters win = licr_letters_for(builtin_tables(code_page::win));
  for (const spelling_case& c : cases) {
    expect_decoded(utf8, licr_purpose::sort_text, c.text, c.utf8, "utf8");
    expect_decoded(win, licr_purpose::sort_text, c.text, c.win, "win");
    // In UTF-8 the sort text is already the same for every spelling.
    expect_decoded(utf8, licr_purpose::same_text, c.text, c.utf8, "utf8 same");
  }
}

// In an 8-bit set the spellings of one Latin letter share one text that no other letter
// and no plain text has; Cyrillic letters are their bytes, as in the sort text.
TEST(Licr, SameTextOfEightBitSets) {
  const struct {
    const char* text;
    const char* same;
  } cases[] = {
      {"\\'e", "\\'{e}"}, {"{\\'e}", "\\'{e}"}, {"\\IeC {\\' e}", "\\'{e}"},
      {"\\'{e}", "\\'{e}"}, {"\\'E", "\\'{E}"}, {"\\`e", "\\`{e}"},
      {"\\'\\i", "\\'{i}"}, {"\\'i", "\\'{i}"}, {"\\c c", "\\c{c}"},
      {"\\ss", "{\\ss}"}, {"Stra\\ss{}e", "Stra{\\ss}e"}, {"\\IeC {\\ss }", "{\\ss}"},
      {"\\IeC {\\cyrii }", "\xB3"}, {"\\cyryat", kept},
  };
  const licr_letters win = licr_letters_for(builtin_tables(code_page::win));
  for (const auto& c : cases) expect_decoded(win, licr_purpose::same_text, c.text, c.same, "win same");
}

TEST(Licr, OtherCyrillicLettersWhereTheSetHasThem) {
  struct letter_case {
    code_page set;
    int letter;
    std::string lower, upper;  // empty: the set has no such letter
  };
  const letter_case cases[] = {
      // IBM code page 866 has Є є Ї ї Ў ў at 0xF2..0xF7 and no other of them.
      {code_page::alt, 34, "\xF3", "\xF2"}, {code_page::alt, 37, "\xF5", "\xF4"},
      {code_page::alt, 42, "\xF7", "\xF6"}, {code_page::alt, 36, "", ""},
      {code_page::alt, 44, "", ""},
      // KOI8-R has none of them.
      {code_page::koi, 34, "", ""}, {code_page::koi, 36, "", ""}, {code_page::koi, 48, "", ""},
      // CP1251 has the Ukrainian, Belarusian, Serbian and Macedonian ones, not Ѣ Ѳ Ѵ.
      {code_page::win, 33, "\x90", "\x80"}, {code_page::win, 44, "\xB4", "\xA5"},
      {code_page::win, 49, "\x9D", "\x8D"}, {code_page::win, 45, "", ""},
      {code_page::win, 47, "", ""},
      // UTF-8 has all of them.
      {code_page::utf8, 44, "ґ", "Ґ"}, {code_page::utf8, 45, "ѣ", "Ѣ"},
      {code_page::utf8, 48, "ѓ", "Ѓ"}, {code_page::utf8, 47, "ѵ", "Ѵ"},
  };
  for (const letter_case& c : cases) {
    const licr_letters letters = licr_letters_for(builtin_tables(c.set));
    EXPECT_EQ(letters.lower[c.letter], c.lower) << static_cast<int>(c.set) << " " << c.letter;
    EXPECT_EQ(letters.upper[c.letter], c.upper) << static_cast<int>(c.set) << " " << c.letter;
  }
}

// What a print form is told apart by: the form as stored when it holds no letter form,
// its decoding otherwise, and nothing when that decoding is the sort key itself.
TEST(Licr, PrintIdentity) {
  const struct {
    const char* sort;
    const char* actual;
    const char* identity;
  } cases[] = {
      {"abc", "", ""},
      {"abc", "\\textbf{abc}", "\\textbf{abc}"},
      {"\xE0\xE1", "\\cyra\\cyrb", ""},
      {"\xE0\xE1", "{\\cyra}\\IeC {\\cyrb }", ""},
      {"\xE0", "\\textbf{\\cyra}", "\\textbf\xE0"},
      {"\xE0", "\xE0", "\xE0"},  // a print form typed in letters stays one of its own
      {"Godel", "G\\\"odel", "G\\\"{o}del"},
      {"Godel", "G{\\\"o}del", "G\\\"{o}del"},
  };
  const licr_letters win = licr_letters_for(builtin_tables(code_page::win));
  for (const auto& c : cases) {
    std::string scratch;
    EXPECT_EQ(licr_print_identity(c.sort, c.actual, win, scratch), c.identity) << c.actual;
  }
}

TEST(Licr, HeadingsAreLetterForms) {
  const licr_letters win = licr_letters_for(builtin_tables(code_page::win));
  const licr_letters utf8 = licr_letters_for(builtin_tables(code_page::utf8));
  const struct {
    const licr_letters& letters;
    uint32_t letter;
    const char* heading;
  } cases[] = {
      {win, 0xC0, "{\\CYRA}"},     {win, 0xE0, "{\\cyra}"},      {win, 0xB8, "{\\cyryo}"},
      {win, 0xDF, "{\\CYRYA}"},    {win, 0xA5, "{\\CYRGUP}"},    {win, 0xB4, "{\\cyrgup}"},
      {win, 0x81, "{\\'\\CYRG}"}, {win, 0x9D, "{\\'\\cyrk}"}, {win, 'A', ""},
      {win, 0xE9, "{\\cyrishrt}"}, {utf8, 0x410, "{\\CYRA}"},    {utf8, 0x463, "{\\cyryat}"},
      {utf8, 0x40E, "{\\CYRUSHRT}"}, {utf8, 0x45C, "{\\'\\cyrk}"},
      // The letters of the font encodings, Latin letters with accents and letter commands,
      // and Cyrillic letters with an accent: characters of a UTF-8 set only.
      {utf8, 0x4D8, "{\\CYRSCHWA}"}, {utf8, 0x4D9, "{\\cyrschwa}"}, {utf8, 0x49A, "{\\CYRKDSC}"},
      {utf8, 0x4C0, "{\\CYRpalochka}"}, {utf8, 0x4CF, ""},         {utf8, 0xE9, "{\\'{e}}"},
      {utf8, 0x10C, "{\\v{C}}"},      {utf8, 0x130, "{\\.{I}}"},    {utf8, 0xC5, "{\\AA}"},
      {utf8, 0x131, "{\\i}"},         {utf8, 0x4E2, "{\\=\\CYRI}"}, {utf8, 0x4E5, "{\\\"\\cyri}"},
      {utf8, 'E', ""},                {utf8, 0x3A9, ""},             {win, 0xC9, "{\\CYRISHRT}"},
  };
  for (const auto& c : cases) EXPECT_EQ(licr_heading(c.letters, c.letter), c.heading) << c.letter;
  // A heading of the language's alphabet, letter by letter; none where a letter has no form.
  const struct {
    const licr_letters& letters;
    const char* heading;
    const char* forms;
  } texts[] = {
      {utf8, "DŽ", "D{\\v{Z}}"}, {utf8, "Ә", "{\\CYRSCHWA}"}, {utf8, "CH", ""},
      {utf8, "Ω", ""},         {win, "\xC0", "{\\CYRA}"},     {win, "A", ""},
  };
  for (const auto& t : texts) EXPECT_EQ(licr_heading_text(t.letters, t.heading), t.forms) << t.heading;
}

// The main key's heading is written in forms only when the key begins with a form that
// the set has a character for.
TEST(Licr, HeadingFromFormMarksTheEntry) {
  const licr_letters win = licr_letters_for(builtin_tables(code_page::win));
  const licr_letters utf8 = licr_letters_for(builtin_tables(code_page::utf8));
  const struct {
    const licr_letters& letters;
    const char* main_key;
    bool from_form;
  } cases[] = {
      {win, "\\IeC {\\CYRA }b", true}, {win, "{\\cyra}", true}, {win, "\\cyrchar\\cyrgup", true},
      {win, "b\\cyra", false},          {win, "\\'e", true},     {win, "\\cyryat", false},
      {utf8, "\\cyrschwa", true},        {utf8, "\\`\\cyre", true}, {utf8, "\\textbf{a}", false},
      {utf8, "\\cyryat", true},         {win, "\xC0\\cyrb", false}, {win, "plain", false},
  };
  for (const auto& c : cases) {
    std::string_view sort[key_levels] = {c.main_key, "\\cyra", "", ""};
    std::string_view actual[key_levels] = {"", "", "", ""};
    std::string decoded[key_levels];
    EXPECT_EQ(decode_licr_keys(sort, actual, decoded, c.letters), c.from_form) << c.main_key;
  }
}

}  // namespace
}  // namespace idxfmt
