// Hints for an input read the wrong way: a file whose text is UTF-8, or Russian in
// another 8-bit code page than the one in force, or that spells its Russian letters in
// LaTeX's internal forms while --licr is off. Pure functions of the input's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "charset/code_page.h"

namespace idxfmt {

// What a survey of one input suggests; nothing when the run reads it the right way.
struct reading_hints {
  std::optional<code_page> text_code_page;  // the code page the text is written in
  bool licr_forms = false;                  // it holds \cyra-like forms and --licr is off

  bool any() const { return text_code_page.has_value() || licr_forms; }
};

// Walks an input's bytes once, in pieces if need be (so that the bytes before a piece's
// end may be given back), and keeps what the hints are decided on: whether the bytes
// are well-formed UTF-8 holding a Cyrillic letter, how often each byte from 0x80 up
// occurs and in how many runs, and whether a LaTeX letter form occurs.
class reading_survey {
 public:
  // bytes must stay readable while the survey advances; a piece may look a few bytes
  // past its end.
  explicit reading_survey(std::string_view bytes)
      : bytes_(bytes), byte_order_mark_(bytes.starts_with("\xEF\xBB\xBF")) {}

  // Surveys the bytes up to (not including) position end.
  void advance(std::size_t end);
  // The hints for a run with the given character set and --licr setting, once the
  // survey has advanced to the end of the bytes.
  reading_hints verdict(code_page in_force, bool licr_on) const;

 private:
  // The text is found not to be well-formed UTF-8 at pos, a byte from 0x80 up: counts
  // every byte from 0x80 up before pos and their runs, the run that pos is in included.
  void count_high_bytes_before(std::size_t pos);
  // Walks well-formed UTF-8 text from pos towards end, nothing counted: returns end (or
  // the end of a character reaching past it), or the place of a broken sequence, where
  // the counts are made (count_high_bytes_before) and utf8_valid_ is false.
  std::size_t walk_utf8_text(std::size_t pos, std::size_t end);

  std::string_view bytes_;
  std::size_t pos_ = 0;       // the next byte (a character start) to look at
  std::size_t licr_pos_ = 0;  // where the search for a letter form goes on
  // The bytes begin with U+FEFF in UTF-8, which marks UTF-8 text.
  bool byte_order_mark_ = false;
  bool previous_high_ = false;
  bool utf8_valid_ = true;
  bool utf8_cyrillic_ = false;
  bool licr_found_ = false;
  uint64_t high_counts_[128] = {};
  // While the bytes are well-formed UTF-8, until a Cyrillic letter and a second
  // character beyond ASCII have been met: how often each byte from 0x80 up occurs, and
  // the characters beyond ASCII.
  uint64_t utf8_counts_[128] = {};
  uint64_t utf8_characters_ = 0;
  uint64_t high_total_ = 0;
  uint64_t high_runs_ = 0;
};

// The hints for one whole input.
reading_hints find_reading_hints(std::string_view bytes, code_page in_force, bool licr_on);

// How hints name a code page ("KOI8-R") and the option that selects it ("-koi").
const char* encoding_name(code_page cp);
const char* code_page_option(code_page cp);

// The transcript lines for the hints about the input shown as file_name, each ending in
// a line end; empty when there is none.
std::string reading_hint_lines(std::string_view file_name, const reading_hints& hints);

}  // namespace idxfmt
