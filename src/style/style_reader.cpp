// The style file reader: reads specifier and attribute pairs, redefines the style
// parameters they name, and reports every problem as a counted style error.
#include "style/style_reader.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "charset/utf8.h"
#include "style/page_precedence.h"
#include "style/style_cursor.h"

namespace idxfmt {

namespace {

// The longest specifier kept; one more character ends the reading of the file.
constexpr std::size_t specifier_max = 255;

// How a keyword's attribute is read and what follows the reading.
enum class attribute_kind {
  text,               // a quoted string
  counted_text,       // a quoted string whose line count is kept
  setpage_text,       // setpage_prefix or setpage_suffix: the shared line count
  precedence,         // page_precedence: the type offsets are recomputed
  character,          // a quoted character
  any_number,         // headings_flag
  positive_number,    // line_max
  nonnegative_number  // indent_length
};

// One keyword of the style file language and the parameter it names. A parameter is
// either a plain member or one level of a family array.
struct keyword_row {
  std::string_view keyword;
  attribute_kind kind;
  std::string style_params::*text = nullptr;
  std::array<std::string, 4> style_params::*text_family = nullptr;
  int32_t style_params::*lines = nullptr;
  std::array<int32_t, 4> style_params::*lines_family = nullptr;
  int level = 0;
  char style_params::*character = nullptr;
  int32_t style_params::*number = nullptr;
};

constexpr keyword_row text_row(std::string_view keyword, std::string style_params::*text,
                               attribute_kind kind = attribute_kind::text) {
  keyword_row row{keyword, kind};
  row.text = text;
  return row;
}

constexpr keyword_row counted_row(std::string_view keyword, std::string style_params::*text,
                                  int32_t style_params::*lines) {
  keyword_row row{keyword, attribute_kind::counted_text};
  row.text = text;
  row.lines = lines;
  return row;
}

constexpr keyword_row family_row(std::string_view keyword,
                                 std::array<std::string, 4> style_params::*family, int level,
                                 std::array<int32_t, 4> style_params::*lines = nullptr) {
  keyword_row row{keyword, lines != nullptr ? attribute_kind::counted_text : attribute_kind::text};
  row.text_family = family;
  row.lines_family = lines;
  row.level = level;
  return row;
}

constexpr keyword_row char_row(std::string_view keyword, char style_params::*character) {
  keyword_row row{keyword, attribute_kind::character};
  row.character = character;
  return row;
}

constexpr keyword_row number_row(std::string_view keyword, int32_t style_params::*number,
                                 attribute_kind kind) {
  keyword_row row{keyword, kind};
  row.number = number;
  return row;
}

using sp = style_params;

constexpr keyword_row keywords[] = {
    // Texts that keep a line count.
    counted_row("preamble", &sp::preamble, &sp::preamble_lines),
    counted_row("postamble", &sp::postamble, &sp::postamble_lines),
    counted_row("group_skip", &sp::group_skip, &sp::group_skip_lines),
    counted_row("heading_prefix", &sp::heading_prefix, &sp::heading_prefix_lines),
    counted_row("heading_suffix", &sp::heading_suffix, &sp::heading_suffix_lines),
    family_row("item_0", &sp::item, 0, &sp::item_lines),
    family_row("item_1", &sp::item, 1, &sp::item_lines),
    family_row("item_2", &sp::item, 2, &sp::item_lines),
    family_row("item_3", &sp::item, 3, &sp::item_lines),
    family_row("item_01", &sp::item_deeper, 1, &sp::item_deeper_lines),
    family_row("item_12", &sp::item_deeper, 2, &sp::item_deeper_lines),
    family_row("item_23", &sp::item_deeper, 3, &sp::item_deeper_lines),
    family_row("item_x1", &sp::item_within, 1, &sp::item_within_lines),
    family_row("item_x2", &sp::item_within, 2, &sp::item_within_lines),
    family_row("item_x3", &sp::item_within, 3, &sp::item_within_lines),
    // The starting page texts share one line count.
    text_row("setpage_prefix", &sp::setpage_prefix, attribute_kind::setpage_text),
    text_row("setpage_suffix", &sp::setpage_suffix, attribute_kind::setpage_text),
    // Texts without a line count.
    text_row("symhead_positive", &sp::symhead_positive),
    text_row("symhead_negative", &sp::symhead_negative),
    text_row("numhead_positive", &sp::numhead_positive),
    text_row("numhead_negative", &sp::numhead_negative),
    text_row("encap_prefix", &sp::encap_prefix),
    text_row("encap_infix", &sp::encap_infix),
    text_row("encap_suffix", &sp::encap_suffix),
    family_row("delim_0", &sp::delim, 0),
    family_row("delim_1", &sp::delim, 1),
    family_row("delim_2", &sp::delim, 2),
    family_row("delim_3", &sp::delim, 3),
    text_row("delim_n", &sp::delim_n),
    text_row("delim_r", &sp::delim_r),
    text_row("delim_t", &sp::delim_t),
    text_row("suffix_2p", &sp::suffix_2p),
    text_row("suffix_3p", &sp::suffix_3p),
    text_row("suffix_mp", &sp::suffix_mp),
    text_row("indent_space", &sp::indent_space),
    text_row("page_compositor", &sp::page_compositor),
    text_row("keyword", &sp::keyword),
    text_row("language", &sp::language),
    // The order of the page number types.
    text_row("page_precedence", &sp::page_precedence, attribute_kind::precedence),
    // Characters of the raw index format.
    char_row("arg_open", &sp::arg_open),
    char_row("arg_close", &sp::arg_close),
    char_row("level", &sp::level),
    char_row("range_open", &sp::range_open),
    char_row("range_close", &sp::range_close),
    char_row("quote", &sp::quote),
    char_row("actual", &sp::actual),
    char_row("encap", &sp::encap),
    char_row("escape", &sp::escape),
    // Numbers.
    number_row("headings_flag", &sp::headings_flag, attribute_kind::any_number),
    number_row("line_max", &sp::line_max, attribute_kind::positive_number),
    number_row("indent_length", &sp::indent_length, attribute_kind::nonnegative_number),
};

const keyword_row* find_keyword(std::string_view specifier) {
  for (const keyword_row& row : keywords) {
    if (row.keyword == specifier) return &row;
  }
  return nullptr;
}

std::string& text_of(style_params& style, const keyword_row& row) {
  return row.text != nullptr ? style.*row.text : (style.*row.text_family)[row.level];
}

int32_t& lines_of(style_params& style, const keyword_row& row) {
  return row.lines != nullptr ? style.*row.lines : (style.*row.lines_family)[row.level];
}

int32_t count_line_ends(std::string_view text) {
  int32_t count = 0;
  for (char c : text) {
    if (c == '\n') ++count;
  }
  return count;
}

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// How next_specifier ended.
enum class specifier_end { specifier, at_eof, end_of_reading };

// Reads the next specifier, folded through lower_map, skipping blanks and comment lines.
specifier_end next_specifier(style_cursor& in, const code_page_tables& tables,
                             std::string& specifier) {
  int c = in.skip_style_blanks();
  if (c == style_eof) return specifier_end::end_of_reading;
  while (c == '%') {
    in.skip_rest_of_line();
    c = in.skip_style_blanks();
    if (c == style_eof) return specifier_end::end_of_reading;
  }
  specifier.clear();
  for (;;) {
    specifier.push_back(static_cast<char>(tables.lower_map[static_cast<unsigned char>(c)]));
    if (specifier.size() > specifier_max) {
      // The rest of the file is not read, so the byte that would end the specifier
      // (perhaps a line end) is never read or counted.
      in.report(format("Specifier %s too long (max %d).\n", printable(specifier), specifier_max + 1));
      return specifier_end::end_of_reading;
    }
    c = in.get();  // a line end ending the specifier counts here
    if (c == style_eof) {
      in.report(format("No attribute for specifier %s (premature EOF)\n", printable(specifier)));
      return specifier_end::at_eof;
    }
    if (c == ' ' || c == '\t' || c == '\n') return specifier_end::specifier;
  }
}

// A double-quoted string. The value is collected aside and copied into the parameter
// only when its closing quote is read, so a failed reading leaves it unchanged.
void read_quoted_string(style_cursor& in, std::string& parameter) {
  int c = in.skip_style_blanks();
  if (c == '%') {
    // A comment where the value should be: the parameter keeps its value.
    in.skip_rest_of_line();
    return;
  }
  if (c != '"') {
    in.skip_rest_of_line();
    in.report("No opening delimiter.\n");
    return;
  }
  std::string value;
  for (;;) {
    c = in.get();
    if (c == '"') {
      parameter = value;
      return;
    }
    if (c == '\\') {
      c = in.get();
      if (c == 'n') {
        c = '\n';
      } else if (c == 't') {
        c = '\t';
      }
    }
    if (c == style_eof) {
      in.report(format("No closing delimiter in %s.\n", printable(value)));
      return;
    }
    if (value.size() == static_cast<std::size_t>(style_string_max)) {
      // The character is dropped (both bytes of a backslash pair are already read);
      // the rest of its line goes too.
      in.skip_rest_of_line();
      in.report(format("Attribute string %s too long (max %d).\n", printable(value), style_string_max));
      return;
    }
    value.push_back(static_cast<char>(c));
  }
}

// A single-quoted character; a backslash takes the next byte as it is.
void read_quoted_char(style_cursor& in, char& parameter) {
  int c = in.skip_style_blanks();
  if (c == '%') {
    in.skip_rest_of_line();
    return;
  }
  if (c != '\'') {
    in.skip_rest_of_line();
    in.report("No opening delimiter.\n");
    return;
  }
  c = in.get();
  if (c == style_eof || c == '\n') {
    in.report("No character (premature EOF).\n");
    return;
  }
  if (c == '\'') {
    in.skip_rest_of_line();
    in.report("Premature closing delimiter.\n");
    return;
  }
  if (c == '\\') c = in.get();  // any byte, a line end included
  // The byte after the character is consumed whatever it is; reading goes on after it.
  int closing = in.get();
  if (c == style_eof || closing != '\'') {
    in.report("No closing delimiter or too many letters.\n");
    return;
  }
  parameter = static_cast<char>(c);
}

// An optionally signed decimal number after spaces, tabs and line ends. Nothing is
// consumed past the number; a sign without a digit after it is left for the next
// specifier. Values outside 32 bits are taken as the nearest 32-bit value.
std::optional<int32_t> read_style_number(style_cursor& in) {
  for (int c = in.peek(); c == ' ' || c == '\t' || c == '\n'; c = in.peek()) in.get();
  bool negative = false;
  int c = in.peek();
  if (c == '+' || c == '-') {
    std::size_t sign_pos = in.pos;
    in.get();
    if (!is_digit(in.peek())) {
      in.pos = sign_pos;  // the sign is one byte and no line end: nothing to uncount
      return std::nullopt;
    }
    negative = c == '-';
  } else if (!is_digit(c)) {
    return std::nullopt;
  }
  // The magnitude stops growing once it passes every 32-bit value.
  constexpr int64_t limit = int64_t{INT32_MAX} + 1;
  int64_t magnitude = 0;
  while (is_digit(in.peek())) {
    magnitude = magnitude * 10 + (in.get() - '0');
    if (magnitude > limit) magnitude = limit;
  }
  if (negative) return static_cast<int32_t>(-magnitude);
  return static_cast<int32_t>(magnitude > INT32_MAX ? INT32_MAX : magnitude);
}

// Reads the attribute of a known keyword into its parameter and runs the follow-up,
// which runs also after a failed reading, on the value the parameter still holds.
void handle_attribute(style_cursor& in, style_params& style, const keyword_row& row) {
  switch (row.kind) {
    case attribute_kind::text:
      read_quoted_string(in, text_of(style, row));
      break;
    case attribute_kind::counted_text: {
      std::string& text = text_of(style, row);
      read_quoted_string(in, text);
      lines_of(style, row) = count_line_ends(text);
      break;
    }
    case attribute_kind::setpage_text:
      read_quoted_string(in, text_of(style, row));
      style.setpage_lines =
          count_line_ends(style.setpage_prefix) + count_line_ends(style.setpage_suffix);
      break;
    case attribute_kind::precedence:
      read_quoted_string(in, text_of(style, row));
      compute_page_offsets(in, style);
      break;
    case attribute_kind::character:
      read_quoted_char(in, style.*row.character);
      break;
    case attribute_kind::any_number:
    case attribute_kind::positive_number:
    case attribute_kind::nonnegative_number: {
      std::optional<int32_t> number = read_style_number(in);
      if (!number) break;
      if (row.kind == attribute_kind::positive_number && *number < 1) {
        in.report(format("%s must be positive (got %d)\n", row.keyword, *number));
      } else if (row.kind == attribute_kind::nonnegative_number && *number < 0) {
        in.report(format("%s must be nonnegative (got %d)\n", row.keyword, *number));
      } else {
        style.*row.number = *number;
      }
      break;
    }
  }
}

}  // namespace

void read_style_file(diagnostics& d, style_params& style, const code_page_tables& tables,
                     std::string_view bytes, std::string_view name) {
  // A byte-order mark at the start of a UTF-8 style file is no part of its settings.
  if (tables.utf8) bytes = after_byte_order_mark(bytes);
  style_cursor in{d, name, bytes};
  mirror_printf(d, "Scanning style file %s", printable(name));

  std::string specifier;
  specifier.reserve(specifier_max + 1);
  for (;;) {
    if (next_specifier(in, tables, specifier) == specifier_end::end_of_reading) break;
    // A specifier ended by the end of the file has been reported already; it is still
    // counted and handled, so its attribute reader meets the end of the file.
    count_up(d.counters.style_specifiers);
    in.attribute_ok = true;
    if (const keyword_row* row = find_keyword(specifier)) {
      handle_attribute(in, style, *row);
    } else {
      // The text after an unknown specifier, up to the end of the line on which it
      // starts, is dropped as its attribute.
      in.skip_style_blanks();
      in.skip_rest_of_line();
      in.report(format("Unknown specifier %s.\n", printable(specifier)));
    }
    if (in.attribute_ok) {
      d.dots_pending = true;
      mirror_write(d, ".");
    }
  }

  // The one check between two parameters: a quote equal to the escape could never be
  // told apart in a raw entry, so both go back to their defaults.
  if (style.quote == style.escape) {
    in.report(format("Quote and escape symbols must be distinct (both `%c' now).\n", style.quote));
    const style_params defaults;
    style.quote = defaults.quote;
    style.escape = defaults.escape;
  }

  mirror_printf(d, "done (%d %s, %d %s).\n",
                d.counters.style_specifiers - d.counters.style_errors, "attributes redefined",
                d.counters.style_errors, "ignored");
}

}  // namespace idxfmt
