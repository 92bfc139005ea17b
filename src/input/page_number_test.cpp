// Page number parsing: notations, values with their type offsets, composite numbers,
// and every rejection with the text it shows.
#include "input/page_number.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace idxfmt {
namespace {

// Offsets of the default precedence "rnaRA", by type.
constexpr int32_t r_off = 0;
// R_off is a_off plus 26, so the lower-case letter values 0 ("a") to 25 ("z") all stay below the
// upper-case roman range.
constexpr int32_t R_off = 20026;
constexpr int32_t n_off = 10000;
constexpr int32_t a_off = 20000;
constexpr int32_t A_off = 30026;

// Parses through parse_page_number, so short digit texts take its quick path and the rest reach
// parse_page_fields. A fresh fixture per case keeps the precondition that e has no fields yet.
struct page_fixture {
  style_params style;
  page_number e;
  refusal why;

  bool parse(std::string_view text) { return parse_page_number(style, text, e, why); }
  // Copies only the first field_count values, so slots past the count never affect a comparison.
  std::vector<int32_t> fields() const {
    return std::vector<int32_t>(e.fields, e.fields + e.field_count);
  }
};

// fields holds the stored values, each already raised by its type's offset.
struct accepted_case {
  const char* text;
  int16_t page_type;
  std::vector<int32_t> fields;
};

class PageNumberAccepted : public ::testing::TestWithParam<accepted_case> {};

TEST_P(PageNumberAccepted, StoresValuesPlusOffsets) {
  const accepted_case& c = GetParam();
  page_fixture f;
  // On failure the refusal's text is printed with the assertion, so a wrong rejection shows its
  // reason.
  ASSERT_TRUE(f.parse(c.text)) << f.why.message;
  EXPECT_EQ(f.e.page_type, c.page_type);
  EXPECT_EQ(f.fields(), c.fields);
  // An accepted text must leave the refusal untouched.
  EXPECT_EQ(f.why.message, "");
}

// Under the default style, which the composite cases show splits at a hyphen, texts of one to five
// digits such as "12" or "99999" are set by set_arabic_page without reaching parse_page_fields.
INSTANTIATE_TEST_SUITE_P(
    Notations, PageNumberAccepted,
    ::testing::Values(
        accepted_case{"12", arabic, {n_off + 12}},
        accepted_case{"007", arabic, {n_off + 7}},
        accepted_case{"0", arabic, {n_off}},
        accepted_case{"99999", arabic, {n_off + 99999}},  // kept whole, not cut to 16 bits
        accepted_case{"iv", roman_lower, {r_off + 4}},
        accepted_case{"IV", roman_upper, {R_off + 4}},
        accepted_case{"mcmxcix", roman_lower, {r_off + 1999}},
        accepted_case{"MCMXCIX", roman_upper, {R_off + 1999}},
        accepted_case{"iiii", roman_lower, {r_off + 4}},
        accepted_case{"il", roman_lower, {r_off + 49}},
        accepted_case{"xlix", roman_lower, {r_off + 49}},
        accepted_case{"mmmmmmmmmmmmmmm", roman_lower, {r_off + 15000}},  // 15 letters
        accepted_case{"i", roman_lower, {r_off + 1}},
        accepted_case{"c", roman_lower, {r_off + 100}},
        accepted_case{"b", alpha_lower, {a_off + 1}},
        accepted_case{"z", alpha_lower, {a_off + 25}},
        accepted_case{"Q", alpha_upper, {A_off + 16}},
        // A letter page is its first letter; what follows is only printed.
        accepted_case{"ab", alpha_lower, {a_off + 0}},
        accepted_case{"ab-3", alpha_lower, {a_off + 0}},
        // Composite numbers: the page type is that of the first field.
        accepted_case{"xiv-3", roman_lower, {r_off + 14, n_off + 3}},
        accepted_case{"3-iv", arabic, {n_off + 3, r_off + 4}},
        accepted_case{"2-b-C", arabic, {n_off + 2, a_off + 1, R_off + 100}},  // a final lone C is roman
        accepted_case{"2-b-G", arabic, {n_off + 2, a_off + 1, A_off + 6}},
        // A lone roman letter before the compositor is a letter, except I.
        accepted_case{"i-2", alpha_lower, {a_off + 8, n_off + 2}},
        accepted_case{"c-2", alpha_lower, {a_off + 2, n_off + 2}},
        accepted_case{"I-2", roman_upper, {R_off + 1, n_off + 2}},
        accepted_case{"V-2", alpha_upper, {A_off + 21, n_off + 2}},
        accepted_case{"ii-2", roman_lower, {r_off + 2, n_off + 2}},
        accepted_case{"1-2-3-4-5-6-7-8-9-10", arabic,
                      {n_off + 1, n_off + 2, n_off + 3, n_off + 4, n_off + 5, n_off + 6,
                       n_off + 7, n_off + 8, n_off + 9, n_off + 10}}));

// message is the whole refusal text, trailing newline included.
struct rejected_case {
  const char* text;
  const char* message;
};

class PageNumberRejected : public ::testing::TestWithParam<rejected_case> {};

// Only the result and the message are checked; the page's contents after a refusal are not.
TEST_P(PageNumberRejected, GivesTheReason) {
  const rejected_case& c = GetParam();
  page_fixture f;
  EXPECT_FALSE(f.parse(c.text));
  EXPECT_EQ(f.why.message, c.message);
}

// Six digits exceed arabic_digits_max, so "123456" and "12345a" skip the quick path and the
// general rules give the reason. In a composite text only the offending field is quoted, as in
// "2-123456".
INSTANTIATE_TEST_SUITE_P(
    Messages, PageNumberRejected,
    ::testing::Values(
        rejected_case{"", "Illegal page number .\n"},
        rejected_case{"12-", "Illegal page number .\n"},
        rejected_case{"-3", "Illegal page number -3.\n"},
        rejected_case{"\x80" "1", "Illegal page number \x80" "1.\n"},
        rejected_case{"3-*", "Illegal page number *.\n"},
        rejected_case{"123456", "Arabic page number 123456 too big (max 5 digits).\n"},
        rejected_case{"1234567", "Arabic page number 1234567 too big (max 5 digits).\n"},
        rejected_case{"2-123456", "Arabic page number 123456 too big (max 5 digits).\n"},
        rejected_case{"12a", "Illegal Arabic digit: position 3 in 12a.\n"},
        rejected_case{"3-4a", "Illegal Arabic digit: position 2 in 4a.\n"},
        rejected_case{"12345a", "Illegal Arabic digit: position 6 in 12345a.\n"},
        rejected_case{"ivq", "Illegal Roman number: position 3 in ivq.\n"},
        rejected_case{"x?", "Illegal Roman number: position 2 in x?.\n"},
        rejected_case{"ivX", "Illegal Roman number: position 3 in ivX.\n"},
        rejected_case{"IVx-2", "Illegal Roman number: position 3 in IVx-2.\n"},
        rejected_case{"mmmmmmmmmmmmmmmm",
                      "Roman page number mmmmmmmmmmmmmmmm too big (max 16 digits).\n"},
        rejected_case{"mmmmmmmmmmmmmmmq", "Illegal Roman number: position 16 in mmmmmmmmmmmmmmmq.\n"},
        rejected_case{"1-2-3-4-5-6-7-8-9-10-11",
                      "Page number 11 has too many fields (max. 10).\n"},
        // A letter field is refused before its letter is read; others after.
        rejected_case{"1-2-3-4-5-6-7-8-9-10-b",
                      "Page number b has too many fields (max. 10).\n"},
        rejected_case{"1-2-3-4-5-6-7-8-9-10-1x",
                      "Illegal Arabic digit: position 2 in 1x.\n"}));

// "B" reads as alpha_upper value 1 and "xii" as roman_lower 12, yet the page type stays the first
// field's.
TEST(PageNumber, FirstFieldDecidesPageTypeEvenWhenLaterFieldsDiffer) {
  page_fixture f;
  ASSERT_TRUE(f.parse("B-xii"));
  EXPECT_EQ(f.e.page_type, alpha_upper);
  EXPECT_EQ(f.fields(), (std::vector<int32_t>{A_off + 1, r_off + 12}));
}

// With "--" as compositor a single hyphen separates nothing, so in "3-4" it is read as a digit and
// refused at position 2.
TEST(PageNumber, LongCompositor) {
  page_fixture f;
  f.style.page_compositor = "--";
  ASSERT_TRUE(f.parse("3--4"));
  EXPECT_EQ(f.fields(), (std::vector<int32_t>{n_off + 3, n_off + 4}));

  page_fixture g;
  g.style.page_compositor = "--";
  EXPECT_FALSE(g.parse("3-4"));
  EXPECT_EQ(g.why.message, "Illegal Arabic digit: position 2 in 3-4.\n");

  // A single lower-case roman letter before a longer compositor is a letter page.
  page_fixture h;
  // A lower-case "v" before "--" becomes letter value 21, not roman 5.
  h.style.page_compositor = "--";
  ASSERT_TRUE(h.parse("v--2"));
  EXPECT_EQ(h.e.page_type, alpha_lower);
  EXPECT_EQ(h.fields(), (std::vector<int32_t>{a_off + 21, n_off + 2}));
}

// An empty compositor makes digits_make_one_field false, so even "12" goes to the general rules,
// which refuse it with the messages listed.
TEST(PageNumber, EmptyCompositorAcceptsNothing) {
  struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"12", "Page number 12 has too many fields (max. 10).\n"},
      {"I", "Page number I has too many fields (max. 10).\n"},
      {"a", "Illegal page number .\n"},
      {"i", "Illegal page number .\n"},
      {"ab", "Illegal page number .\n"},
  };
  // Each text gets its own fixture, so no fields carry over from the previous case.
  for (const auto& c : cases) {
    page_fixture f;
    f.style.page_compositor = "";
    EXPECT_FALSE(f.parse(c.text)) << c.text;
    EXPECT_EQ(f.why.message, c.message) << c.text;
  }
}

