// LaTeX's internal letter forms in sort keys (\cyra ... \CYRYA and the other Cyrillic
// names, \'e, \"{o}, \c c, \ss, \o, ..., also inside \IeC {...} or {...}), decoded into
// the letters of the character set in force so that such keys sort, group and head like
// keys written with letters, and the same key typed either way is one item.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "charset/code_page.h"
#include "input/index_entry.h"

namespace idxfmt {

// The 33 Russian letters come first, in alphabet order (а б в г д е ё ж з и й к л м н о
// п р с т у ф х ц ч ш щ ъ ы ь э ю я); then the other Cyrillic letters that have names.
inline constexpr int licr_letter_count = 33;
inline constexpr int licr_cyrillic_count = 50;

// The bytes of each Cyrillic letter in the character set in force; empty where the set
// has no such letter (the form then stays as written). Latin letters with accents become
// UTF-8 characters in a UTF-8 set and their base letters in an 8-bit one.
struct licr_letters {
  std::array<std::string, licr_cyrillic_count> lower;
  std::array<std::string, licr_cyrillic_count> upper;
  bool utf8 = false;
  // -g in an 8-bit set: \"a \"o \"u (either case) sort as ae, oe, ue, as -g reads "a.
  bool german_umlauts = false;
};

// The letters of a built-in character set (its tables before any -z).
licr_letters licr_letters_for(const code_page_tables& builtin);

// True when the form of a Cyrillic letter begins at text[pos] (a backslash): its name
// (\cyra, \CYRA, \cyrchar\cyra), alone, in braces or inside \IeC {...}.
bool licr_form_at(std::string_view text, std::size_t pos);

// What a text is decoded for. sort_text: the sort key (a Latin letter with accents
// becomes its base letters in an 8-bit set). same_text: a form of the text that two
// spellings of one key share and two different keys never do (in an 8-bit set a Latin
// letter with accents becomes one fixed spelling of its form, such as \'{e}).
enum class licr_purpose { sort_text, same_text };

// Writes text with every letter form replaced by its letter into out; false (and out
// untouched) when the text holds none. first_form, when given, is set when the text
// begins with a form that the set has a character for.
bool decode_licr(std::string_view text, const licr_letters& letters, std::string& out,
                 licr_purpose purpose = licr_purpose::sort_text, bool* first_form = nullptr);

// Decodes the sort key of every level of an entry being made (the decoded texts are
// kept in decoded, which sort then refers to). A level whose key changed and that has
// no print form of its own keeps the key as written as its print form. True when the
// main key begins with a form that the set has a character for (its heading is then
// written in forms).
bool decode_licr_keys(std::string_view sort[key_levels], std::string_view actual[key_levels],
                      std::string decoded[key_levels], const licr_letters& letters);

// The text by which a level's print form is told apart from another entry's: the print
// key as stored, or, when it holds letter forms, the same_text decoding of it, and the
// empty text when that is just the sort key (so that an entry typed in letters, which
// has no print key, and one typed in forms are alike). Uses scratch for the decoding.
std::string_view licr_print_identity(std::string_view sort_key, std::string_view actual_key,
                                     const licr_letters& letters, std::string& scratch);

// The heading a letter, given by its character value in the set, is written as when it
// came from a letter form: its form in braces, {\CYRX} for a Cyrillic capital and {\cyrx}
// for a small letter (the letters of the font encodings by their names too, {\CYRSCHWA});
// in a UTF-8 set also a Latin letter with an accent ({\v{C}}), a Latin letter command
// ({\AA}) and a Cyrillic letter with an accent ({\=\CYRI}). Empty when the value is
// none of these (an ASCII letter is written as it is).
std::string licr_heading(const licr_letters& letters, uint32_t letter);

// The command names that are letter forms or text symbols by themselves (cyra, CYRA,
// cyrschwa, CYRpalochka, ss, AA, guillemotleft, ...), each once; accents come on top.
std::vector<std::string> licr_form_names();

// A heading text (a letter or a digraph of the language's alphabet, in the set) with each
// letter beyond ASCII written as licr_heading writes it; empty when it has none, or one
// that has no form.
std::string licr_heading_text(const licr_letters& letters, std::string_view heading);

}  // namespace idxfmt
