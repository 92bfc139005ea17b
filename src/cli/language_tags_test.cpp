// Language tags as typed on the command line and in a style file: every language ICU
// knows is accepted (one without collation data of its own sorted by the common Unicode
// order, as the transcript says), and a tag that names no language stops the run with
// the tag meant, when one is near.
#include "charset/language_tags.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/test_support.h"

namespace idxfmt {
namespace {

using testing_support::run_in_process;
using testing_support::run_keys;
using testing_support::scratch_dir;
using testing_support::shown_index;
using testing_support::split_words;

const std::string usage =
    "Usage: idxfmt [-win|-koi|-alt] [-ilqrcgz] [-s sty] [-o ind] [-t log] [-p num] [idx0 idx1 ...]\n";

TEST(LanguageTags, LanguagesWithoutAnOrderOfTheirOwnSortAsTheCommonOrder) {
  // Basque, Latin, Asturian, Tatar, Tajik, Scottish Gaelic, Maori, Somali, Tigrinya: ICU
  // names them but has no collation of their own; their keys come out as under und.
  const std::vector<std::string> keys = split_words(
      "zubi \xC3\xB1" "abar nabar \xC3\xA1rbol abar \xD3\x99\xD0\xBB\xD0\xB5\xD0\xBC \xD0\xB0\xD0\xBB\xD0\xBC\xD0\xB0 "
      "\xE1\x88\x80\xE1\x88\x8D 12 !x Zubi");
  const shown_index common = run_keys(keys, {"-q", "-utf8", "--lang=und"});
  ASSERT_EQ(common.err, "");
  ASSERT_FALSE(common.items.empty());
  scratch_dir dir;
  dir.write("in.idx", "\\indexentry{a}{1}\n");
  for (const char* tag : {"eu", "la", "ast", "tt", "tg", "gd", "mi", "so", "ti", "eu-ES", "EU"}) {
    SCOPED_TRACE(tag);
    const shown_index shown = run_keys(keys, {"-q", "-utf8", std::string("--lang=") + tag});
    EXPECT_EQ(shown.err, "");
    EXPECT_EQ(shown.items, common.items);
    EXPECT_EQ(shown.headings, common.headings);
    const auto result = run_in_process({"-q", std::string("--lang=") + tag, "in.idx"});
    EXPECT_EQ(result.status, 0);
    const std::string transcript = dir.read("in.ilg");
    EXPECT_NE(transcript.find(std::string("\nLanguage ") + tag +
                              " has no order of its own; keys are sorted in the common Unicode order.\n"),
              std::string::npos)
        << transcript;
  }
  // A language with an order of its own, und, and a fallback to a language's own order
  // say nothing of the kind.
  for (const char* tag : {"cs", "und", "se", "de-AT"}) {
    SCOPED_TRACE(tag);
    ASSERT_EQ(run_in_process({"-q", std::string("--lang=") + tag, "in.idx"}).status, 0);
    EXPECT_EQ(dir.read("in.ilg").find("has no order of its own"), std::string::npos);
  }
  // The style file's language line is taken the same way.
  dir.write("in.yst", "language \"eu\"\n");
  ASSERT_EQ(run_in_process({"-q", "in"}).status, 0);
  EXPECT_NE(dir.read("in.ilg").find("\nLanguage eu has no order of its own;"), std::string::npos);
}

// A language's second code (the bibliographic cze, ger) is sorted by the order of its
// own code, and the transcript says so.
TEST(LanguageTags, SecondCodesOfALanguageUseItsOrder) {
  const std::vector<std::string> keys = split_words("chata hrad cesta \xC4\x8D" "aj \xC5\x99" "eka rak");
  const shown_index czech = run_keys(keys, {"-q", "--lang=cs"});
  ASSERT_EQ(czech.err, "");
  const shown_index second = run_keys(keys, {"-q", "--lang=cze"});
  EXPECT_EQ(second.err, "");
  EXPECT_EQ(second.items, czech.items);
  EXPECT_EQ(second.headings, czech.headings);
  EXPECT_NE(second.items, run_keys(keys, {"-q", "--lang=und"}).items);
  scratch_dir dir;
  dir.write("in.idx", "\\indexentry{a}{1}\n");
  for (const auto& [tag, used] : {std::pair<std::string, std::string>{"cze", "cs"}, {"ger", "de"}}) {
    ASSERT_EQ(run_in_process({"-q", "--lang=" + tag, "in.idx"}).status, 0);
    EXPECT_NE(dir.read("in.ilg").find("\nLanguage " + tag + " is sorted and headed as " + used + ".\n"),
              std::string::npos);
  }
}

TEST(LanguageTags, MistypedTagsStopWithTheTagMeant) {
  struct mistyped {
    const char* tag;
    const char* message;
    const char* hint;  // empty: none
  };
  const mistyped cases[] = {
      // Country codes: their main language.
      {"cz", "Unknown language tag cz.\n", "Hint: cz names no language; did you mean cs (Czech)?\n"},
      {"ua", "Unknown language tag ua.\n", "Hint: ua names no language; did you mean uk (Ukrainian)?\n"},
      {"gr", "Unknown language tag gr.\n", "Hint: gr names no language; did you mean el (Greek)?\n"},
      {"dk", "Unknown language tag dk.\n", "Hint: dk names no language; did you mean da (Danish)?\n"},
      {"jp", "Unknown language tag jp.\n", "Hint: jp names no language; did you mean ja (Japanese)?\n"},
      {"cn", "Unknown language tag cn.\n", "Hint: cn names no language; did you mean zh (Chinese)?\n"},
      {"CZ", "Unknown language tag CZ.\n", "Hint: CZ names no language; did you mean cs (Czech)?\n"},
      // A language's English name or its own.
      {"russian", "Unknown language tag russian.\n",
       "Hint: russian names no language; did you mean ru (Russian)?\n"},
      {"Deutsch", "Unknown language tag Deutsch.\n",
       "Hint: Deutsch names no language; did you mean de (German)?\n"},
      {"\xC4\x8D" "e\xC5\xA1tina", "Malformed language tag \xC4\x8D" "e\xC5\xA1tina.\n",
       "Hint: \xC4\x8D" "e\xC5\xA1tina names no language; did you mean cs (Czech)?\n"},
      // POSIX locale names.
      {"cs_CZ", "Malformed language tag cs_CZ.\n",
       "Hint: cs_CZ names no language; did you mean cs-CZ (Czech)?\n"},
      {"cs_CZ.UTF-8", "Malformed language tag cs_CZ.UTF-8.\n",
       "Hint: cs_CZ.UTF-8 names no language; did you mean cs-CZ (Czech)?\n"},
      {"cs.UTF-8", "Malformed language tag cs.UTF-8.\n",
       "Hint: cs.UTF-8 names no language; did you mean cs (Czech)?\n"},
      {"de_DE@euro", "Malformed language tag de_DE@euro.\n",
       "Hint: de_DE@euro names no language; did you mean de-DE (German)?\n"},
      // Nothing near.
      {"xx", "Unknown language tag xx.\n", ""},
      {"qq-Latn", "Unknown language tag qq-Latn.\n", ""},
      {"xx_YY", "Malformed language tag xx_YY.\n", ""},
      {"C.UTF-8", "Malformed language tag C.UTF-8.\n", ""},
      {"12", "Malformed language tag 12.\n", ""},
  };
  scratch_dir dir;
  dir.write("in.idx", "\\indexentry{a}{1}\n");
  for (const mistyped& c : cases) {
    SCOPED_TRACE(c.tag);
    const auto result = run_in_process({std::string("--lang=") + c.tag, "in.idx"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.message + std::string(c.hint) + usage);
    EXPECT_FALSE(dir.exists("in.ind"));
    // -q keeps the hint off.
    EXPECT_EQ(run_in_process({"-q", std::string("--lang=") + c.tag, "in.idx"}).err, c.message + usage);
  }
  // The style file's language line gets the same hint.
  dir.write("in.yst", "language \"russian\"\n");
  const auto styled = run_in_process({"in"});
  EXPECT_EQ(styled.status, 1);
  EXPECT_NE(styled.err.find("Unknown language tag russian.\n"
                            "Hint: russian names no language; did you mean ru (Russian)?\n" + usage),
            std::string::npos)
      << styled.err;
}

// A language named without a code page option reads the keys as UTF-8; with -win,
// -koi or -alt as that code page's letters, as before.
TEST(LanguageTags, ALanguageReadsUtf8UnlessACodePageIsNamed) {
  struct reading_case {
    std::vector<std::string> keys;
    std::vector<std::string> options;
    std::string style_extra;
    std::vector<std::string> headings;
  };
  const std::vector<std::string> czech = split_words("\xC4\x8D" "aj cesta chata hrad");
  const std::vector<std::string> czech_headings = split_words("C \xC4\x8C H CH");
  // Under --licr a heading whose letter came from a letter form is written as a form.
  const std::vector<std::string> licr_headings = {"C", "{\\v{C}}", "H", "CH"};
  const std::vector<std::string> mixed = split_words("abc \xD0\xB0\xD0\xB1\xD0\xB2");
  // \xA0 is а in CP866, \xE0 in CP1251.
  const reading_case cases[] = {
      {czech, {"--lang=cs"}, "", czech_headings},
      {czech, {"-utf8", "--lang=cs"}, "", czech_headings},
      {czech, {}, "language \"cs\"\n", czech_headings},
      {split_words("\\v{c}aj cesta chata hrad"), {"--licr"}, "language \"cs\"\n", licr_headings},
      {split_words("\\v{c}aj cesta chata hrad"), {"--licr", "--lang=cs"}, "", licr_headings},
      // -z goes to the UTF-8 set, before --lang or after it.
      {mixed, {"--lang=cs"}, "", split_words("A \xD0\x90")},
      {mixed, {"--lang=cs", "-z"}, "", split_words("\xD0\x90 A")},
      {mixed, {"-z", "--lang=cs"}, "", split_words("\xD0\x90 A")},
      {mixed, {"-z"}, "language \"cs\"\n", split_words("\xD0\x90 A")},
      // A code page option keeps its reading (Russian puts Cyrillic first).
      {{"\xA0\xA1", "abc"}, {"-alt", "--lang=ru"}, "", split_words("\x80 A")},
      {{"\xE0\xE1", "abc"}, {"--lang=ru", "-win"}, "", split_words("\xC0 A")},
      {{"\xE0\xE1", "abc"}, {"-win"}, "language \"ru\"\n", split_words("\xC0 A")},
  };
  for (const reading_case& c : cases) {
    std::string shown_args;
    for (const std::string& a : c.options) shown_args += a + " ";
    SCOPED_TRACE(shown_args + c.style_extra);
    std::vector<std::string> options = {"-q"};
    options.insert(options.end(), c.options.begin(), c.options.end());
    const shown_index shown = run_keys(c.keys, options, c.style_extra);
    EXPECT_EQ(shown.err, "");
    EXPECT_EQ(shown.headings, c.headings);
  }
}

TEST(LanguageTags, ScriptsAndTheirLikelyLanguages) {
  EXPECT_EQ(likely_language_of_script("Hani"), "zh");
  EXPECT_EQ(likely_language_of_script("Hira"), "ja");
  EXPECT_EQ(likely_language_of_script("Hang"), "ko");
  EXPECT_EQ(likely_language_of_script("Thai"), "th");
  EXPECT_TRUE(language_has_name("eu"));
  EXPECT_TRUE(language_has_name("ast"));
  EXPECT_FALSE(language_has_name("cz"));
  EXPECT_FALSE(language_has_name(""));
}

}  // namespace
}  // namespace idxfmt
