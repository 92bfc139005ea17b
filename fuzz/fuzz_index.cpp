// Fuzz target: a raw index file through scanning, key splitting, page parsing,
// sorting and writing. The first two bytes choose the options and the code page.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace idxfmt;
  if (size < 2) return 0;
  fuzzing::pipeline p;
  uint8_t bits = data[0];
  uint8_t more = data[1];
  p.options.compress_blanks = (bits & 1) != 0;
  p.options.letter_order = (bits & 2) != 0;
  p.options.implicit_ranges = (bits & 4) == 0;
  if ((bits & 8) != 0) {
    // German order needs a quote other than the double quote.
    p.options.german_sort = true;
    p.style.quote = '+';
  }
  select_code_page(p.charsets, static_cast<code_page>((bits >> 4) % code_page_count));
  if ((bits & 0x40) != 0) swap_letter_order(p.charsets);
  if ((bits & 0x80) != 0) p.style.headings_flag = (more & 1) ? 1 : -1;
  if ((more & 2) != 0) p.style.line_max = 1 + (more >> 2);
  if ((more & 4) != 0) p.style.page_compositor = (more & 8) ? "--" : "";
  p.index(std::string_view(reinterpret_cast<const char*>(data + 2), size - 2));
  return 0;
}
