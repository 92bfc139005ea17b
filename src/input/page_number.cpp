// Page number parsing: the second argument of a raw entry becomes typed numeric fields.
// Each field is arabic, roman (either case) or a single letter; fields are joined by the
// page compositor, and every field is stored as its value plus its type's offset.
#include "input/page_number.h"

#include <string>

namespace idxfmt {

namespace {

constexpr int roman_letters_max = 16;  // the sixteenth letter is too big (and is shown)

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }

// The value of a lower-case roman digit, or 0 for any other byte.
int roman_value(char c) {
  switch (c) {
    case 'i': return 1;
    case 'v': return 5;
    case 'x': return 10;
    case 'l': return 50;
    case 'c': return 100;
    case 'd': return 500;
    case 'm': return 1000;
    default: return 0;
  }
}

char to_lower(char c) { return is_upper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

struct page_parser {
  const style_params& style;
  std::string_view text;
  page_number& e;
  refusal& why;

  // True when the text at pos begins with the page compositor (always, when it is empty).
  bool at_compositor(std::size_t pos) const {
    const std::string& compositor = style.page_compositor;
    if (compositor.size() == 1) return pos < text.size() && text[pos] == compositor[0];
    return pos <= text.size() && text.substr(pos).starts_with(compositor);
  }

  bool too_many_fields(std::size_t field_start) {
    return why.refuse("Page number %s has too many fields (max. %d).\n",
                      printable(text.substr(field_start)),
                  page_fields_max);
  }

  bool store(int16_t type, int32_t value, std::size_t field_start) {
    if (e.field_count >= page_fields_max) return too_many_fields(field_start);
    e.fields[e.field_count] = value + style.page_type_offsets[type];
    ++e.field_count;
    return true;
  }

  // The notation of the field that starts at pos, or -1 when it starts with no digit
  // or Latin letter. A lone roman letter before the compositor is a letter page,
  // except the upper-case I, which is always roman.
  int notation(std::size_t pos) const {
    if (pos >= text.size()) return -1;
    char c = text[pos];
    if (is_digit(c)) return arabic;
    bool compositor_follows = at_compositor(pos + 1);
    if (roman_value(c) != 0 && !compositor_follows) return roman_lower;
    if (c == 'I') return roman_upper;
    if (is_upper(c) && roman_value(to_lower(c)) != 0 && !compositor_follows) return roman_upper;
    if (is_lower(c)) return alpha_lower;
    if (is_upper(c)) return alpha_upper;
    return -1;
  }

  // Reads an arabic field from pos; on success pos is past its digits.
  bool read_arabic(std::size_t& pos) {
    std::size_t start = pos;
    int32_t value = 0;
    int taken = 0;
    while (pos < text.size() && !at_compositor(pos)) {
      char c = text[pos];
      if (!is_digit(c)) {
        return why.refuse("Illegal Arabic digit: position %d in %s.\n",
                      static_cast<int>(pos - start + 1), printable(text.substr(start)));
      }
      ++taken;
      if (taken > arabic_digits_max) {
        return why.refuse("Arabic page number %s too big (max %d digits).\n",
                      printable(text.substr(start)),
                      arabic_digits_max);
      }
      value = value * 10 + (c - '0');
      ++pos;
    }
    return store(arabic, value, start);
  }

  // Reads a roman field of the given case from pos: a smaller digit before a larger one
  // is subtracted from it, every other digit is added.
  bool read_roman(std::size_t& pos, int16_t type) {
    std::size_t start = pos;
    int32_t sum = 0;
    int32_t pending = 0;
    int taken = 0;
    while (pos < text.size() && !at_compositor(pos)) {
      char c = text[pos];
      bool right_case = type == roman_lower ? is_lower(c) : is_upper(c);
      int32_t v = right_case ? roman_value(to_lower(c)) : 0;
      if (v == 0) {
        return why.refuse("Illegal Roman number: position %d in %s.\n",
                      static_cast<int>(pos - start + 1), printable(text.substr(start)));
      }
      ++taken;
      if (taken >= roman_letters_max) {
        return why.refuse("Roman page number %s too big (max %d digits).\n",
                      printable(text.substr(start)),
                      roman_letters_max);
      }
      if (pending == 0) {
        pending = v;
      } else if (pending < v) {
        sum += v - pending;
        pending = 0;
      } else {
        sum += pending;
        pending = v;
      }
      ++pos;
    }
    return store(type, sum + pending, start);
  }

  // A letter field is its first letter alone. Unless the compositor follows it, the
  // page number ends there and any text after the letter is only printed ("ab" is a).
  bool read_letter(std::size_t& pos, int16_t type) {
    std::size_t start = pos;
    if (e.field_count >= page_fields_max) return too_many_fields(start);
    char c = text[pos];
    int32_t value = type == alpha_lower ? c - 'a' : c - 'A';
    ++pos;
    return store(type, value, start);
  }

  bool parse() {
    std::size_t pos = 0;
    for (;;) {
      int type = notation(pos);
      if (type < 0) return why.refuse("Illegal page number %s.\n", printable(text.substr(pos)));
      if (e.field_count == 0) e.page_type = static_cast<int16_t>(type);
      bool ok = false;
      switch (type) {
        case arabic: ok = read_arabic(pos); break;
        case roman_lower:
        case roman_upper: ok = read_roman(pos, static_cast<int16_t>(type)); break;
        default: ok = read_letter(pos, static_cast<int16_t>(type)); break;
      }
      if (!ok) return false;
      if (!at_compositor(pos)) return true;
      pos += style.page_compositor.size();
    }
  }
};

}  // namespace

bool parse_page_fields(const style_params& style, std::string_view text, page_number& e,
                       refusal& why) {
  page_parser parser{style, text, e, why};
  return parser.parse();
}

}  // namespace idxfmt
