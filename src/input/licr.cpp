// Decoding of LaTeX's internal Russian letter forms in sort keys. A form is one of
//   \cyrX or \CYRX, with one blank after it if there is one;
//   {\cyrX} with that optional blank before the closing brace;
//   \IeC {\cyrX} likewise, blanks allowed between \IeC and the brace.
// A macro name is the whole run of letters after the backslash, so \cyrsh is never
// \cyrs followed by h, and an unknown name is left as it stands.
#include "input/licr.h"

namespace idxfmt {

namespace {

// The letter names after \cyr (lower case) or \CYR (the same in upper case).
constexpr std::string_view letter_names[licr_letter_count] = {
    "a",  "b",  "v",  "g",     "d",  "e",   "yo",  "zh",    "z",  "i",     "ishrt",
    "k",  "l",  "m",  "n",     "o",  "p",   "r",   "s",     "t",  "u",     "f",
    "h",  "c",  "ch", "sh",    "shch", "hrdsn", "ery", "sftsn", "erev", "yu", "ya",
};

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_blank(char c) { return c == ' ' || c == '\t'; }

char upper_ascii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The letter a macro name stands for: its place and case, or -1.
int letter_of(std::string_view name, bool& upper) {
  if (name.size() < 4) return -1;
  std::string_view head = name.substr(0, 3);
  std::string_view rest = name.substr(3);
  if (head == "cyr") {
    upper = false;
    for (int k = 0; k < licr_letter_count; ++k) {
      if (rest == letter_names[k]) return k;
    }
  } else if (head == "CYR") {
    upper = true;
    for (int k = 0; k < licr_letter_count; ++k) {
      std::string_view n = letter_names[k];
      if (rest.size() != n.size()) continue;
      bool same = true;
      for (std::size_t i = 0; i < n.size() && same; ++i) same = rest[i] == upper_ascii(n[i]);
      if (same) return k;
    }
  }
  return -1;
}

// A letter macro at pos (a backslash): its letter, and the position after the macro
// and the one blank that may follow it; -1 when there is none.
int macro_at(std::string_view text, std::size_t pos, std::size_t& end, bool& upper) {
  if (pos >= text.size() || text[pos] != '\\') return -1;
  std::size_t k = pos + 1;
  while (k < text.size() && is_ascii_letter(text[k])) ++k;
  int letter = letter_of(text.substr(pos + 1, k - pos - 1), upper);
  if (letter < 0) return -1;
  if (k < text.size() && is_blank(text[k])) ++k;
  end = k;
  return letter;
}

// A braced letter macro at pos (an opening brace): the position after the closing one.
int braced_at(std::string_view text, std::size_t pos, std::size_t& end, bool& upper) {
  if (pos >= text.size() || text[pos] != '{') return -1;
  std::size_t after;
  int letter = macro_at(text, pos + 1, after, upper);
  if (letter < 0 || after >= text.size() || text[after] != '}') return -1;
  end = after + 1;
  return letter;
}

// \IeC {...} at pos (a backslash).
int iec_at(std::string_view text, std::size_t pos, std::size_t& end, bool& upper) {
  constexpr std::string_view ieC = "\\IeC";
  if (text.substr(pos, ieC.size()) != ieC) return -1;
  std::size_t k = pos + ieC.size();
  if (k < text.size() && is_ascii_letter(text[k])) return -1;  // a longer macro name
  while (k < text.size() && is_blank(text[k])) ++k;
  return braced_at(text, k, end, upper);
}

}  // namespace

licr_letters licr_letters_for(const code_page_tables& builtin) {
  licr_letters letters;
  for (int k = 0; k < licr_letter_count; ++k) {
    // The lower-case letter is the one that weighs its place in the alphabet.
    const int32_t weight = 401 + k;
    if (builtin.utf8) {
      for (uint32_t i = 0; i < cyrillic_block_size; ++i) {
        const uint32_t c = cyrillic_block_first + i;
        if (builtin.block_sort_weights[i] == weight && builtin.block_letter_flags[i] == 0) {
          append_utf8(letters.lower[k], c);
          append_utf8(letters.upper[k], upper_char(builtin, c));
        }
      }
    } else {
      for (int b = 0x80; b < 0x100; ++b) {
        if (builtin.sort_weights[b] == weight && builtin.letter_flags[b] == 0) {
          letters.lower[k].push_back(static_cast<char>(b));
          letters.upper[k].push_back(static_cast<char>(builtin.upper_map[b]));
        }
      }
    }
  }
  return letters;
}

bool decode_licr(std::string_view text, const licr_letters& letters, std::string& out) {
  if (text.find('\\') == std::string_view::npos) return false;
  std::string decoded;
  bool replaced = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = 0;
    bool upper = false;
    int letter = -1;
    if (text[pos] == '\\') {
      letter = iec_at(text, pos, end, upper);
      if (letter < 0) letter = macro_at(text, pos, end, upper);
    } else if (text[pos] == '{') {
      letter = braced_at(text, pos, end, upper);
    }
    if (letter < 0) {
      decoded.push_back(text[pos++]);
      continue;
    }
    decoded.append(upper ? letters.upper[letter] : letters.lower[letter]);
    pos = end;
    replaced = true;
  }
  if (replaced) out = std::move(decoded);
  return replaced;
}

void decode_licr_keys(entry_store& store, index_entry& e, const licr_letters& letters) {
  std::string decoded[key_levels];
  std::string_view sort[key_levels], actual[key_levels];
  bool changed = false;
  for (int level = 0; level < key_levels; ++level) {
    sort[level] = e.sort_key(level);
    actual[level] = e.actual_key(level);
    if (decode_licr(sort[level], letters, decoded[level])) {
      // The index prints what the document wrote.
      if (actual[level].empty()) actual[level] = sort[level];
      sort[level] = decoded[level];
      changed = true;
    }
  }
  if (changed) set_key_texts(store, e, sort, actual, e.encap_text());
}

}  // namespace idxfmt
