// Whole runs with --licr: the same key typed in letters and in letter forms is one item,
// printed as the first of its entries in index order writes it; headings of letters that
// came from Cyrillic forms are those forms; and the LaTeX-form indexes of the shared
// corpus (../shared/corpus, beside the repository, never copied into it; the tests that
// read it are skipped without it).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/test_support.h"
#include "input/licr.h"

#ifndef IDXFMT_SOURCE_DIR
#error "IDXFMT_SOURCE_DIR must name the source tree"
#endif

namespace idxfmt {
namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::run_in_process;
using testing_support::scratch_dir;

const fs::path corpus_idx_dir = fs::path(IDXFMT_SOURCE_DIR) / ".." / "shared" / "corpus" / "idx";

// Runs the program on doc.idx (and doc.yst when a style is given) in a fresh directory;
// the .ind it wrote.
std::string index_of(std::vector<std::string> args, const std::string& idx,
                     const std::string& style = "") {
  scratch_dir dir;
  dir.write("doc.idx", idx);
  if (!style.empty()) dir.write("doc.yst", style);
  args.push_back("doc");
  const testing_support::run_result r = run_in_process(args);
  EXPECT_EQ(r.status, 0) << r.err;
  return dir.read("doc.ind");
}

const std::string preamble = "\\begin{theindex}\n";
const std::string postamble = "\n\n\\end{theindex}\n";
const std::string group_skip = "\n\n  \\indexspace\n";
const std::string item = "\n  \\item ";
const std::string subitem = "\n    \\subitem ";

struct run_case {
  const char* what;
  std::vector<std::string> args;
  std::string idx;
  std::string style;
  std::string ind;
};

void expect_runs(const std::vector<run_case>& cases) {
  for (const run_case& c : cases) EXPECT_EQ(index_of(c.args, c.idx, c.style), c.ind) << c.what;
}

// Keys equal once decoded, level by level, sort key and print form alike, are one item:
// their pages merge as if typed alike (the same page twice is written once), and the item
// prints as its first entry in index order wrote it.
TEST(LicrRuns, OneItemPerKeyHoweverTyped) {
  const std::string godel_forms =
      "\\indexentry{G\\\"odel}{3}\n"
      "\\indexentry{G{\\\"o}del}{1}\n"
      "\\indexentry{G\\IeC {\\\"o}del}{5}\n";
  const std::string abv_form = "\\IeC {\\CYRA }\\IeC {\\cyrb }\\IeC {\\cyrv }";
  expect_runs({
      {"-utf8: Russian letters and forms, Latin accents in four spellings",
       {"-utf8", "--licr"},
       "\\indexentry{" + abv_form + "}{8}\n"
       "\\indexentry{Абв}{7}\n"
       "\\indexentry{{\\CYRA}\\cyrb\\cyrv !sub}{9}\n"
       "\\indexentry{Абв!sub}{2}\n"
       "\\indexentry{Абв}{8}\n" +
           godel_forms + "\\indexentry{Gödel}{2}\n",
       "",
       preamble + item + "G{\\\"o}del, 1--3, 5" + group_skip + item + "Абв, 7, 8" + subitem +
           "sub, 2, 9" + postamble},
      {"-win: the form comes first and is printed; a plain Godel stays a key of its own",
       {"-win", "--licr"},
       "\\indexentry{" + abv_form + "}{6}\n"
       "\\indexentry{\xC0\xE1\xE2}{7}\n" +
           godel_forms + "\\indexentry{Godel}{9}\n",
       "",
       preamble + item + "Godel, 9" + item + "G{\\\"o}del, 1, 3, 5" + group_skip + item + abv_form +
           ", 6, 7" + postamble},
      {"-win without --licr: every spelling is a key of its own",
       {"-win"},
       "\\indexentry{" + abv_form + "}{6}\n"
       "\\indexentry{\xC0\xE1\xE2}{7}\n" +
           godel_forms + "\\indexentry{Godel}{9}\n",
       "",
       preamble + item + abv_form + ", 6" + group_skip + item + "G\\\"odel, 3" + item +
           "G\\IeC {\\\"o}del, 5" + item + "G{\\\"o}del, 1" + item + "Godel, 9" + group_skip + item +
           "\xC0\xE1\xE2, 7" + postamble},
  });
}

// A group whose first entry wrote its letter as a Cyrillic form is headed by that form in
// braces, in the case headings_flag asks for; one whose first entry typed the letter is
// headed by the letter, as without --licr.
TEST(LicrRuns, HeadingsOfCyrillicFormsAreForms) {
  // In CP1251: Жар 0xC6 0xE0 0xF0, Яма 0xDF 0xEC 0xE0.
  const std::string idx =
      "\\indexentry{\\IeC {\\CYRZH }\\IeC {\\cyru }\\IeC {\\cyrk }}{1}\n"
      "\\indexentry{\xC6\xE0\xF0}{2}\n"
      "\\indexentry{apple}{3}\n"
      "\\indexentry{\\cyryo\\cyrzh}{4}\n"
      "\\indexentry{\xDF\xEC\xE0}{5}\n"
      "\\indexentry{\\IeC {\\CYRYA }\\IeC {\\cyrz }\\IeC {\\cyrery }\\IeC {\\cyrk }}{6}\n";
  auto body = [](const std::string& a, const std::string& yo, const std::string& zh,
                 const std::string& ya) {
    return preamble + a + item + "apple, 3" + group_skip + yo + item + "\\cyryo\\cyrzh, 4" +
           group_skip + zh + item + "\xC6\xE0\xF0, 2" + item +
           "\\IeC {\\CYRZH }\\IeC {\\cyru }\\IeC {\\cyrk }, 1" + group_skip + ya + item +
           "\\IeC {\\CYRYA }\\IeC {\\cyrz }\\IeC {\\cyrery }\\IeC {\\cyrk }, 6" + item +
           "\xDF\xEC\xE0, 5" + postamble;
  };
  expect_runs({
      {"headings 1", {"-win", "--licr"}, idx, "headings_flag 1\n",
       body("A", "{\\CYRYO}", "\xC6", "{\\CYRYA}")},
      {"headings -1", {"-win", "--licr"}, idx, "headings_flag -1\n",
       body("a", "{\\cyryo}", "\xE6", "{\\cyrya}")},
      // CP1251 has Ї and ї but does not pair them, so the letter heads as itself.
      {"a letter the set does not pair", {"-win", "--licr"},
       "\\indexentry{\\IeC {\\cyryi }\\IeC {\\cyrzh }\\IeC {\\cyra }}{1}\n", "headings_flag 1\n",
       preamble + "{\\cyryi}" + item + "\\IeC {\\cyryi }\\IeC {\\cyrzh }\\IeC {\\cyra }, 1" +
           postamble},
  });
}

// With -g an umlaut form sorts as -g sorts "u: Kr\IeC {\"u}mmung as Kruemmung. It is not
// the key Kruemmung typed plainly nor Kr"ummung (other print forms), so each stays an item.
TEST(LicrRuns, GermanOrderReadsUmlautFormsLikeQuotes) {
  const std::string idx =
      "\\indexentry{Kr\\IeC {\\\"u}mmung}{1}\n"
      "\\indexentry{Kruemmung}{2}\n"
      "\\indexentry{Kr\"ummung}{3}\n"
      "\\indexentry{Krumm}{4}\n";
  const std::string style = "quote '+'\n";
  expect_runs({
      {"-g --licr", {"-win", "-g", "--licr"}, idx, style,
       preamble + item + "Kruemmung, 2" + item + "Kr\"ummung, 3" + item +
           "Kr\\IeC {\\\"u}mmung, 1" + item + "Krumm, 4" + postamble},
      {"-g without --licr: the quote of the form is read as -g's", {"-win", "-g"}, idx, style,
       preamble + item + "Kr\\IeC {\\\"u}mmung, 1" + item + "Kruemmung, 2" + item +
           "Kr\"ummung, 3" + item + "Krumm, 4" + postamble},
  });
}

// The Ukrainian words of tests/licr/ukrainian.idx, all in letter forms, land under
// -utf8 --licr in the order of the Ukrainian alphabet as the Ukrainian orthography
// (Ukrainskyi pravopys, 2019) gives it: А Б В Г Ґ Д Е Є Ж З И І Ї Й К Л М Н О П Р С Т У Ф
// Х Ц Ч Ш Щ Ь Ю Я; a capital before its small letter where the keys differ only so. Each
// letter heads its group as its form. (ґанок is written in two spellings, pages 1 and 21.)
TEST(LicrRuns, UkrainianFormsInAlphabetOrder) {
  const std::string idx =
      read_file((fs::path(IDXFMT_SOURCE_DIR) / "tests" / "licr" / "ukrainian.idx").string());
  ASSERT_FALSE(idx.empty());
  const std::string ind = index_of({"-utf8", "--licr"}, idx, "headings_flag 1\n");
  std::vector<int> pages;
  std::vector<std::string> headings;
  std::istringstream lines(ind);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("{\\CYR", 0) == 0) headings.push_back(line);
    for (std::size_t k = 0; k < line.size();) {
      if (line[k] < '0' || line[k] > '9') {
        ++k;
        continue;
      }
      std::size_t end = line.find_first_not_of("0123456789", k);
      if (end == std::string::npos) end = line.size();
      pages.push_back(std::stoi(line.substr(k, end - k)));
      k = end;
    }
  }
  // гай Ґалич ґанок ґудзик дім Європа єнот жито Іван ірис історія!давня історія!нова
  // їжа Їжак їжак Київ Львів Україна щастя яблуко ялина
  const std::vector<int> order = {4, 3, 1, 21, 2, 13, 10, 9, 16, 8, 7,
                                  14, 15, 6, 22, 5, 17, 18, 19, 20, 12, 11};
  EXPECT_EQ(pages, order);
  const std::vector<std::string> heads = {"{\\CYRG}",  "{\\CYRGUP}", "{\\CYRD}", "{\\CYRIE}",
                                          "{\\CYRZH}", "{\\CYRII}",  "{\\CYRYI}", "{\\CYRK}",
                                          "{\\CYRL}",  "{\\CYRU}",   "{\\CYRSHCH}", "{\\CYRYA}"};
  EXPECT_EQ(headings, heads);
}

