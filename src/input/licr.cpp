// Decoding of LaTeX's internal letter forms in sort keys. A form is one of
//   a Cyrillic letter: \cyrX or \CYRX, also after \cyrchar, with the other letters of
//     the Cyrillic font encodings (\cyrschwa, \cyrghcrs, \CYRpalochka, ...), and an
//     accent over one (\'\cyrg, \"\cyre, \u\cyri, \`\cyri: the letter they compose);
//   a Latin letter with an accent: \` \' \^ \" \~ \= \. \u \v \H \c \k \r \d \b before a
//     letter, a braced letter, \i or \j (\'e, \'{e}, \c c, \"\i);
//   a Latin letter command: \ss \ae \AE \oe \OE \o \O \l \L \aa \AA \i \j \dh \DH \th
//     \TH \ng \NG \dj \DJ \ij \IJ;
//   a text symbol: \guillemotleft \guillemotright \textendash \textemdash \textquoteleft
//     \textquoteright \textquotedblleft \textquotedblright \quotedblbase \textnumero;
// each bare, in braces ({\cyrX}, {\'e}) or inside \IeC {...}, blanks allowed before the
// closing brace and between \IeC and its brace. A form that ends in a command name takes
// one blank or an empty group {} after it. A command name is the whole run of letters
// after the backslash, so \cyrsh is never \cyrs followed by h, and an unknown name is
// left as it stands. A character that the set in force lacks leaves its form as written.
#include "input/licr.h"

#include <bit>
#include <cstring>

#include "charset/normal_form.h"

