// LaTeX's internal forms of the Russian letters in sort keys (\cyra ... \CYRYA, also
// inside \IeC {...} or {...}), decoded into the letters of the character set in force
// so that such keys sort, group and head like keys written with letters.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "charset/code_page.h"
#include "input/index_entry.h"

namespace idxfmt {

inline constexpr int licr_letter_count = 33;

// The bytes of each Russian letter in the character set in force, in alphabet order
// (а б в г д е ё ж з и й к л м н о п р с т у ф х ц ч ш щ ъ ы ь э ю я).
struct licr_letters {
  std::array<std::string, licr_letter_count> lower;
  std::array<std::string, licr_letter_count> upper;
};

// The Russian letters of a built-in character set (its tables before any -z).
licr_letters licr_letters_for(const code_page_tables& builtin);

// Writes text with every internal letter form replaced by its letter into out;
// false (and out untouched) when the text holds none.
bool decode_licr(std::string_view text, const licr_letters& letters, std::string& out);

// Decodes the sort key of every level of e. A level whose key changed and that has
// no print form of its own keeps the key as written as its print form.
void decode_licr_keys(entry_store& store, index_entry& e, const licr_letters& letters);

}  // namespace idxfmt
