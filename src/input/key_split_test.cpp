// Key splitting: levels, print forms and encapsulators, the quote and escape rules,
// the gap rules, -c and -g, the four-level notice, and every rejection message.
#include "input/key_split.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "base/transcript_test_support.h"

namespace idxfmt {
namespace {

constexpr char notice[] =
    "\nWARNING: if you really want to use four levels, \n"
    "you should define \\subsubsubitem command that is missing in standard LaTeX.\n"
    "If not, just ignore this message.\n";

struct split_fixture : testing_support::memory_diagnostics {
  style_params style;
  run_options options;
  entry_store store;
  index_entry e;
  refusal why;

  split_fixture() { d.dots_pending = false; }

  bool split(std::string_view first_argument) {
    e = index_entry();
    why.message.clear();
    return split_key(d, style, options, store, first_argument, e, why);
  }
};

struct key_case {
  std::string argument;
  std::array<const char*, 4> sort_key;
  std::array<const char*, 4> actual_key;
  const char* encap;
};

void expect_fields(const index_entry& e, const key_case& c) {
  for (int level = 0; level < key_levels; ++level) {
    EXPECT_EQ(e.sort_key(level), c.sort_key[level]) << "sort key level " << level;
    EXPECT_EQ(e.actual_key(level), c.actual_key[level]) << "print text level " << level;
  }
  EXPECT_EQ(e.encap_text(), c.encap);
}

class KeySplitAccepted : public ::testing::TestWithParam<key_case> {};

TEST_P(KeySplitAccepted, FillsKeyFields) {
  const key_case& c = GetParam();
  split_fixture f;
  ASSERT_TRUE(f.split(c.argument)) << f.why.message;
  expect_fields(f.e, c);
  EXPECT_EQ(f.d.counters.file_rejected, 0);
}

INSTANTIATE_TEST_SUITE_P(
    DefaultCharacters, KeySplitAccepted,
    ::testing::Values(
        key_case{"apple", {"apple", "", "", ""}, {"", "", "", ""}, ""},
        key_case{"a!b@B!c|see{x}", {"a", "b", "c", ""}, {"", "B", "", ""}, "see{x}"},
        key_case{"a@A!b@B!c@C!d@D|e", {"a", "b", "c", "d"}, {"A", "B", "C", "D"}, "e"},
        key_case{"a!", {"a", "", "", ""}, {"", "", "", ""}, ""},
        key_case{"a!b!", {"a", "b", "", ""}, {"", "", "", ""}, ""},
        key_case{"a|", {"a", "", "", ""}, {"", "", "", ""}, ""},
        key_case{"a|(textbf", {"a", "", "", ""}, {"", "", "", ""}, "(textbf"},
        key_case{"a|)", {"a", "", "", ""}, {"", "", "", ""}, ")"},
        // The quote makes the next character literal and is left out.
        key_case{"a\"!b", {"a!b", "", "", ""}, {"", "", "", ""}, ""},
        key_case{"a\"@b\"|c", {"a@b|c", "", "", ""}, {"", "", "", ""}, ""},
        key_case{"\"\"", {"\"", "", "", ""}, {"", "", "", ""}, ""},
        key_case{"a|b\"|c", {"a", "", "", ""}, {"", "", "", ""}, "b|c"},
        // An odd run of escapes makes the quote ordinary; both stay.
        key_case{"a\\\"b", {"a\\\"b", "", "", ""}, {"", "", "", ""}, ""},
        key_case{"a\\\\\"!b", {"a\\\\!b", "", "", ""}, {"", "", "", ""}, ""},
        key_case{"a\\\\\\\"b", {"a\\\\\\\"b", "", "", ""}, {"", "", "", ""}, ""},
        // An escape does not protect a separator.
        key_case{"a\\!b", {"a\\", "b", "", ""}, {"", "", "", ""}, ""},
        // A quote at the very end has nothing to protect: it is dropped.
        key_case{"a\"", {"a", "", "", ""}, {"", "", "", ""}, ""},
        key_case{"a \"", {"a ", "", "", ""}, {"", "", "", ""}, ""},
        // Without -c blanks are kept as they are.
        key_case{"a ! b", {"a ", " b", "", ""}, {"", "", "", ""}, ""}));

TEST(KeySplit, ZeroBytesAreOrdinary) {
  split_fixture f;
  ASSERT_TRUE(f.split(std::string_view("a\0b!c\0", 6)));
  EXPECT_EQ(f.e.sort_key(0), std::string_view("a\0b", 3));
  EXPECT_EQ(f.e.sort_key(1), std::string_view("c\0", 2));
}

struct rejected_case {
  std::string argument;
  const char* message;
};

class KeySplitRejected : public ::testing::TestWithParam<rejected_case> {};

TEST_P(KeySplitRejected, ReportsAndLeavesRecordEmpty) {
  const rejected_case& c = GetParam();
  split_fixture f;
  EXPECT_FALSE(f.split(c.argument));
  EXPECT_EQ(f.why.message, c.message);
  // A level-3 field writes the notice before the rejection; nothing else is written
  // (the scanner reports the refusal) and nothing is counted.
  std::string text = f.transcript.contents();
  if (text.starts_with(notice)) text.erase(0, sizeof notice - 1);
  EXPECT_EQ(text, "");
  EXPECT_EQ(f.d.counters.file_rejected, 0);
  for (int level = 0; level < key_levels; ++level) {
    EXPECT_TRUE(f.e.sort_key(level).empty());
    EXPECT_TRUE(f.e.actual_key(level).empty());
  }
  EXPECT_TRUE(f.e.encap_text().empty());
}

INSTANTIATE_TEST_SUITE_P(
    DefaultCharacters, KeySplitRejected,
    ::testing::Values(
        rejected_case{"", "Illegal null field.\n"},
        rejected_case{"!a", "Illegal null field.\n"},
        rejected_case{"@a", "Illegal null field.\n"},
        rejected_case{"|a", "Illegal null field.\n"},
        rejected_case{"a!!b", "Illegal null field.\n"},
        rejected_case{"a!@x", "Illegal null field.\n"},
        rejected_case{"a!b!!d", "Illegal null field.\n"},
        rejected_case{"a!b!c!@D", "Illegal null field.\n"},
        rejected_case{"\"", "Illegal null field.\n"},
        rejected_case{"a!b!c!d!e", "Extra `!' at position 8 of first argument.\n"},
        rejected_case{"a|b|c", "Extra `|' at position 4 of first argument.\n"},
        rejected_case{"a|b!c", "Extra `!' at position 4 of first argument.\n"},
        rejected_case{"a|b@c", "Extra `@' at position 4 of first argument.\n"},
        rejected_case{"a@b@c", "Extra `@' at position 4 of first argument.\n"},
        rejected_case{"a!b!c!d@D@", "Extra `@' at position 10 of first argument.\n"},
        rejected_case{"a!b!c!d@D!", "Extra `!' at position 10 of first argument.\n"},
        rejected_case{"a\"!b|c!d", "Extra `!' at position 7 of first argument.\n"}));

TEST(KeySplit, FourLevelNoticeOncePerRun) {
  split_fixture f;
  ASSERT_TRUE(f.split("a!b|c"));  // an encapsulator is no fourth level
  EXPECT_EQ(f.transcript.contents(), "");
  ASSERT_TRUE(f.split("a!b!c!d"));
  EXPECT_EQ(f.e.sort_key(3), "d");
  EXPECT_EQ(f.transcript.contents(), notice);
  EXPECT_EQ(f.err.contents(), notice);  // mirrored while verbose
  EXPECT_FALSE(f.d.four_level_notice_pending);
  ASSERT_TRUE(f.split("x!y!z!w"));
  EXPECT_EQ(f.transcript.contents(), notice);
  EXPECT_FALSE(f.d.dots_pending);  // the notice leaves the progress line alone
}

TEST(KeySplit, FourLevelNoticeForEmptyOrRejectedFourthLevel) {
  split_fixture f;
  f.d.verbose = false;
  ASSERT_TRUE(f.split("a!b!c!"));  // the empty level is absent, the notice is written
  EXPECT_EQ(f.e.sort_key(2), "c");
  EXPECT_TRUE(f.e.sort_key(3).empty());
  EXPECT_EQ(f.transcript.contents(), notice);
  EXPECT_EQ(f.err.contents(), "");

  split_fixture g;
  EXPECT_FALSE(g.split("a!b!c!d!e"));
  EXPECT_EQ(g.transcript.contents(), notice);
  EXPECT_EQ(g.why.message, "Extra `!' at position 8 of first argument.\n");
}

TEST(KeySplit, CompressBlanks) {
  split_fixture f;
  f.options.compress_blanks = true;
  ASSERT_TRUE(f.split("a ! b"));
  expect_fields(f.e, {"", {"a", "b", "", ""}, {"", "", "", ""}, ""});
  ASSERT_TRUE(f.split("a @ A ! b | see "));
  expect_fields(f.e, {"", {"a", "b", "", ""}, {"A", "", "", ""}, "see"});
  // Only one blank is stepped over at the start of a field; a quoted final space and a
  // space before a dropped final quote go as well.
  ASSERT_TRUE(f.split("a!  b"));
  expect_fields(f.e, {"", {"a", " b", "", ""}, {"", "", "", ""}, ""});
  ASSERT_TRUE(f.split("a\" "));
  expect_fields(f.e, {"", {"a", "", "", ""}, {"", "", "", ""}, ""});
  ASSERT_TRUE(f.split("a \""));
  expect_fields(f.e, {"", {"a", "", "", ""}, {"", "", "", ""}, ""});
  // A field of one blank is empty.
  EXPECT_FALSE(f.split(" !b"));
  EXPECT_EQ(f.why.message, "Illegal null field.\n");
}

TEST(KeySplit, GermanTransliteration) {
  struct {
    const char* argument;
    key_case expected;
  } cases[] = {
      {"M\"uller", {"", {"Mueller", "", "", ""}, {"M\"uller", "", "", ""}, ""}},
      {"\"A\"O\"U\"a\"o\"u\"s", {"", {"AeOeUeaeoeuess", "", "", ""}, {"\"A\"O\"U\"a\"o\"u\"s", "", "", ""}, ""}},
      {"a\"b\"S", {"", {"a\"b\"S", "", "", ""}, {"", "", "", ""}, ""}},
      {"\"\"a", {"", {"\"ae", "", "", ""}, {"\"\"a", "", "", ""}, ""}},
      {"x\"", {"", {"x\"", "", "", ""}, {"", "", "", ""}, ""}},
      {"M\"uller@Mu", {"", {"Mueller", "", "", ""}, {"Mu", "", "", ""}, ""}},
      {"a!Gr\"o\"se|textbf", {"", {"a", "Groesse", "", ""}, {"", "Gr\"o\"se", "", ""}, "textbf"}},
  };
  for (const auto& c : cases) {
    split_fixture f;
    f.options.german_sort = true;
    f.style.quote = '+';
    ASSERT_TRUE(f.split(c.argument)) << c.argument;
    expect_fields(f.e, c.expected);
  }

  // With the default quote a double quote reaches the key only escaped or quoted.
  split_fixture f;
  f.options.german_sort = true;
  ASSERT_TRUE(f.split("\\\"a\"\"x"));
  expect_fields(f.e, {"", {"\\ae\"x", "", "", ""}, {"\\\"a\"x", "", "", ""}, ""});
}

TEST(KeySplit, StyleCharacters) {
  split_fixture f;
  f.style.level = '>';
  f.style.actual = '=';
  f.style.encap = '&';
  f.style.quote = '^';
  f.style.escape = '~';
  ASSERT_TRUE(f.split("a!b>c=C&x"));
  expect_fields(f.e, {"", {"a!b", "c", "", ""}, {"", "C", "", ""}, "x"});
  ASSERT_TRUE(f.split("a^>b~^c"));
  expect_fields(f.e, {"", {"a>b~^c", "", "", ""}, {"", "", "", ""}, ""});

  split_fixture g;
  g.style.level = '\xA7';  // bytes above 0x7F separate like any other
  ASSERT_TRUE(g.split("a\xA7" "b"));
  expect_fields(g.e, {"", {"a", "b", "", ""}, {"", "", "", ""}, ""});
}

TEST(KeySplit, LongArgumentsBeyondTheScannerLimit) {
  split_fixture f;
  f.options.german_sort = true;
  f.style.quote = '+';
  std::string key(3000, 'k');
  key += "\"u!";
  key += std::string(2000, 'l');
  ASSERT_TRUE(f.split(key));
  EXPECT_EQ(f.e.sort_key(0), std::string(3000, 'k') + "ue");
  EXPECT_EQ(f.e.actual_key(0), std::string(3000, 'k') + "\"u");
  EXPECT_EQ(f.e.sort_key(1), std::string(2000, 'l'));
}

}  // namespace
}  // namespace idxfmt