namespace idxfmt {

namespace {

#include "input/licr_compose.inc"

// The Cyrillic letters with names: the name after \cyr (the capital's name is the same
// in upper case after \CYR), and the small and capital letter. The last two have no
// name of their own: they are \'\cyrg and \'\cyrk.
struct cyrillic_letter {
  std::string_view name;
  uint32_t lower;
  uint32_t upper;
};

constexpr cyrillic_letter cyrillic_letters[licr_cyrillic_count] = {
    {"a", 0x430, 0x410},     {"b", 0x431, 0x411},     {"v", 0x432, 0x412},
    {"g", 0x433, 0x413},     {"d", 0x434, 0x414},     {"e", 0x435, 0x415},
    {"yo", 0x451, 0x401},    {"zh", 0x436, 0x416},    {"z", 0x437, 0x417},
    {"i", 0x438, 0x418},     {"ishrt", 0x439, 0x419}, {"k", 0x43A, 0x41A},
    {"l", 0x43B, 0x41B},     {"m", 0x43C, 0x41C},     {"n", 0x43D, 0x41D},
    {"o", 0x43E, 0x41E},     {"p", 0x43F, 0x41F},     {"r", 0x440, 0x420},
    {"s", 0x441, 0x421},     {"t", 0x442, 0x422},     {"u", 0x443, 0x423},
    {"f", 0x444, 0x424},     {"h", 0x445, 0x425},     {"c", 0x446, 0x426},
    {"ch", 0x447, 0x427},    {"sh", 0x448, 0x428},    {"shch", 0x449, 0x429},
    {"hrdsn", 0x44A, 0x42A}, {"ery", 0x44B, 0x42B},   {"sftsn", 0x44C, 0x42C},
    {"erev", 0x44D, 0x42D},  {"yu", 0x44E, 0x42E},    {"ya", 0x44F, 0x42F},
    // Ukrainian, Belarusian, Serbian and Macedonian letters, and three old Russian ones.
    {"dje", 0x452, 0x402},   {"ie", 0x454, 0x404},    {"dze", 0x455, 0x405},
    {"ii", 0x456, 0x406},    {"yi", 0x457, 0x407},    {"je", 0x458, 0x408},
    {"lje", 0x459, 0x409},   {"nje", 0x45A, 0x40A},   {"tshe", 0x45B, 0x40B},
    {"ushrt", 0x45E, 0x40E}, {"dzhe", 0x45F, 0x40F},  {"gup", 0x491, 0x490},
    {"yat", 0x463, 0x462},   {"fita", 0x473, 0x472},  {"izh", 0x475, 0x474},
    {"", 0x453, 0x403},      {"", 0x45C, 0x40C},  // ѓ Ѓ, ќ Ќ
};
// The other letters of the Cyrillic font encodings (T2A, T2B, T2C and X2), by their
// whole command names: the letters of Kazakh, Tatar, Bashkir, Azerbaijani, Abkhaz and
// the other Cyrillic alphabets. Only a UTF-8 set holds them.
struct named_character {
  std::string_view name;
  uint32_t character;
};
constexpr named_character encoding_letters[] = {
    {"CYRSEMISFTSN", 0x48C}, {"cyrsemisftsn", 0x48D}, {"CYRRTICK", 0x48E},
    {"cyrrtick", 0x48F}, {"CYRGHCRS", 0x492}, {"cyrghcrs", 0x493}, {"CYRGHK", 0x494},
    {"cyrghk", 0x495}, {"CYRZHDSC", 0x496}, {"cyrzhdsc", 0x497}, {"CYRZDSC", 0x498},
    {"cyrzdsc", 0x499}, {"CYRKDSC", 0x49A}, {"cyrkdsc", 0x49B}, {"CYRKVCRS", 0x49C},
    {"cyrkvcrs", 0x49D}, {"CYRKHCRS", 0x49E}, {"cyrkhcrs", 0x49F}, {"CYRKBEAK", 0x4A0},
    {"cyrkbeak", 0x4A1}, {"CYRNDSC", 0x4A2}, {"cyrndsc", 0x4A3}, {"CYRNG", 0x4A4},
    {"cyrng", 0x4A5}, {"CYRPHK", 0x4A6}, {"cyrphk", 0x4A7}, {"CYRABHHA", 0x4A8},
    {"cyrabhha", 0x4A9}, {"CYRSDSC", 0x4AA}, {"cyrsdsc", 0x4AB}, {"CYRTDSC", 0x4AC},
    {"cyrtdsc", 0x4AD}, {"CYRY", 0x4AE}, {"cyry", 0x4AF}, {"CYRYHCRS", 0x4B0},
    {"cyryhcrs", 0x4B1}, {"CYRHDSC", 0x4B2}, {"cyrhdsc", 0x4B3}, {"CYRTETSE", 0x4B4},
    {"cyrtetse", 0x4B5}, {"CYRCHRDSC", 0x4B6}, {"cyrchrdsc", 0x4B7}, {"CYRCHVCRS", 0x4B8},
    {"cyrchvcrs", 0x4B9}, {"CYRSHHA", 0x4BA}, {"cyrshha", 0x4BB}, {"CYRABHCH", 0x4BC},
    {"cyrabhch", 0x4BD}, {"CYRABHCHDSC", 0x4BE}, {"cyrabhchdsc", 0x4BF},
    {"CYRpalochka", 0x4C0}, {"CYRKHK", 0x4C3}, {"cyrkhk", 0x4C4}, {"CYRLDSC", 0x4C5},
    {"cyrldsc", 0x4C6}, {"CYRNHK", 0x4C7}, {"cyrnhk", 0x4C8}, {"CYRCHLDSC", 0x4CB},
    {"cyrchldsc", 0x4CC}, {"CYRMDSC", 0x4CD}, {"cyrmdsc", 0x4CE}, {"CYRAE", 0x4D4},
    {"cyrae", 0x4D5}, {"CYRSCHWA", 0x4D8}, {"cyrschwa", 0x4D9}, {"CYRABHDZE", 0x4E0},
    {"cyrabhdze", 0x4E1}, {"CYROTLD", 0x4E8}, {"cyrotld", 0x4E9}, {"CYRGDSC", 0x4F6},
    {"cyrgdsc", 0x4F7}, {"CYRGDSCHCRS", 0x4FA}, {"cyrgdschcrs", 0x4FB}, {"CYRHHK", 0x4FC},
    {"cyrhhk", 0x4FD}, {"CYRHHCRS", 0x4FE}, {"cyrhhcrs", 0x4FF},
};

// The text symbols that Russian and Ukrainian keys carry; only a UTF-8 set holds them,
// and they sort as symbols.
constexpr named_character text_symbols[] = {
    {"guillemotleft", 0x00AB},  // «
    {"guillemotright", 0x00BB},  // »
    {"textendash", 0x2013},  // –
    {"textemdash", 0x2014},  // —
    {"textquoteleft", 0x2018},  // ‘
    {"textquoteright", 0x2019},  // ’
    {"textquotedblleft", 0x201C},  // “
    {"textquotedblright", 0x201D},  // ”
    {"quotedblbase", 0x201E},  // „
    {"textnumero", 0x2116},  // №
};

constexpr int acute_g = 48;  // ѓ
constexpr int acute_k = 49;  // ќ

// Where the 8-bit sets hold Cyrillic letters beyond the Russian ones: the letter's
// place in cyrillic_letters, and its small and capital byte.
struct extra_letter {
  int letter;
  uint8_t lower;
  uint8_t upper;
};

// Windows code page 1251.
constexpr extra_letter cp1251_extra[] = {
    {33, 0x90, 0x80}, {34, 0xBA, 0xAA}, {35, 0xBE, 0xBD}, {36, 0xB3, 0xB2}, {37, 0xBF, 0xAF},
    {38, 0xBC, 0xA3}, {39, 0x9A, 0x8A}, {40, 0x9C, 0x8C}, {41, 0x9E, 0x8E}, {42, 0xA2, 0xA1},
    {43, 0x9F, 0x8F}, {44, 0xB4, 0xA5}, {48, 0x83, 0x81}, {49, 0x9D, 0x8D},
};
// IBM code page 866: Є є Ї ї Ў ў at 0xF2 to 0xF7.
constexpr extra_letter cp866_extra[] = {{34, 0xF3, 0xF2}, {37, 0xF5, 0xF4}, {42, 0xF7, 0xF6}};

// The accent commands, in the rows of licr_composed, with their combining marks.
struct accent_command {
  char name;
  uint32_t mark;
};
constexpr accent_command accents[] = {
    {'`', 0x300}, {'\'', 0x301}, {'^', 0x302}, {'"', 0x308}, {'~', 0x303},
    {'=', 0x304}, {'.', 0x307},  {'u', 0x306}, {'v', 0x30C}, {'H', 0x30B},
    {'c', 0x327}, {'k', 0x328},  {'r', 0x30A}, {'d', 0x323}, {'b', 0x331},
};
constexpr int umlaut = 3;

// The Latin letter commands: the character, and the base letters an 8-bit set sorts it by.
struct letter_command {
  std::string_view name;
  uint32_t character;
  std::string_view base;
};
constexpr letter_command letter_commands[] = {
    {"ss", 0xDF, "ss"},  {"ae", 0xE6, "ae"},  {"AE", 0xC6, "AE"},  {"oe", 0x153, "oe"},
    {"OE", 0x152, "OE"}, {"o", 0xF8, "o"},    {"O", 0xD8, "O"},    {"l", 0x142, "l"},
    {"L", 0x141, "L"},   {"aa", 0xE5, "a"},   {"AA", 0xC5, "A"},   {"i", 0x131, "i"},
    {"j", 0x237, "j"},   {"dh", 0xF0, "d"},   {"DH", 0xD0, "D"},   {"th", 0xFE, "th"},
    {"TH", 0xDE, "TH"},  {"ng", 0x14B, "ng"}, {"NG", 0x14A, "NG"},  {"dj", 0x111, "d"},
    {"DJ", 0x110, "D"},  {"ij", 0x133, "ij"}, {"IJ", 0x132, "IJ"},
};
constexpr int dotless_i = 11;
constexpr int dotless_j = 12;

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_blank(char c) { return c == ' ' || c == '\t'; }
char upper_ascii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::size_t skip_blanks(std::string_view text, std::size_t k) {
  while (k < text.size() && is_blank(text[k])) ++k;
  return k;
}

// The command at pos (a backslash): its name (a run of letters, or one other character)
// and the position after it; false when the backslash ends the text.
bool command_at(std::string_view text, std::size_t pos, std::string_view& name, std::size_t& end) {
  if (pos >= text.size() || text[pos] != '\\' || pos + 1 >= text.size()) return false;
  std::size_t k = pos + 1;
  if (is_ascii_letter(text[k])) {
    while (k < text.size() && is_ascii_letter(text[k])) ++k;
  } else {
    ++k;
  }
  name = text.substr(pos + 1, k - pos - 1);
  end = k;
  return true;
}

// What a form stands for.
struct form {
  // character: a letter or symbol that only a UTF-8 set holds, by its code point (and a
  // combining mark after it when an accent makes no letter of its own with it).
  enum kind_t { cyrillic, accented, letter, character } kind = cyrillic;
  int index = 0;      // the Cyrillic letter, the accent or the letter command
  bool upper = false; // a Cyrillic capital
  char base = 0;      // the letter under the accent
  uint32_t code = 0;  // character: its code point
  uint32_t mark = 0;  // character: a combining mark after it, or 0
  bool accent_over_letter = false;  // character: an accent over a Cyrillic letter form
  std::size_t end = 0;
};

// A letter of the font encodings or a text symbol, by its whole command name.
bool named_character_of(std::string_view name, form& f) {
  for (const auto* table : {std::begin(encoding_letters), std::begin(text_symbols)}) {
    const auto* last = table == std::begin(encoding_letters) ? std::end(encoding_letters)
                                                             : std::end(text_symbols);
    for (const auto* c = table; c != last; ++c) {
      if (c->name != name) continue;
      f.kind = form::character;
      f.code = c->character;
      f.mark = 0;
      return true;
    }
  }
  return false;
}

// An accent over a Cyrillic letter form (\"\cyre, \u\cyri, \'\cyrk): the letter they
// compose, one of the named ones where it is (so that an 8-bit set that holds it writes
// it), else the composed character, else the letter and the combining mark.
void accent_over_cyrillic(const form& letter, uint32_t mark, form& f) {
  const cyrillic_letter& c = cyrillic_letters[letter.index];
  const uint32_t base = letter.upper ? c.upper : c.lower;
  const uint32_t composed = compose_pair(base, mark);
  for (int k = 0; composed != 0 && k < licr_cyrillic_count; ++k) {
    if (cyrillic_letters[k].lower == composed || cyrillic_letters[k].upper == composed) {
      f.kind = form::cyrillic;
      f.index = k;
      f.upper = cyrillic_letters[k].upper == composed;
      return;
    }
  }
  f.kind = form::character;
  f.code = composed != 0 ? composed : base;
  f.mark = composed != 0 ? 0 : mark;
  f.accent_over_letter = true;
}

// The letters whose names begin with each small Latin letter, for a quick look-up: bit k
// of names_by_initial[c - 'a'] is set when the name of cyrillic_letters[k] begins with c.
constexpr std::array<uint64_t, 26> names_by_initial = [] {
  std::array<uint64_t, 26> by_initial{};
  for (int k = 0; k < acute_g; ++k) {
    by_initial[static_cast<std::size_t>(cyrillic_letters[k].name[0] - 'a')] |= uint64_t{1} << k;
  }
  return by_initial;
}();

// The Cyrillic letter a command name stands for: \cyr and a small name, or \CYR and the
// same name in capitals.
bool cyrillic_name(std::string_view name, form& f) {
  if (name.size() < 4 || name.size() > 8) return false;
  const bool upper = name[0] == 'C';
  if (name.substr(0, 3) != (upper ? "CYR" : "cyr")) return false;
  std::string_view rest = name.substr(3);
  char small[5];
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const char c = rest[i];
    if (upper ? (c < 'A' || c > 'Z') : (c < 'a' || c > 'z')) return false;
    small[i] = upper ? static_cast<char>(c - 'A' + 'a') : c;
  }
  const std::string_view wanted(small, rest.size());
  for (uint64_t candidates = names_by_initial[static_cast<std::size_t>(small[0] - 'a')];
       candidates != 0; candidates &= candidates - 1) {
    const int k = std::countr_zero(candidates);
    if (cyrillic_letters[k].name == wanted) {
      f.kind = form::cyrillic;
      f.index = k;
      f.upper = upper;
      return true;
    }
  }
  return false;
}

int letter_command_of(std::string_view name) {
  for (int k = 0; k < static_cast<int>(std::size(letter_commands)); ++k) {
    if (name == letter_commands[k].name) return k;
  }
  return -1;
}

int accent_of(std::string_view name) {
  if (name.size() != 1) return -1;
  for (int k = 0; k < static_cast<int>(std::size(accents)); ++k) {
    if (name[0] == accents[k].name) return k;
  }
  return -1;
}

// After a form that ends in a command name: an empty group, or else one blank.
std::size_t after_name(std::string_view text, std::size_t k) {
  if (text.substr(k, 2) == "{}") return k + 2;
  if (k < text.size() && is_blank(text[k])) return k + 1;
  return k;
}

// The argument of an accent command, from k: a letter, \i or \j, or (after \') one of
// \cyrg \CYRG \cyrk \CYRK; bare or in braces.
bool accent_argument(std::string_view text, std::size_t k, form& f) {
  k = skip_blanks(text, k);
  if (k >= text.size()) return false;
  const bool braced = text[k] == '{';
  if (braced) k = skip_blanks(text, k + 1);
  if (k >= text.size()) return false;
  if (is_ascii_letter(text[k])) {
    f.kind = form::accented;
    f.base = text[k++];
  } else {
    std::string_view name;
    std::size_t end;
    if (!command_at(text, k, name, end)) return false;
    const int command = letter_command_of(name);
    form cyr;
    if (command == dotless_i || command == dotless_j) {
      f.kind = form::accented;
      f.base = command == dotless_i ? 'i' : 'j';
    } else if (cyrillic_name(name, cyr)) {
      accent_over_cyrillic(cyr, accents[f.index].mark, f);
    } else {
      return false;
    }
    k = braced ? end : after_name(text, end);
  }
  if (braced) {
    k = skip_blanks(text, k);
    if (k >= text.size() || text[k] != '}') return false;
    ++k;
  }
  f.end = k;
  return true;
}

// A form without braces around it, at pos (a backslash).
bool bare_form_at(std::string_view text, std::size_t pos, form& f) {
  std::string_view name;
  std::size_t end;
  if (!command_at(text, pos, name, end)) return false;
  // Letter commands and accents have names of one or two letters; a longer name can only
  // be a Cyrillic one or a text symbol (most commands in a key, \textbf say, are none of
  // these).
  if (name.size() > 2 && name[0] != 'c' && name[0] != 'C' && name[0] != 't' &&
      name[0] != 'g' && name[0] != 'q') {
    return false;
  }
  if (name == "cyrchar") {
    std::size_t next = skip_blanks(text, end);
    if (!command_at(text, next, name, end)) return false;
    if (!cyrillic_name(name, f) && !named_character_of(name, f)) return false;
    f.end = after_name(text, end);
    return true;
  }
  if (cyrillic_name(name, f) || (name.size() > 2 && named_character_of(name, f))) {
    f.end = after_name(text, end);
    return true;
  }
  const int command = letter_command_of(name);
  if (command >= 0) {
    f.kind = form::letter;
    f.index = command;
    f.end = after_name(text, end);
    return true;
  }
  const int accent = accent_of(name);
  if (accent < 0) return false;
  f.index = accent;
  return accent_argument(text, end, f);
}

// A bare form in braces from pos (the brace), blanks allowed before the closing one.
bool braced_form_at(std::string_view text, std::size_t pos, form& f) {
  if (pos >= text.size() || text[pos] != '{') return false;
  std::size_t k = skip_blanks(text, pos + 1);
  if (!bare_form_at(text, k, f)) return false;
  k = skip_blanks(text, f.end);
  if (k >= text.size() || text[k] != '}') return false;
  f.end = k + 1;
  return true;
}

// Any form at pos.
bool form_at(std::string_view text, std::size_t pos, form& f) {
  if (text[pos] == '{') return braced_form_at(text, pos, f);
  constexpr std::string_view ieC = "\\IeC";
  if (text.substr(pos, ieC.size()) == ieC &&
      (pos + ieC.size() == text.size() || !is_ascii_letter(text[pos + ieC.size()]))) {
    return braced_form_at(text, skip_blanks(text, pos + ieC.size()), f);
  }
  return bare_form_at(text, pos, f);
}

int column_of(char letter) {
  return letter <= 'Z' ? letter - 'A' : 26 + (letter - 'a');
}

// Appends what a form becomes; false when the set has no such letter (the form then
// stays as written).
bool append_decoded(const form& f, const licr_letters& letters, licr_purpose purpose,
                    std::string& out) {
  switch (f.kind) {
    case form::cyrillic: {
      const std::string& bytes = f.upper ? letters.upper[f.index] : letters.lower[f.index];
      if (bytes.empty()) return false;
      out.append(bytes);
      return true;
    }
    case form::accented: {
      const accent_command& a = accents[f.index];
      if (letters.utf8) {
        const uint32_t composed = licr_composed[f.index][column_of(f.base)];
        if (composed != 0) {
          append_utf8(out, composed);
        } else {
          out.push_back(f.base);
          append_utf8(out, a.mark);
        }
      } else if (purpose == licr_purpose::sort_text) {
        out.push_back(f.base);
        if (letters.german_umlauts && f.index == umlaut && std::strchr("aouAOU", f.base) != nullptr) {
          out.push_back('e');
        }
      } else {
        out.push_back('\\');
        out.push_back(a.name);
        out.push_back('{');
        out.push_back(f.base);
        out.push_back('}');
      }
      return true;
    }
    case form::character:
      if (!letters.utf8) return false;
      append_utf8(out, f.code);
      if (f.mark != 0) append_utf8(out, f.mark);
      return true;
    case form::letter: {
      const letter_command& c = letter_commands[f.index];
      if (letters.utf8) {
        append_utf8(out, c.character);
      } else if (purpose == licr_purpose::sort_text) {
        out.append(c.base);
      } else {
        out.append("{\\");
        out.append(c.name);
        out.push_back('}');
      }
      return true;
    }
  }
  return false;
}

}  // namespace

