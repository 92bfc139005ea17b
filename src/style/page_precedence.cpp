// Page precedence: the check of a page_precedence value and the layout of the type
// bands that page number parsing adds to each field.
#include "style/page_precedence.h"

#include "base/format.h"

namespace idxfmt {

namespace {

// The width of the band of values each type receives, by type number: the two roman
// types and arabic take 10000 values, the two letter types 26.
constexpr std::array<int32_t, page_type_count> type_span = {10000, 10000, 10000, 26, 26};

}  // namespace

int page_type_of_letter(char letter) {
  switch (letter) {
    case 'r': return roman_lower;
    case 'R': return roman_upper;
    case 'n': return arabic;
    case 'a': return alpha_lower;
    case 'A': return alpha_upper;
    default: return -1;
  }
}

std::string page_precedence_problem(std::string_view value) {
  // The letters are examined from the first; the first problem met is the only one
  // reported. Five distinct letters name every type, so a sixth character of any
  // kind makes the value too long.
  std::array<bool, page_type_count> seen{};
  int named = 0;
  for (char letter : value) {
    if (named == page_type_count) return "Page precedence specification string too long.\n";
    int type = page_type_of_letter(letter);
    if (type < 0) return format("Unknow type `%c' in page precedence specification.\n", letter);
    if (seen[type]) {
      return format("Multiple instances of type `%c' in page precedence specification `%s'.\n",
                    letter, printable(value));
    }
    seen[type] = true;
    ++named;
  }
  return {};
}

std::array<int32_t, page_type_count> page_offsets_for(std::string_view value) {
  std::array<int, page_type_count> order{};
  std::array<bool, page_type_count> placed{};
  int count = 0;
  for (char letter : value) {
    int type = page_type_of_letter(letter);
    if (type < 0 || placed[type] || count == page_type_count) continue;  // refused values only
    placed[type] = true;
    order[count++] = type;
  }
  for (int type = 0; type < page_type_count; ++type) {
    if (!placed[type]) order[count++] = type;
  }
  std::array<int32_t, page_type_count> offsets{};
  int32_t next = 0;
  for (int type : order) {
    offsets[type] = next;
    next += type_span[type];
  }
  return offsets;
}

bool compute_page_offsets(style_cursor& in, style_params& style) {
  std::string problem = page_precedence_problem(style.page_precedence);
  if (!problem.empty()) {
    // The value stays as read; the rest of the line on which reading stopped goes.
    in.skip_rest_of_line();
    in.report(problem);
    return false;
  }
  style.page_type_offsets = page_offsets_for(style.page_precedence);
  return true;
}

}  // namespace idxfmt
