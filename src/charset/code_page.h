// The built-in code page table sets (CP866 "alt", KOI8-R "koi", CP1251 "win"):
// case maps, letter flags and collation weights, their selection and the -z swap.
#pragma once

#include <array>
#include <cstdint>

namespace idxfmt {

struct code_page_tables {
  std::array<uint8_t, 256> upper_map;
  std::array<uint8_t, 256> lower_map;
  std::array<int32_t, 256> letter_flags;  // 1 for each upper-case letter
  std::array<int32_t, 256> sort_weights;
};

enum class code_page : int { alt = 0, koi = 1, win = 2 };
inline constexpr int code_page_count = 3;

// A run's own mutable copy of the sets: -z changes the set in force in place.
struct charset_state {
  std::array<code_page_tables, code_page_count> sets;
  code_page selected = code_page::alt;

  charset_state();
  const code_page_tables& tables() const { return sets[static_cast<int>(selected)]; }
  code_page_tables& tables() { return sets[static_cast<int>(selected)]; }
};

// The pristine built-in tables of one code page.
const code_page_tables& builtin_tables(code_page cp);

void select_code_page(charset_state& cs, code_page cp);
// -z: Latin weights 301..326 gain 100, else Cyrillic 401..433 lose 100, in the set in force.
void swap_letter_order(charset_state& cs);

}  // namespace idxfmt