bool licr_form_at(std::string_view text, std::size_t pos) {
  if (pos + 1 >= text.size() || text[pos] != '\\') return false;
  // A Cyrillic form begins \cyr, \CYR, \IeC or \' (\'\cyrg); most commands in a key
  // (\indexentry, \textbf) begin none of these and need no closer look.
  const char next = text[pos + 1];
  if (next != 'c' && next != 'C' && next != 'I' && next != '\'') return false;
  form f;
  constexpr std::string_view ieC = "\\IeC";
  const bool found =
      text.substr(pos, ieC.size()) == ieC ? form_at(text, pos, f) : bare_form_at(text, pos, f);
  return found && f.kind == form::cyrillic;
}

licr_letters licr_letters_for(const code_page_tables& builtin) {
  licr_letters letters;
  letters.utf8 = builtin.utf8;
  if (builtin.utf8) {
    for (int k = 0; k < licr_cyrillic_count; ++k) {
      append_utf8(letters.lower[k], cyrillic_letters[k].lower);
      append_utf8(letters.upper[k], cyrillic_letters[k].upper);
    }
    return letters;
  }
  for (int k = 0; k < licr_letter_count; ++k) {
    // The small letter is the one that weighs its place in the alphabet.
    const int32_t weight = 401 + k;
    for (int b = 0x80; b < 0x100; ++b) {
      if (builtin.sort_weights[b] == weight && builtin.letter_flags[b] == 0) {
        letters.lower[k].push_back(static_cast<char>(b));
        letters.upper[k].push_back(static_cast<char>(builtin.upper_map[b]));
      }
    }
  }
  // The other letters where the set has them: Windows code page 1251 and IBM code page
  // 866 are told apart by the byte their small а has.
  auto add = [&letters](const auto& extras) {
    for (const extra_letter& x : extras) {
      letters.lower[x.letter].assign(1, static_cast<char>(x.lower));
      letters.upper[x.letter].assign(1, static_cast<char>(x.upper));
    }
  };
  if (letters.lower[0] == "\xE0") add(cp1251_extra);
  if (letters.lower[0] == "\xA0") add(cp866_extra);
  return letters;
}

