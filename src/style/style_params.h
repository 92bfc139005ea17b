// Every style parameter with its default, the line counts kept beside some texts,
// and the page type offsets that page number parsing adds.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace idxfmt {

// Page number types, in the order of their type numbers.
enum page_type_code : int16_t {
  roman_lower = 0,
  roman_upper = 1,
  arabic = 2,
  alpha_lower = 3,
  alpha_upper = 4,
};
inline constexpr int page_type_count = 5;

// The longest string a style file may give a parameter.
inline constexpr int style_string_max = 1024;

struct style_params {
  // The raw index format.
  std::string keyword = "\\indexentry";
  char arg_open = '{';
  char arg_close = '}';
  char level = '!';
  char actual = '@';
  char encap = '|';
  char quote = '"';
  char escape = '\\';
  char range_open = '(';
  char range_close = ')';
  std::string page_compositor = "-";
  std::string page_precedence = "rnaRA";

  // Texts written around the index.
  std::string preamble = "\\begin{theindex}\n";
  std::string postamble = "\n\n\\end{theindex}\n";
  std::string setpage_prefix = "\n  \\setcounter{page}{";
  std::string setpage_suffix = "}\n";
  std::string group_skip = "\n\n  \\indexspace\n";
  std::string heading_prefix;
  std::string heading_suffix;
  std::string symhead_positive = "Symbols";
  std::string symhead_negative = "symbols";
  std::string numhead_positive = "Numbers";
  std::string numhead_negative = "numbers";
  // item_0 .. item_3, by level.
  std::array<std::string, 4> item = {"\n  \\item ", "\n    \\subitem ", "\n      \\subsubitem ",
                                     "\n        \\subsubsubitem "};
  // item_01, item_12, item_23 at levels 1..3 (one level deeper after an item with pages).
  std::array<std::string, 4> item_deeper = {"", "\n    \\subitem ", "\n      \\subsubitem ",
                                            "\n        \\subsubsubitem "};
  // item_x1, item_x2, item_x3 at levels 1..3 (deeper levels inside one entry).
  std::array<std::string, 4> item_within = {"", "\n    \\subitem ", "\n      \\subsubitem ",
                                            "\n        \\subsubsubitem "};
  // delim_0 .. delim_3, by level.
  std::array<std::string, 4> delim = {", ", ", ", ", ", ", "};
  std::string delim_n = ", ";
  std::string delim_r = "--";
  std::string delim_t;
  std::string suffix_2p;
  std::string suffix_3p;
  std::string suffix_mp;
  std::string encap_prefix = "\\";
  std::string encap_infix = "{";
  std::string encap_suffix = "}";
  std::string indent_space = std::string(16, ' ');
  // A BCP 47 tag whose language's order and alphabet the keys follow (--lang wins over
  // it); empty: none.
  std::string language;

  int32_t headings_flag = 0;
  int32_t line_max = 72;
  int32_t indent_length = 16;

  // Line counts: the number of line ends in the texts that keep one.
  int32_t preamble_lines = 1;
  int32_t postamble_lines = 3;
  int32_t setpage_lines = 2;  // setpage_prefix and setpage_suffix together
  int32_t group_skip_lines = 3;
  int32_t heading_prefix_lines = 0;
  int32_t heading_suffix_lines = 0;
  std::array<int32_t, 4> item_lines = {1, 1, 1, 1};
  std::array<int32_t, 4> item_deeper_lines = {0, 1, 1, 1};
  std::array<int32_t, 4> item_within_lines = {0, 1, 1, 1};

  // Added to each page field by its type; the layout of the precedence "rnaRA".
  std::array<int32_t, page_type_count> page_type_offsets = {0, 20026, 10000, 20000, 30026};
};

// The explicit-range marks of an encapsulator, read from its first byte: it opens a
// range (range_open) or closes one (range_close); a style may make both one character.
struct range_marks {
  bool opens = false;
  bool closes = false;
};

inline range_marks range_marks_of(std::string_view encap, char range_open, char range_close) {
  if (encap.empty()) return {};
  return {encap.front() == range_open, encap.front() == range_close};
}

}  // namespace idxfmt
