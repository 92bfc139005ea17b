// Whole runs with -utf8 on keys typed in more than one encoding of the same text: keys
// equal in their canonical form are one item, compatibility characters sort as what they
// stand for, invisible characters are passed over, a letter heads one group only, a
// byte-order mark is passed over; with and without --lang.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/test_support.h"

namespace idxfmt {
namespace {

using testing_support::run_in_process;
using testing_support::scratch_dir;

// The index of the keys (key k on page k + 1) as lines: "@X" for the heading X, and
// each item's text with its pages.
std::vector<std::string> layout(const std::vector<std::string>& keys,
                                const std::vector<std::string>& options = {}) {
  std::vector<std::string> args = {"-q", "-utf8"};
  args.insert(args.end(), options.begin(), options.end());
  const testing_support::keys_run run =
      testing_support::run_keys_raw(keys, args, "headings_flag 1\nheading_prefix \"@\"\n");
  EXPECT_EQ(run.result.status, 0) << run.result.err;
  std::vector<std::string> lines;
  for (const std::string& line : testing_support::split_lines(run.index)) {
    const std::string item = "  \\item ";
    const std::string subitem = "    \\subitem ";
    if (!line.empty() && line[0] == '@') lines.push_back(line);
    if (line.compare(0, item.size(), item) == 0) lines.push_back(line.substr(item.size()));
    if (line.compare(0, subitem.size(), subitem) == 0) lines.push_back("sub " + line.substr(subitem.size()));
  }
  return lines;
}

using lines = std::vector<std::string>;

// The items of a layout, headings left out.
lines items_of(const lines& shown) {
  lines out;
  for (const std::string& l : shown) {
    if (l.empty() || l[0] != '@') out.push_back(l);
  }
  return out;
}

struct forms_case {
  const char* what;
  std::vector<std::string> keys;
  lines expected;
};

void expect_layouts(const std::vector<forms_case>& cases) {
  for (const forms_case& c : cases) {
    EXPECT_EQ(layout(c.keys), c.expected) << c.what;
    // --lang takes its order and groups from the language, but keys that are one text
    // stay one item, with the same pages.
    lines expected_items = items_of(c.expected);
    lines items = items_of(layout(c.keys, {"--lang=ru"}));
    std::sort(expected_items.begin(), expected_items.end());
    std::sort(items.begin(), items.end());
    EXPECT_EQ(items, expected_items) << c.what << " --lang=ru";
  }
}

// The same text typed with precomposed letters (NFC) and with combining accents (NFD)
// is one item: its pages merge, and it prints as the first entry in index order (the
// one with the lower page) writes it.
TEST(Utf8Forms, CanonicallyEqualKeysAreOneItem) {
  expect_layouts({
      {"Latin, NFC first", {"café", "cafe\xCC\x81"}, {"@C", "café, 1, 2"}},
      {"Latin, NFD first", {"cafe\xCC\x81", "café"}, {"@C", "cafe\xCC\x81, 1, 2"}},
      {"Cyrillic ё", {"ёлка", "е\xCC\x88лка", "ель"}, {"@Е", "ель, 3", "@Ё", "ёлка, 1, 2"}},
      {"Cyrillic й", {"и\xCC\x86од", "йод"}, {"@Й", "и\xCC\x86од, 1, 2"}},
      {"Greek", {"ά", "α\xCC\x81", "β"}, {"@Α", "ά, 1, 2", "@Β", "β, 3"}},
      // Two accents in either order of their combining classes: one text.
      {"accent order", {"e\xCC\x81\xCC\xA3", "e\xCC\xA3\xCC\x81"}, {"@E", "e\xCC\x81\xCC\xA3, 1, 2"}},
      {"sub-level", {"x!café", "x!cafe\xCC\x81"}, {"@X", "x", "sub café, 1, 2"}},
  });
  // Print forms are compared in their canonical form too.
  const lines printed = layout({"a@café", "a@cafe\xCC\x81"});
  EXPECT_EQ(printed, (lines{"@A", "café, 1, 2"}));
}

// Compatibility characters sort as the letters and digits they stand for, each right
// after the key typed in plain letters (the key as typed is the later tie-break), and
// never head a group of their own.
TEST(Utf8Forms, CompatibilityCharactersSortAsWhatTheyStandFor) {
  expect_layouts({
      {"ligature", {"ﬁnal", "final", "finale", "fz"}, {"@F", "final, 2", "ﬁnal, 1", "finale, 3", "fz, 4"}},
      {"superscript", {"m²", "m2", "m3", "ma"}, {"@M", "m2, 2", "m², 1", "m3, 3", "ma, 4"}},
      {"subscript", {"H₂O", "H2O", "Ha"}, {"@H", "H2O, 2", "H₂O, 1", "Ha, 3"}},
      {"ordinal", {"IVᵉ", "IVe", "IVf"}, {"@I", "IVe, 2", "IVᵉ, 1", "IVf, 3"}},
      {"script l", {"ℓ", "l", "m"}, {"@L", "l, 2", "ℓ, 1", "@M", "m, 3"}},
      {"fullwidth", {"ＡＢ", "AB", "AC"}, {"@A", "AB, 2", "ＡＢ, 1", "AC, 3"}},
      {"circled digit", {"①", "1", "2"}, {"@Numbers", "1, 2", "①, 1", "2, 3"}},
      // Symbols keep their own form: № is no letter N, a no-break space no blank.
      {"numero", {"№ 5", "No 5"}, {"@Symbols", "№ 5, 1", "@N", "No 5, 2"}},
  });
}

// A letter heads one group only: µ (the micro sign) and the Greek symbol variants are
// the Greek letters they stand for, in the Greek letters' groups.
TEST(Utf8Forms, EveryHeadingOnce) {
  expect_layouts({
      {"micro sign", {"µg", "μ", "Zebra", "ν"}, {"@Z", "Zebra, 3", "@Μ", "μ, 2", "µg, 1", "@Ν", "ν, 4"}},
      {"beta symbol", {"ϐ", "β", "γ"}, {"@Β", "β, 2", "ϐ, 1", "@Γ", "γ, 3"}},
      {"theta symbol", {"ϑa", "θ"}, {"@Θ", "θ, 2", "ϑa, 1"}},
      {"phi pi kappa rho", {"ϕ", "ϖ", "ϰ", "ϱ"}, {"@Κ", "ϰ, 3", "@Π", "ϖ, 2", "@Ρ", "ϱ, 4", "@Φ", "ϕ, 1"}},
  });
}

// The default-ignorable characters are passed over, at the start of a key (where they
// would otherwise head a group of their own) and inside it: the key is the one without
// them. A key that begins with a combining mark stands among the symbols.
TEST(Utf8Forms, InvisibleCharactersArePassedOver) {
  const char* const invisible[] = {"\xE2\x80\x8B", "\xE2\x80\x8C", "\xE2\x80\x8D", "\xE2\x80\x8E",
                                   "\xE2\x80\x8F", "\xE2\x81\xA0", "\xEF\xBB\xBF", "\xC2\xAD"};
  for (const std::string x : invisible) {
    SCOPED_TRACE(testing::PrintToString(x));
    EXPECT_EQ(layout({x + "apple", "apple", "berry"}), (lines{"@A", x + "apple, 1, 2", "@B", "berry, 3"}));
    EXPECT_EQ(layout({"ap" + x + "ple", "apple"}), (lines{"@A", "ap" + x + "ple, 1, 2"}));
    EXPECT_EQ(layout({"apple", x + "apple"}), (lines{"@A", "apple, 1, 2"}));
    // A key of nothing but the character is kept (not dropped as an empty level), among
    // the symbols rather than under a heading that shows nothing.
    EXPECT_EQ(layout({x}), (lines{"@Symbols", x + ", 1"}));
  }
  EXPECT_EQ(layout({"\xCC\x81x", "x", "*"}), (lines{"@Symbols", "*, 3", "\xCC\x81x, 1", "@X", "x, 2"}));
}

// Letters with no decomposition sort where the root collation files them: ð as an
// accented d, ŋ right after n; each under the group of that letter.
TEST(Utf8Forms, LettersWithoutBaseLetterFollowTheirBaseLetter) {
  expect_layouts({
      {"eth", {"ða", "dz", "da", "e"}, {"@D", "da, 3", "ða, 1", "dz, 2", "@E", "e, 4"}},
      {"eng", {"ŋa", "nz", "o"}, {"@N", "nz, 2", "ŋa, 1", "@O", "o, 3"}},
      {"names", {"Güzel", "Guðmundur"}, {"@G", "Guðmundur, 2", "Güzel, 1"}},
      {"open e", {"ɛb", "ez", "f"}, {"@E", "ez, 2", "ɛb, 1", "@F", "f, 3"}},
  });
}

// A byte-order mark at the start of an input or style file: passed over under -utf8,
// line numbers as before; without -utf8 the input gets the UTF-8 hint.
TEST(Utf8Forms, ByteOrderMark) {
  const std::string bom = "\xEF\xBB\xBF";
  {
    scratch_dir dir;
    dir.write("doc.idx", bom + "\\indexentry{alpha}{1}\n\\indexentry{beta}{x!}\n");
    dir.write("doc.yst", bom + "headings_flag 1\n");
    const testing_support::run_result r = run_in_process({"-q", "-utf8", "doc"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dir.read("doc.ind"),
              "\\begin{theindex}\nA\n  \\item alpha, 1\n\n\\end{theindex}\n");
    const std::string ilg = dir.read("doc.ilg");
    EXPECT_NE(ilg.find("done (1 attributes redefined, 0 ignored)."),
              std::string::npos) << ilg;
    EXPECT_NE(ilg.find("(file = doc.idx, line = 2)"), std::string::npos) << ilg;
    EXPECT_EQ(ilg.find("Unknown index keyword"), std::string::npos) << ilg;
  }
  {
    scratch_dir dir;
    dir.write("doc.idx", bom + "\\indexentry{alpha}{1}\n\\indexentry{beta}{2}\n");
    const testing_support::run_result r = run_in_process({"-q", "doc"});
    EXPECT_EQ(r.status, 0);
    const std::string ilg = dir.read("doc.ilg");
    EXPECT_NE(ilg.find("Hint: doc.idx looks like UTF-8 text; run with -utf8.\n"), std::string::npos) << ilg;
    EXPECT_NE(ilg.find("(file = doc.idx, line = 1)"), std::string::npos) << ilg;
  }
}

}  // namespace
}  // namespace idxfmt
