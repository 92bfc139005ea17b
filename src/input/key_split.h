// Key splitting: the first argument of a raw entry into levels, print forms and
// the page encapsulator.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/options.h"
#include "base/transcript.h"
#include "input/index_entry.h"
#include "style/style_params.h"

namespace idxfmt {

// Fills sort_key, actual_key and encap_text of e; false, with the reason in why, when
// the argument is refused. The four-level notice, due once per run, goes through d.
bool split_key(diagnostics& d, const style_params& style, const run_options& options,
               entry_store& store, std::string_view first_argument, index_entry& e,
               refusal& why);

// A level, actual or encapsulator character in a first argument, by its offset.
struct key_mark {
  enum role : uint8_t { level = 0, actual = 1, encap = 2 };
  uint16_t pos;
  role kind;
};

// The quick split of a first argument whose fields need no byte changed: it holds no
// quote character, no double quote with -g and with -c no blank at the start or end of
// a field, so that every field is a stretch of the argument itself; marks lists, in
// order, every level, actual and encapsulator character in it. Sets the key texts of
// texts (which has none yet) as split_key splits them. False when the argument needs
// split_key: it would be refused, or its key has a fourth level (which has a notice of
// its own). split_key_at_marks takes an argument with at least one mark.
bool split_key_at_marks(std::string_view arg, const key_mark* marks, int mark_count,
                        entry_texts& texts);
inline bool split_marked_key(std::string_view arg, const key_mark* marks, int mark_count,
                             entry_texts& texts) {
  if (mark_count > 0) return split_key_at_marks(arg, marks, mark_count, texts);
  // The most common key: one level, nothing else.
  if (arg.empty()) return false;
  texts.set(0, arg);
  return true;
}

// Makes and appends a new entry of the key texts of a split key (with --licr decoded
// first, and under -utf8 each sort key in its compatibility form) and a parsed page, as
// store_entry does.
index_entry& store_split_entry(const run_options& options, entry_store& store,
                               entry_texts& texts, std::string_view page_text,
                               const page_number& page, uint16_t input_index,
                               int64_t input_line);

// The notice that a key has a fourth level, through mirror_write, once per run.
void four_level_notice(diagnostics& d);

}  // namespace idxfmt