bool decode_licr(std::string_view text, const licr_letters& letters, std::string& out,
                 licr_purpose purpose, bool* first_form) {
  if (text.find('\\') == std::string_view::npos) return false;
  // A form begins with a backslash or with a brace.
  std::size_t pos = text.find_first_of("\\{");
  std::string decoded(text.substr(0, pos));
  bool replaced = false;
  while (pos < text.size()) {
    const char c = text[pos];
    form f;
    if ((c == '\\' || c == '{') && form_at(text, pos, f)) {
      if (append_decoded(f, letters, purpose, decoded)) {
        if (pos == 0 && first_form != nullptr) *first_form = true;
        replaced = true;
        pos = f.end;
        continue;
      }
      // An accent over a Cyrillic letter that the set has no letter for is read as
      // before such forms were known: the accent command as written, the letter on.
      if (!(f.kind == form::character && f.accent_over_letter)) {
        decoded.append(text.substr(pos, f.end - pos));  // the set has no such letter
        pos = f.end;
        continue;
      }
    }
    std::string_view name;
    std::size_t end;
    if (c == '\\' && command_at(text, pos, name, end)) {
      // Another command is copied whole, so that its name is never read as a form.
      decoded.append(text.substr(pos, end - pos));
      pos = end;
      continue;
    }
    decoded.push_back(c);
    ++pos;
  }
  if (replaced) out = std::move(decoded);
  return replaced;
}

