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

// Reads the fields of a page number into page; false, with the reason in why, when the
// text is refused. The usual page number, a few arabic digits among which the compositor
// cannot begin, is one field read at once.
inline bool parse_page_number(const style_params& style, std::string_view text,
                              page_number& page, refusal& why) {
  const std::string& compositor = style.page_compositor;
  if (page.field_count == 0 && !text.empty() && text.size() <= arabic_digits_max &&
      !compositor.empty() && !(compositor[0] >= '0' && compositor[0] <= '9')) {
    int32_t value = 0;
    std::size_t k = 0;
    for (; k < text.size() && text[k] >= '0' && text[k] <= '9'; ++k) {
      value = value * 10 + (text[k] - '0');
    }
    if (k == text.size()) {
      page.page_type = arabic;
      page.fields[0] = value + style.page_type_offsets[arabic];
      page.field_count = 1;
      return true;
    }
  }
  return parse_page_fields(style, text, page, why);
}

}  // namespace idxfmt
