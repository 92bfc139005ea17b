// Hints for an input read the wrong way: every fixture under every character set, the
// texts of the hint lines, and surveys taken in pieces.
#include "input/reading_hint.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>

namespace idxfmt {
namespace {

std::string fixture(const std::string& name) {
  std::ifstream in(std::string(IDXFMT_SOURCE_DIR) + "/tests/hints/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

constexpr code_page every_set[] = {code_page::alt, code_page::koi, code_page::win, code_page::utf8};

const char* set_name(code_page cp) {
  switch (cp) {
    case code_page::alt: return "alt";
    case code_page::koi: return "koi";
    case code_page::win: return "win";
    case code_page::utf8: break;
  }
  return "utf8";
}

// Each fixture is text in one code page (none for ASCII-only and for text in no code
// page the program knows): every other character set in force gets a hint naming that
// code page, and its own gets none.
TEST(ReadingHint, CodePageOfEachFixture) {
  struct fixture_case {
    const char* file;
    std::optional<code_page> written_in;
  };
  const fixture_case cases[] = {
      {"russian-utf8.idx", code_page::utf8},
      {"russian-cp1251.idx", code_page::win},
      {"russian-koi8r.idx", code_page::koi},
      {"russian-cp866.idx", code_page::alt},
      {"ukrainian-cp1251.idx", code_page::win},
      // German in ISO 8859-1: accented letters one at a time between ASCII letters.
      {"german-latin1.idx", std::nullopt},
      {"ascii.idx", std::nullopt},
      {"licr.idx", std::nullopt},
  };
  for (const fixture_case& c : cases) {
    const std::string bytes = fixture(c.file);
    for (code_page in_force : every_set) {
      for (bool licr_on : {false, true}) {
        const reading_hints hints = find_reading_hints(bytes, in_force, licr_on);
        std::optional<code_page> expected = c.written_in;
        if (expected == in_force) expected.reset();
        EXPECT_EQ(hints.text_code_page, expected) << c.file << " read as " << set_name(in_force);
      }
    }
  }
}

TEST(ReadingHint, LetterFormsOnlyWithoutLicr) {
  struct forms_case {
    std::string text;
    bool forms;
  };
  const forms_case cases[] = {
      {fixture("licr.idx"), true},
      // Latin letters with accents, also inside \IeC: no Cyrillic letter form.
      {fixture("licr-german.idx"), false},
      {"\\indexentry{\\cyrchar\\cyrya}{1}\n", true},
      {"\\indexentry{\\IeC {\\'\\cyrk }}{1}\n", true},     // the Macedonian kje
      {"\\indexentry{\\IeC {\\'e}t\\'e}{1}\n", false},
      {"\\indexentry{\\cyrya}{1}\n", true},                 // bare, at the end of a key
      {"\\indexentry{{\\CYRSHCH}}{1}\n", true},             // braced, upper case
      {"\\indexentry{\\cyrx \\CYRa \\Cyra}{1}\n", false},   // no such letter names
      {"\\indexentry{\\cyrillic}{1}\n", false},             // a longer macro name
      {"\\indexentry{\\textbf{\\IeC{\\CYRA}}}{1}\n", true},  // after another command
      {"\\indexentry{\\'\\CYRG}{1}\n", true},               // the Macedonian gje, bare
      {"\\indexentry{\\c c \\'e \\v s}{1}\n\\", false},      // accents; a backslash at the end
      {fixture("ascii.idx"), false},
  };
  for (const forms_case& c : cases) {
    for (code_page in_force : every_set) {
      EXPECT_EQ(find_reading_hints(c.text, in_force, false).licr_forms, c.forms) << c.text;
      EXPECT_FALSE(find_reading_hints(c.text, in_force, true).licr_forms) << c.text;
    }
  }
}

// UTF-8 text of any script is UTF-8 text: read in an 8-bit code page it gets the hint,
// read as UTF-8 none.
TEST(ReadingHint, UnicodeTextWithoutCyrillicLettersGetsTheUtf8Hint) {
  const std::string cases[] = {
      "\\indexentry{\xC3\x84quivalenz}{3}\n\\indexentry{Ma\xC3\x9F}{3}\n",  // Äquivalenz, Maß
      "\\indexentry{\xE6\x8E\x92\xE7\x89\x88}{3}\n",                // 排版
      "\\indexentry{\xD2\x82 sign \xD2\x82}{3}\n",                   // ҂, a Cyrillic sign
      "\\indexentry{a\xE2\x80\x94" "b}{3}\n\\indexentry{\xC3\xA9t\xC3\xA9}{4}\n",  // a—b, été
  };
  for (const std::string& text : cases) {
    for (code_page in_force : every_set) {
      const reading_hints hints = find_reading_hints(text, in_force, false);
      if (in_force == code_page::utf8) {
        EXPECT_FALSE(hints.any()) << text;
      } else {
        EXPECT_EQ(hints.text_code_page, code_page::utf8) << text;
      }
    }
  }
  // One character of another script is UTF-8 text unless it reads as letters of the
  // code page in force: an em dash is тАФ in CP866, but no letters in KOI8-R or CP1251;
  // one accented capital is letters in none.
  struct one_character {
    std::string text;
    code_page in_force;
    bool hint;
  };
  const std::string dash = "\\indexentry{a\xE2\x80\x94" "b}{3}\n";
  const std::string accent = "\\indexentry{\xC3\x89mile}{3}\n";  // Émile
  const one_character one_character_cases[] = {
      {dash, code_page::alt, false},  {dash, code_page::koi, true},    {dash, code_page::win, true},
      {dash, code_page::utf8, false}, {accent, code_page::alt, true},  {accent, code_page::koi, true},
      {accent, code_page::win, true}, {accent, code_page::utf8, false},
      // Russian letters that happen to be one UTF-8 character, in their own code page:
      // сам in CP866 (U+182C), её in KOI8-R (U+0163), Вё in CP1251 (U+00B8).
      {"\\indexentry{\xE1\xA0\xAC}{1}\n", code_page::alt, false},
      {"\\indexentry{\xC5\xA3}{1}\n", code_page::koi, false},
      {"\\indexentry{\xC2\xB8}{1}\n", code_page::win, false},
  };
  for (const one_character& c : one_character_cases) {
    EXPECT_EQ(find_reading_hints(c.text, c.in_force, false).text_code_page,
              c.hint ? std::optional<code_page>(code_page::utf8) : std::nullopt)
        << c.text << static_cast<int>(c.in_force);
  }
  // ...one Cyrillic letter is: Ukrainian і (U+0456).
  EXPECT_EQ(find_reading_hints("\\indexentry{\xD1\x96}{1}\n", code_page::win, false).text_code_page,
            code_page::utf8);
}

// A few high bytes or short runs of them prove nothing.
TEST(ReadingHint, ShortRunsOfHighBytesGetNoHint) {
  const std::string cases[] = {
      "\\indexentry{caf\xE9}{1}\n\\indexentry{na\xEFve}{2}\n",   // ISO 8859-1 accents
      "\\indexentry{\xEE\xEE}{1}\n",                             // оо in CP1251: runs of 2
      "\\indexentry{\xF0}{1}\n\\indexentry{\xC0}{2}\n",
  };
  for (const std::string& text : cases) {
    for (code_page in_force : every_set) {
      EXPECT_FALSE(find_reading_hints(text, in_force, false).any()) << text;
    }
  }
}

TEST(ReadingHint, Lines) {
  struct lines_case {
    reading_hints hints;
    std::string lines;
  };
  const lines_case cases[] = {
      {{code_page::utf8, false}, "Hint: doc.idx looks like UTF-8 text; run with -utf8.\n"},
      {{code_page::win, false}, "Hint: doc.idx looks like CP1251 text; run with -win.\n"},
      {{code_page::koi, false}, "Hint: doc.idx looks like KOI8-R text; run with -koi.\n"},
      {{code_page::alt, false}, "Hint: doc.idx looks like CP866 text; run with -alt.\n"},
      {{std::nullopt, true},
       "Hint: doc.idx holds LaTeX letter forms such as \\cyra; run with --licr.\n"},
      {{code_page::utf8, true},
       "Hint: doc.idx looks like UTF-8 text; run with -utf8.\n"
       "Hint: doc.idx holds LaTeX letter forms such as \\cyra; run with --licr.\n"},
      {{std::nullopt, false}, ""},
  };
  for (const lines_case& c : cases) EXPECT_EQ(reading_hint_lines("doc.idx", c.hints), c.lines);
}

// Well-formed UTF-8 first, then text in a code page: the bytes of the UTF-8 part count
// for the code page's score once the text turns out not to be UTF-8, and a short UTF-8
// line does not hide the code page of the rest.
std::string utf8_line_then_koi8r() {
  const std::string utf8 = fixture("russian-utf8.idx");
  return utf8.substr(0, utf8.find('\n') + 1) + fixture("russian-koi8r.idx");
}

// KOI8-R words (она, он) after 0 to 8 ASCII bytes, so that their first letter falls
// at each place of an eight-byte word and the run ends at each place after it; the
// lines also cross words at every other place.
std::string koi8r_words_after(std::size_t lead, std::string_view word) {
  std::string text(lead, 'x');
  for (int line = 0; line < 6; ++line) {
    text.append("\\indexentry{").append(word).append(" ").append(word).append("}{1}\n");
  }
  return text;
}

// Runs of three Russian letters average three (the least for a hint); runs of two do
// not. A byte skipped, or a run counted twice, at any place of a word changes the hint.
TEST(ReadingHint, RunsAtEveryPlaceOfAWord) {
  struct runs_case {
    std::string_view word;
    std::optional<code_page> hint;
  };
  const runs_case cases[] = {
      {"\xCF\xCE\xC1", code_page::koi},  // она: a hint naming KOI8-R
      {"\xCF\xCE", std::nullopt},         // он: runs of two
  };
  for (const runs_case& c : cases) {
    for (std::size_t lead = 0; lead <= 8; ++lead) {
      const std::string text = koi8r_words_after(lead, c.word);
      EXPECT_EQ(find_reading_hints(text, code_page::alt, false).text_code_page, c.hint) << lead;
    }
  }
}

// After a Cyrillic letter, UTF-8 text is read four two-byte characters at a time: a
// sequence that is not UTF-8 at any place of such a word (an overlong lead, a lead
// without its continuation, a lone continuation) ends the UTF-8 hint, and the lowest
// and highest two-byte leads keep it.
TEST(ReadingHint, Utf8WordsBrokenAtEveryPlace) {
  struct pair_case {
    std::string pair;
    bool utf8;
  };
  const pair_case cases[] = {
      {"\xC0\x80", false}, {"\xC1\xBF", false}, {"\xD0\x41", false},
      {"\x80\x80", false}, {"\xC2\x80", true},  {"\xDF\xBF", true},
  };
  const std::string ya = "\xD1\x8F";  // я
  for (const pair_case& c : cases) {
    // Runs long enough to be looked at sixteen and eight bytes at a time.
    for (std::size_t place = 0; place < 20; ++place) {
      std::string run;
      for (std::size_t k = 0; k < 20; ++k) run += k == place ? c.pair : ya;
      const std::string text = "\\indexentry{" + ya + "}{1}\n\\indexentry{" + run + "}{2}\n";
      const reading_hints hints = find_reading_hints(text, code_page::alt, false);
      EXPECT_EQ(hints.text_code_page == code_page::utf8, c.utf8) << c.pair << " at " << place;
    }
  }
}

// UTF-8 lines of one Cyrillic letter (Ю: a run of two bytes from 0x80 up), then CP866
// lines of two four-letter words (окно окно): with twice as many UTF-8 lines as CP866
// ones the runs average three, the least for a hint, and one UTF-8 line more takes the
// hint away. So every byte and every run of the UTF-8 part counts, once the text turns
// out not to be UTF-8, exactly as a byte or a run of the rest.
std::string utf8_letters_then_cp866_words(int utf8_lines, int cp866_lines) {
  std::string text;
  for (int k = 0; k < utf8_lines; ++k) text += "\\indexentry{\xD0\xAE}{1}\n";
  for (int k = 0; k < cp866_lines; ++k) text += "\\indexentry{\xAE\xAA\xAD\xAE \xAE\xAA\xAD\xAE}{2}\n";
  return text;
}

TEST(ReadingHint, RunsOfTheUtf8PartCountOnceItIsBroken) {
  const reading_hints at_three = find_reading_hints(utf8_letters_then_cp866_words(20, 10), code_page::utf8, false);
  EXPECT_EQ(at_three.text_code_page, code_page::alt);
  const reading_hints below = find_reading_hints(utf8_letters_then_cp866_words(21, 10), code_page::utf8, false);
  EXPECT_EQ(below.text_code_page, std::nullopt);
}

TEST(ReadingHint, Utf8LineBeforeCodePageText) {
  const reading_hints hints = find_reading_hints(utf8_line_then_koi8r(), code_page::utf8, false);
  EXPECT_EQ(hints.text_code_page, code_page::koi);
}

// A survey taken in two pieces, split anywhere (inside a UTF-8 character, inside a
// letter form's name, before or after the first byte that is not UTF-8), decides
// exactly as one taken at once.
TEST(ReadingHint, PiecesDecideAsTheWhole) {
  const std::string texts[] = {
      fixture("russian-utf8.idx"),
      fixture("russian-koi8r.idx"),
      fixture("licr.idx"),
      fixture("german-latin1.idx"),
      utf8_line_then_koi8r(),
      // Runs of high bytes and letter forms at each place of an eight-byte word.
      koi8r_words_after(0, "\xCF\xCE\xC1") + "\\indexentry{\\cyra}{1}\n",
      koi8r_words_after(3, "\xCF\xCE") + "\\indexentry{x\\cyra}{1}\n",
      koi8r_words_after(5, "\xCF\xCE\xC1\xCF"),
      utf8_letters_then_cp866_words(20, 10),
  };
  for (const std::string& text : texts) {
    for (code_page in_force : every_set) {
      const reading_hints whole = find_reading_hints(text, in_force, false);
      for (std::size_t split = 0; split <= text.size(); ++split) {
        reading_survey survey(text);
        survey.advance(split);
        survey.advance(text.size());
        const reading_hints pieces = survey.verdict(in_force, false);
        EXPECT_EQ(pieces.text_code_page, whole.text_code_page) << split;
        EXPECT_EQ(pieces.licr_forms, whole.licr_forms) << split;
      }
    }
  }
}

}  // namespace
}  // namespace idxfmt