// The last page of each item of an index in the order they are written, and its number
// of groups: keys
// typed in letter forms and the same keys typed in UTF-8 (page k holding word k in both)
// must give the same of each.
struct index_shape {
  std::vector<int> pages;
  int groups = 0;
  bool operator==(const index_shape&) const = default;
};

index_shape shape_of(const std::vector<std::string>& keys, const std::vector<std::string>& args) {
  std::string idx;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    idx += "\\indexentry{" + keys[k] + "}{" + std::to_string(k + 1) + "}\n";
  }
  const std::string ind = index_of(args, idx, "headings_flag 1\nheading_prefix \"@\"\n");
  index_shape shape;
  std::istringstream lines(ind);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("@", 0) == 0) ++shape.groups;
    const std::size_t comma = line.rfind(", ");
    if (line.rfind("  \\item ", 0) == 0 && comma != std::string::npos) {
      shape.pages.push_back(std::stoi(line.substr(comma + 2)));
    }
  }
  return shape;
}

// Serbian Latin as pdfLaTeX writes it (\DJ, \dj, \v{c}, \'c) and Bulgarian in Cyrillic
// forms with ѝ as \`\cyri: each sorts and groups as the same words typed in UTF-8.
TEST(LicrRuns, SerbianLatinAndBulgarianFormsSortLikeLetters) {
  struct fixture {
    const char* language;
    std::vector<std::string> forms;
    std::vector<std::string> letters;
  };
  const fixture fixtures[] = {
      {"Serbian Latin",
       {"\\DJ ur\\dj evi\\'c", "Dragi\\'c", "D\\v{z}aja", "\\v{C}a\\v{c}ak", "\\'Cuprija",
        "Cetinje", "\\v{S}abac", "Sombor", "\\v{Z}abalj", "Zaje\\v{c}ar", "{\\dj}ak", "Dunav"},
       {"Đurđević", "Dragić", "Džaja", "Čačak", "Ćuprija", "Cetinje", "Šabac", "Sombor",
        "Žabalj", "Zaječar", "đak", "Dunav"}},
      {"Bulgarian",
       {"\\`\\cyri", "\\cyri", "\\cyri\\cyrv\\cyra", "\\cyrishrt\\cyro\\cyrd",
        "\\cyrya\\cyrb\\cyrhrdsn\\cyrl\\cyrk\\cyra", "\\cyrsh\\cyrt\\cyre\\cyrr",
        "\\CYRS\\cyro\\cyrf\\cyri\\cyrya", "\\cyrhrdsn\\cyrg\\cyrhrdsn\\cyrl",
        "\\cyrs\\`\\cyri", "\\cyrt\\cyri"},
       {"ѝ", "и", "ива", "йод", "ябълка", "щтер", "София", "ъгъл", "сѝ", "ти"}},
  };
  for (const fixture& f : fixtures) {
    ASSERT_EQ(f.forms.size(), f.letters.size());
    const index_shape forms = shape_of(f.forms, {"-utf8", "--licr"});
    const index_shape letters = shape_of(f.letters, {"-utf8"});
    EXPECT_EQ(forms, letters) << f.language;
    EXPECT_EQ(forms.pages.size(), f.forms.size()) << f.language;
  }
  // Each form in the same index as its word is one item with both pages (the shape
  // keeps an item's last page).
  const index_shape both = shape_of({"\\DJ ur\\dj evi\\'c", "Đurđević", "\\`\\cyri", "ѝ"},
                                    {"-utf8", "--licr"});
  EXPECT_EQ(both.pages, (std::vector<int>{2, 4}));
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t k = text.find(part); k != std::string::npos; k = text.find(part, k + 1)) ++n;
  return n;
}