bool decode_licr_keys(std::string_view sort[key_levels], std::string_view actual[key_levels],
                      std::string decoded[key_levels], const licr_letters& letters) {
  // Most keys hold no backslash, and so no form: they stay as they are.
  bool any_form = false;
  for (int level = 0; level < key_levels; ++level) {
    any_form = any_form || sort[level].find('\\') != std::string_view::npos;
  }
  if (!any_form) return false;
  bool first_form = false;
  for (int level = 0; level < key_levels; ++level) {
    if (decode_licr(sort[level], letters, decoded[level], licr_purpose::sort_text,
                    level == 0 ? &first_form : nullptr)) {
      // The index prints what the document wrote.
      if (actual[level].empty()) actual[level] = sort[level];
      sort[level] = decoded[level];
    }
  }
  return first_form;
}

std::string_view licr_print_identity(std::string_view sort_key, std::string_view actual_key,
                                     const licr_letters& letters, std::string& scratch) {
  if (!decode_licr(actual_key, letters, scratch, licr_purpose::same_text)) return actual_key;
  if (std::string_view(scratch) == sort_key) return {};
  return scratch;
}

std::string licr_heading(const licr_letters& letters, uint32_t letter) {
  std::string bytes;
  if (letters.utf8) {
    append_utf8(bytes, letter);
  } else if (letter < 0x100) {
    bytes.push_back(static_cast<char>(letter));
  }
  for (int k = 0; k < licr_cyrillic_count; ++k) {
    if (letters.lower[k].empty()) continue;
    const bool upper = bytes == letters.upper[k];
    if (!upper && bytes != letters.lower[k]) continue;
    std::string name = k == acute_g ? "g" : (k == acute_k ? "k" : std::string(cyrillic_letters[k].name));
    if (upper) {
      for (char& ch : name) ch = upper_ascii(ch);
    }
    return std::string(k >= acute_g ? "{\\'\\" : "{\\") + (upper ? "CYR" : "cyr") + name + "}";
  }
  // The other letters are characters of a UTF-8 set only.
  if (!letters.utf8 || letter < 0x80) return {};
  for (const named_character& c : encoding_letters) {
    if (c.character == letter) return "{\\" + std::string(c.name) + "}";
  }
  for (const letter_command& c : letter_commands) {
    if (c.character == letter) return "{\\" + std::string(c.name) + "}";
  }
  for (std::size_t a = 0; a < std::size(accents); ++a) {
    for (int column = 0; column < 52; ++column) {
      if (licr_composed[a][column] != letter) continue;
      const char base = static_cast<char>(column < 26 ? 'A' + column : 'a' + (column - 26));
      return std::string("{\\") + accents[a].name + "{" + base + "}}";
    }
    // A Cyrillic letter with an accent that has no name of its own (Ӣ, ӥ).
    for (int k = 0; k < licr_cyrillic_count; ++k) {
      const cyrillic_letter& c = cyrillic_letters[k];
      if (c.name.empty()) continue;
      for (const bool upper : {true, false}) {
        if (compose_pair(upper ? c.upper : c.lower, accents[a].mark) != letter) continue;
        std::string name(c.name);
        if (upper) {
          for (char& ch : name) ch = upper_ascii(ch);
        }
        return std::string("{\\") + accents[a].name + (upper ? "\\CYR" : "\\cyr") + name + "}";
      }
    }
  }
  return {};
}