TEST(PageNumber, OffsetsComeFromTheStyle) {
  page_fixture f;
  // The offsets array is indexed by page type: "12" stored as 12 shows arabic's slot is 0, "iv"
  // lands at 10000 + 4 = 10004 and "B" (value 1) at 30026 + 1 = 30027.
  f.style.page_type_offsets = {10000, 20000, 0, 30000, 30026};  // precedence "n"
  ASSERT_TRUE(f.parse("12-iv-B"));
  EXPECT_EQ(f.fields(), (std::vector<int32_t>{12, 10004, 30027}));
}

// Arabic digits alone are read at once; every text of up to six digits, compositor
// characters and letters must read as the general rules read it, under compositors that
// may begin among digits or be empty.
TEST(PageNumber, QuickDigitsReadAsTheGeneralRules) {
  // Digits, the two one-byte compositors and "x" (a roman letter and the end of "9x") make every
  // split, digit and letter case reachable.
  const std::string alphabet = "019-.x";
  // "1", "9x" and "" make digits_make_one_field false and turn the quick path off; "-", "." and
  // "--" leave it on.
  for (const char* compositor : {"-", ".", "1", "", "--", "9x"}) {
    style_params style;
    style.page_compositor = compositor;
    std::string text;
    // The lambda receives itself as self because a lambda cannot name itself; each level appends
    // one alphabet byte, so length n yields 6^n texts.
    auto check = [&](auto& self, std::size_t length) -> void {
      if (text.size() == length) {
        // Fresh pages for each text keep parse_page_number's precondition of no fields yet.
        page_number quick;
        page_number general;
        refusal quick_why;
        refusal general_why;
        const bool quick_ok = parse_page_number(style, text, quick, quick_why);
        const bool general_ok = parse_page_fields(style, text, general, general_why);
        // A failed ASSERT returns only from this call of the lambda, so the remaining texts are
        // still checked.
        ASSERT_EQ(quick_ok, general_ok) << text << " compositor " << compositor;
        ASSERT_EQ(quick_why.message, general_why.message) << text;
        ASSERT_EQ(quick.page_type, general.page_type) << text;
        ASSERT_EQ(quick.field_count, general.field_count) << text;
        // Only the fields both results hold are compared; slots beyond field_count are left as
        // they were.
        for (int k = 0; k < general.field_count; ++k) {
          ASSERT_EQ(quick.fields[k], general.fields[k]) << text;
        }
        return;
      }
      for (char c : alphabet) {
        text.push_back(c);
        self(self, length);
        text.pop_back();
      }
    };
    // Length 0 checks the empty text, which the quick path refuses to take.
    for (std::size_t length = 0; length <= 6; ++length) check(check, length);
  }
}

}  // namespace
}  // namespace idxfmt
