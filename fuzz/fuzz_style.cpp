// Fuzz target: a style file through the reader, then a small index through the
// scanner, the sort and the writer under the style it produced.
#include <initializer_list>

#include "fuzz_common.h"

namespace {

using idxfmt::fuzzing::check;

int32_t line_ends(const std::string& text) {
  int32_t n = 0;
  for (char c : text) n += c == '\n' ? 1 : 0;
  return n;
}

// What the reader guarantees whatever the file held.
void check_style(const idxfmt::style_params& s) {
  check(s.quote != s.escape, "quote and escape characters are equal after reading");
  check(s.line_max >= 1, "line_max below 1");
  check(s.indent_length >= 0, "indent_length below 0");

  for (const std::string* text :
       {&s.keyword, &s.page_compositor, &s.page_precedence, &s.preamble, &s.postamble,
        &s.setpage_prefix, &s.setpage_suffix, &s.group_skip, &s.heading_prefix,
        &s.heading_suffix, &s.symhead_positive, &s.symhead_negative, &s.numhead_positive,
        &s.numhead_negative, &s.delim_n, &s.delim_r, &s.delim_t, &s.suffix_2p, &s.suffix_3p,
        &s.suffix_mp, &s.encap_prefix, &s.encap_infix, &s.encap_suffix, &s.indent_space}) {
    check(text->size() <= idxfmt::style_string_max, "a style string longer than 1024");
  }
  for (int level = 0; level < 4; ++level) {
    check(s.item[level].size() <= idxfmt::style_string_max, "an item text longer than 1024");
    check(s.item_deeper[level].size() <= idxfmt::style_string_max, "an item text longer than 1024");
    check(s.item_within[level].size() <= idxfmt::style_string_max, "an item text longer than 1024");
    check(s.delim[level].size() <= idxfmt::style_string_max, "a delimiter longer than 1024");
  }

  // Every text that keeps a line count keeps the right one.
  check(s.preamble_lines == line_ends(s.preamble), "preamble line count");
  check(s.postamble_lines == line_ends(s.postamble), "postamble line count");
  check(s.setpage_lines == line_ends(s.setpage_prefix) + line_ends(s.setpage_suffix),
        "setpage line count");
  check(s.group_skip_lines == line_ends(s.group_skip), "group_skip line count");
  check(s.heading_prefix_lines == line_ends(s.heading_prefix), "heading_prefix line count");
  check(s.heading_suffix_lines == line_ends(s.heading_suffix), "heading_suffix line count");
  for (int level = 0; level < 4; ++level) {
    check(s.item_lines[level] == line_ends(s.item[level]), "item line count");
  }
  for (int level = 1; level < 4; ++level) {
    check(s.item_deeper_lines[level] == line_ends(s.item_deeper[level]), "item_01.. line count");
    check(s.item_within_lines[level] == line_ends(s.item_within[level]), "item_x1.. line count");
  }

  // The page type bands: widths 10000 (r, R, n) and 26 (a, A), laid end to end from 0
  // without gaps or overlaps, in some order.
  static const int32_t span[idxfmt::page_type_count] = {10000, 10000, 10000, 26, 26};
  int32_t covered = 0;
  for (int placed = 0; placed < idxfmt::page_type_count; ++placed) {
    int found = -1;
    for (int t = 0; t < idxfmt::page_type_count; ++t) {
      if (s.page_type_offsets[t] == covered) found = t;
    }
    check(found >= 0, "page type bands leave a gap or overlap");
    covered += span[found];
  }
  check(covered == 30052, "page type bands do not end at 30052");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace idxfmt;
  fuzzing::pipeline p;
  p.builder.read_style(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.yst");
  check_style(p.style);
  check(p.d.counters.style_errors >= 0 && p.d.counters.style_specifiers >= 0,
        "negative style counters");

  // Two inputs under the style read: a fixed index in the default raw format (which
  // the style may have changed, so that some or all of it is rejected), and the same
  // kind of lines in the raw format characters the style chose. With the starting page.
  p.start_page = "12";
  static const char raw[] =
      "\\indexentry{alpha|(}{1}\n\\indexentry{alpha!beta@Beta}{2}\n\\indexentry{alpha|)}{4}\n"
      "\\indexentry{3}{iv}\n\\indexentry{!x|textbf}{2-3}\n\\indexentry{Zeta}{B}\n"
      "\\indexentry{zeta}{7}\n\\indexentry{zeta}{8}\n\\indexentry{zeta}{9}\n"
      "\\indexentry{a!b!c!d}{10}\n\\indexentry{+sym}{x}\n";
  struct raw_line {
    const char* key;
    const char* page;
  };
  static const raw_line lines[] = {{"k1", "1"},      {"k2!s", "2"},     {"k3|e", "3"},
                                   {"k3|(", "4"},    {"k3|)", "9"},    {"k4@P!s@Q", "iv"},
                                   {"k5\"!x", "C"}, {"a!b!c!d", "5"}, {"K1", "1"},
                                   {"12", "12"},     {"+", "x"}};
  std::string own;
  for (const raw_line& line : lines) {
    own += p.style.keyword;
    own += p.style.arg_open;
    for (const char* c = line.key; *c != 0; ++c) {
      char ch = *c;
      if (ch == '!') ch = p.style.level;
      if (ch == '@') ch = p.style.actual;
      if (ch == '|') ch = p.style.encap;
      if (ch == '(') ch = p.style.range_open;
      if (ch == ')') ch = p.style.range_close;
      if (ch == '"') ch = p.style.quote;
      own += ch;
    }
    own += p.style.arg_close;
    own += p.style.arg_open;
    own += line.page;
    own += p.style.arg_close;
    own += '\n';
  }
  own += p.style.keyword + p.style.arg_open + "k6" + p.style.arg_close + p.style.arg_open + "1" +
         p.style.page_compositor + "2" + p.style.arg_close + "\n";
  p.scan(raw, "fuzz.idx");
  p.scan(own, "own.idx");
  p.sort_and_write();
  if (p.d.counters.accepted_count > 0) {
    std::string head = p.style.preamble + p.style.setpage_prefix + "12" + p.style.setpage_suffix;
    check(fuzzing::starts_with(p.output.contents(), head),
          "the starting page does not follow the preamble");
  }
  return 0;
}