// The thesis index that holds some keys in UTF-8 letters and the same keys as
// \IeC {\cyrX }: "Абстрактный тип данных!TREE" is on page 7 in forms and on page 80 in
// letters, and its main key alone on pages 20 and 139 in letters.
TEST(LicrRuns, CorpusKeyInBothSpellingsIsOneItem) {
  const fs::path file = corpus_idx_dir / "ru-algorithms-data-structures.idx";
  if (!fs::exists(file)) GTEST_SKIP() << "../shared/corpus not found";
  const std::string ind = index_of({"-utf8", "--licr"}, read_file(file.string()));
  EXPECT_EQ(occurrences(ind, "\\item Абстрактный тип данных, 20, 139\n"), 1u);
  EXPECT_EQ(occurrences(ind, "\\subitem TREE, 7, 80\n"), 1u);
  EXPECT_EQ(occurrences(ind, "\\item \\IeC {\\CYRA }\\IeC {\\cyrb }"), 0u);
  // Without --licr the two spellings stay apart.
  const std::string apart = index_of({"-utf8"}, read_file(file.string()));
  EXPECT_EQ(occurrences(apart, "\\subitem TREE, 7"), 1u);
  EXPECT_EQ(occurrences(apart, "\\subitem TREE, 80"), 1u);
}