std::vector<std::string> licr_form_names() {
  std::vector<std::string> names;
  for (int k = 0; k < acute_g; ++k) {
    std::string name(cyrillic_letters[k].name);
    names.push_back("cyr" + name);
    for (char& ch : name) ch = upper_ascii(ch);
    names.push_back("CYR" + name);
  }
  for (const named_character& c : encoding_letters) names.emplace_back(c.name);
  for (const named_character& c : text_symbols) names.emplace_back(c.name);
  for (const letter_command& c : letter_commands) names.emplace_back(c.name);
  return names;
}

std::string licr_heading_text(const licr_letters& letters, std::string_view heading) {
  std::string out;
  bool any_form = false;
  for (std::size_t k = 0; k < heading.size();) {
    const auto lead = static_cast<unsigned char>(heading[k]);
    if (lead < 0x80) {
      out.push_back(heading[k++]);
      continue;
    }
    uint32_t letter = lead;
    std::size_t length = 1;
    if (letters.utf8) {
      const utf8_char c = decode_utf8(heading, k);
      letter = c.value;
      length = c.length;
    }
    const std::string form = licr_heading(letters, letter);
    if (form.empty()) return {};
    out.append(form);
    any_form = true;
    k += length;
  }
  return any_form ? out : std::string();
}

}  // namespace idxfmt
