// Page number parsing: typed fields joined by the page compositor.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "input/index_entry.h"
#include "style/style_params.h"

namespace idxfmt {

// A sixth digit makes an arabic field too big.
inline constexpr int arabic_digits_max = 5;

// Reads the fields of a page number into page (which has none yet) by the general rules;
// false, with the reason in why, when the text is refused.
bool parse_page_fields(const style_params& style, std::string_view text, page_number& page,
                       refusal& why);

// Whether a page number of one to arabic_digits_max arabic digits is one arabic field
// under style: the compositor cannot begin among its digits.
inline bool digits_make_one_field(const style_params& style) {
  const std::string& compositor = style.page_compositor;
  return !compositor.empty() && !(compositor[0] >= '0' && compositor[0] <= '9');
}

// Makes page (which has no field yet) the one arabic field of the given value.
inline void set_arabic_page(const style_params& style, int32_t value, page_number& page) {
  page.page_type = arabic;
  page.fields[0] = value + style.page_type_offsets[arabic];
  page.field_count = 1;
}

// Reads the fields of a page number into page; false, with the reason in why, when the
// text is refused. The usual page number, a few arabic digits among which the compositor
// cannot begin, is one field read at once.
inline bool parse_page_number(const style_params& style, std::string_view text,
                              page_number& page, refusal& why) {
  if (page.field_count == 0 && !text.empty() && text.size() <= arabic_digits_max &&
      digits_make_one_field(style)) {
    int32_t value = 0;
    std::size_t k = 0;
    for (; k < text.size() && text[k] >= '0' && text[k] <= '9'; ++k) {
      value = value * 10 + (text[k] - '0');
    }
    if (k == text.size()) {
      set_arabic_page(style, value, page);
      return true;
    }
  }
  return parse_page_fields(style, text, page, why);
}

}  // namespace idxfmt
