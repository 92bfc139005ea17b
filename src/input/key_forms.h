// The forms of -utf8 keys in the index order: each sort key is ordered by its
// compatibility form (charset/normal_form.h) and the key as written is printed; a print
// key is told apart from another by its canonical form, so that one key typed in two
// encodings of the same characters is one item.
#pragma once

#include <string>
#include <string_view>

#include "input/index_entry.h"
#include "input/licr.h"

namespace idxfmt {

// Replaces each sort key that has a compatibility form of its own by that form (kept in
// folded); a level whose key changed and that has no print form keeps the key as written
// as its print form.
void fold_sort_keys(std::string_view sort[key_levels], std::string_view actual[key_levels],
                    std::string folded[key_levels]);

// True when some sort key of a new entry would change in fold_sort_keys.
bool sort_keys_fold(const std::string_view sort[key_levels]);

// The text by which a level's print form is told apart from another entry's and
// ordered: the print key as stored; under --licr its decoding when it holds letter forms;
// under -utf8 its canonical form when that differs; and the empty text when a print key so
// read is just the sort key (so that an entry with no print key and one whose print key is
// the same key typed otherwise are alike). Uses scratch.
std::string_view print_identity(std::string_view sort_key, std::string_view actual_key,
                                const licr_letters* licr, bool utf8, std::string& scratch);

}  // namespace idxfmt
