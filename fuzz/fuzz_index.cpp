// Fuzz target: a raw index file through scanning, key splitting, page parsing,
// sorting and writing. The first four bytes choose the run options, the code page
// and a few style values; the rest is the raw index.
//
//   byte 0: bit 0 -c, bit 1 -l, bit 2 -r, bit 3 -g, bit 4 -z, bit 5 a second z,
//           bits 6-7 headings (none, upper case, lower case, none)
//   byte 1: bits 0-1 code page (alt, koi, win, utf8), bit 2 a short line_max,
//           bit 3 another page compositor, bit 4 -p with a number, bit 5 two inputs,
//           bit 6 -q, bit 7 arabic pages first
//   byte 2: the quote character under -g (the double quote and the escape character
//           are replaced, as the run refuses them); the short line_max
//   byte 3: bit 0 --licr, bit 1 --lang with the tag that bits 2-3 choose (ru, cs,
//           de-u-co-phonebk, sv)
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace idxfmt;
  if (size < 4) return 0;
  fuzzing::pipeline p;
  const uint8_t flags = data[0];
  const uint8_t more = data[1];
  const uint8_t value = data[2];
  const uint8_t extra = data[3];

  p.options.compress_blanks = (flags & 0x01) != 0;
  p.options.letter_order = (flags & 0x02) != 0;
  p.options.implicit_ranges = (flags & 0x04) == 0;
  if ((flags & 0x08) != 0) {
    // German order needs a quote other than the double quote (and other than the
    // escape character, which the style reader would have set back).
    p.options.german_sort = true;
    char quote = static_cast<char>(value);
    p.style.quote = (quote == '"' || quote == p.style.escape) ? '+' : quote;
  }
  select_code_page(p.charsets, static_cast<code_page>((more & 0x03) % code_page_count));
  if ((flags & 0x10) != 0) swap_letter_order(p.charsets);
  if ((flags & 0x20) != 0) swap_letter_order(p.charsets);
  static const int32_t headings[] = {0, 1, -1, 0};
  p.style.headings_flag = headings[flags >> 6];

  if ((more & 0x04) != 0) p.style.line_max = 1 + (value & 0x3f);
  if ((more & 0x08) != 0) {
    static const char* const compositors[] = {"--", "", ".", "-"};
    p.style.page_compositor = compositors[value & 0x03];
  }
  if ((more & 0x10) != 0) {
    p.start_page = "17";
  }
  p.d.verbose = (more & 0x40) == 0;
  if ((more & 0x80) != 0) p.style.page_type_offsets = {10000, 20000, 0, 30000, 30026};  // "n"

  // The letters of LaTeX's internal forms come from the set chosen, before any -z.
  if ((extra & 0x01) != 0) p.builder.use_licr_letters();
  if ((extra & 0x02) != 0) {
    static const char* const tags[] = {"ru", "cs", "de-u-co-phonebk", "sv"};
    p.use_language(tags[(extra >> 2) & 0x03]);
  }

  std::string_view raw(reinterpret_cast<const char*>(data + 4), size - 4);
  if ((more & 0x20) != 0) {
    // Two inputs: the counters of each input start again, the totals go on.
    std::size_t half = raw.size() / 2;
    p.scan(raw.substr(0, half), "first.idx");
    p.scan(raw.substr(half), "second.idx");
    p.sort_and_write();
  } else {
    p.index(raw);
  }
  return 0;
}