bool all_ascii(const std::string& text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// An index in LaTeX forms only (pure ASCII) gives a pure ASCII index, headings included,
// under every character set: Cyrillic headings are forms, Latin ones base letters.
TEST(LicrRuns, CorpusAsciiIndexStaysAscii) {
  const fs::path russian = corpus_idx_dir / "ru-semigroups-licr.idx";
  const fs::path german = corpus_idx_dir / "de-differentialgeometrie-licr.idx";
  if (!fs::exists(russian) || !fs::exists(german)) GTEST_SKIP() << "../shared/corpus not found";
  const std::string styles[] = {"", "headings_flag 1\n", "headings_flag -1\n"};
  for (const char* set : {"-alt", "-koi", "-win", "-utf8"}) {
    for (const std::string& style : styles) {
      const std::string ind = index_of({set, "--licr"}, read_file(russian.string()), style);
      EXPECT_TRUE(all_ascii(ind)) << set << " " << style;
      if (style == styles[1]) {
        EXPECT_EQ(occurrences(ind, "{\\CYRYA}"), 1u) << set;
      } else if (style == styles[2]) {
        EXPECT_EQ(occurrences(ind, "{\\cyrya}"), 1u) << set;
      }
    }
  }
  // The German umlauts and \ss sort by their base letters in the 8-bit sets, whose
  // headings are then Latin letters.
  for (const char* set : {"-alt", "-koi", "-win"}) {
    const std::string ind = index_of({set, "--licr"}, read_file(german.string()), styles[1]);
    EXPECT_TRUE(all_ascii(ind)) << set;
    EXPECT_EQ(occurrences(ind, "\\item \\IeC {\\\"A}quivalenz"), 1u) << set;
  }
}

// Every form that --licr reads, at the start of a key: an ASCII input gives an ASCII
// index, headings included, in every character set and under languages whose alphabets
// have letters beyond ASCII (the heading is the form of its letter, of the base letter
// for an accented form: \`\cyre is headed {\CYRE}).
TEST(LicrRuns, EveryFormHeadsInAscii) {
  const std::vector<std::string> names = licr_form_names();
  const std::string accents = "`'^\"~=.uvHckrdb";
  std::vector<std::string> keys;
  for (const std::string& name : names) {
    keys.push_back("\\" + name + " x");
    keys.push_back("\\IeC {\\" + name + " }y");
  }
  // Accents over the Cyrillic letters of the Russian alphabet (the others in small letters,
  // enough to meet every letter they compose) and over the Latin letters, whose headings
  // are their base letters unless a language has them as letters of their own.
  for (char accent : accents) {
    // The Cyrillic names come first, each small letter's before its capital's (ѓ and ќ
    // have no names of their own).
    for (int k = 0; k < 2 * (licr_cyrillic_count - 2); ++k) {
      if (k >= 2 * licr_letter_count && k % 2 == 1) continue;
      keys.push_back(std::string("\\") + accent + "\\" + names[static_cast<std::size_t>(k)] + " w");
    }
  }
  const std::size_t heading_alone = keys.size();
  for (char accent : accents) {
    for (char letter = 'A'; letter <= 'z'; letter = letter == 'Z' ? 'a' : static_cast<char>(letter + 1)) {
      keys.push_back(std::string("\\") + accent + "{" + letter + "}z");
    }
  }
  auto raw_index = [](const std::vector<std::string>& of) {
    std::string idx;
    for (std::size_t k = 0; k < of.size(); ++k) {
      idx += "\\indexentry{" + of[k] + "}{" + std::to_string(k + 1) + "}\n";
    }
    return idx;
  };
  // Each form alone, as the one key of its index, so that it heads its group.
  {
    scratch_dir dir;
    dir.write("doc.yst", "headings_flag 1\n");
    for (std::size_t k = 0; k < heading_alone; ++k) {
      const std::string& key = keys[k];
      dir.write("doc.idx", raw_index({key}));
      ASSERT_EQ(run_in_process({"-q", "-utf8", "--licr", "doc"}).status, 0);
      const std::string ind = dir.read("doc.ind");
      EXPECT_TRUE(all_ascii(ind)) << key << "\n" << ind;
    }
  }
  // All of them in one index, under languages and in the 8-bit sets.
  const std::string all = raw_index(keys);
  const std::vector<std::vector<std::string>> option_sets = {
      {"-utf8", "--licr"},
      {"-utf8", "--licr", "--lang=ru"},
      {"-utf8", "--licr", "--lang=uk"},
      {"-utf8", "--licr", "--lang=kk"},
      {"-utf8", "--licr", "--lang=sr"},
      {"-utf8", "--licr", "--lang=cs"},
      {"-utf8", "--licr", "--lang=sv"},
      {"-utf8", "--licr", "--lang=is"},
      {"-utf8", "--licr", "--lang=tr"},
      {"-utf8", "--licr", "--lang=pl"},
      {"-utf8", "--licr", "--lang=sr-Latn"},
      {"-win", "--licr"},
      {"-win", "--licr", "--lang=ru"},
      {"-koi", "--licr"},
      {"-alt", "--licr", "--lang=uk"},
  };
  for (const auto& options : option_sets) {
    for (const char* style : {"headings_flag 1\n", "headings_flag -1\n"}) {
      const std::string ind = index_of(options, all, style);
      EXPECT_TRUE(all_ascii(ind)) << options.back() << " " << style;
      // Headings in forms, not only letters typed in ASCII.
      EXPECT_NE(ind.find("\n{\\"), std::string::npos) << options.back() << " " << style;
    }
  }
  const std::string kazakh = index_of({"-utf8", "--licr", "--lang=kk"}, all, "headings_flag 1\n");
  for (const char* heading : {"\n{\\CYRSCHWA}\n", "\n{\\CYRNDSC}\n", "\n{\\CYROTLD}\n", "\n{\\CYRE}\n"}) {
    EXPECT_NE(kazakh.find(heading), std::string::npos) << heading;
  }
  const std::string czech = index_of({"-utf8", "--licr", "--lang=cs"}, all, "headings_flag 1\n");
  for (const char* heading : {"\n{\\v{C}}\n", "\n{\\v{R}}\n", "\n{\\v{Z}}\n", "\n{\\CYRE}\n"}) {
    EXPECT_NE(czech.find(heading), std::string::npos) << heading;
  }
  // The shared list of the forms' names, where it is at hand, holds no name the program
  // does not read.
  const fs::path list = fs::path(IDXFMT_SOURCE_DIR) / ".." / "shared" / "licr-names.tsv";
  if (!fs::exists(list)) GTEST_SKIP() << "../shared/licr-names.tsv not found";
  const std::set<std::string> known(names.begin(), names.end());
  std::istringstream lines(read_file(list.string()));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::string name = line.substr(0, line.find('\t'));
    EXPECT_EQ(known.count(name), 1u) << name;
  }
}

}  // namespace
}  // namespace idxfmt
