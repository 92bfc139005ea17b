// The forms in which -utf8 compares keys: a key is ordered by its compatibility form
// (ligatures, superscripts, fullwidth and other presentation forms of letters and digits
// read as the letters and digits they stand for) and told apart from another by its canonical form (one
// spelling for every way of typing the same characters); both pass over the invisible
// characters (Default_Ignorable_Code_Point: zero-width characters, U+FEFF, the soft
// hyphen, ...).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace idxfmt {

// True when a character may change in either form: it is default-ignorable, has a
// compatibility or canonical mapping that the forms apply, combines with the character
// before it, or is a combining mark. A text without such characters is its own form.
bool normal_form_char(uint32_t c);

// True when some character of the text is one that normal_form_char names. Reads ASCII
// and the two-byte characters of most alphabets by table.
bool needs_normal_form(std::string_view text);

// The compatibility form of the text without its default-ignorable characters: each
// letter, digit and mark in its compatibility form (NFKC), punctuation, symbols and spaces
// as they are, and the whole in its canonical form (NFC); in out; false, with out untouched, when that is the text itself, or when nothing would be
// left of it. Bytes that begin no well-formed UTF-8 sequence are kept as they stand.
bool compatibility_form(std::string_view text, std::string& out);

// The canonical form (NFC) of the text without its default-ignorable characters, as
// compatibility_form.
bool canonical_form(std::string_view text, std::string& out);

// The character that a base character and a combining mark compose canonically, or 0.
uint32_t compose_pair(uint32_t base, uint32_t mark);

// A combining mark (general category M), or a default-ignorable character: a key
// beginning with one has no letter to be grouped by and is a symbol key.
bool is_mark_or_ignorable(uint32_t c);

}  // namespace idxfmt
