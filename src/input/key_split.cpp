// Key splitting: the first argument of a raw entry becomes up to four levels of sort
// keys with optional print forms, and a page encapsulator. The quote character makes the
// next character literal; an odd run of escape characters before a quote makes it plain.
#include "input/key_split.h"

#include "input/key_forms.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/bytes.h"
#include "input/key_forms.h"
#include "input/licr.h"

namespace idxfmt {

namespace {

constexpr char four_level_notice_text[] =
    "\nWARNING: if you really want to use four levels, \n"
    "you should define \\subsubsubitem command that is missing in standard LaTeX.\n"
    "If not, just ignore this message.\n";

// The arguments the scanner hands over have at most 1023 characters; every field text
// of such an argument, and the German print copies, fit this scratch space together.
constexpr std::size_t scratch_inline = 2 * 1024;

enum class field_kind { key, print_text, encapsulator };

// A field text while splitting: where it starts in the scratch space and how long it is.
struct field_span {
  uint32_t start = 0;
  uint32_t length = 0;
  std::size_t size() const { return length; }
};

// The levels may end early but may not leave one out in the middle (fields are
// field_spans or texts).
template <class Field>
bool levels_complete(const Field* sort, const Field* actual) {
  if (sort[0].size() == 0) return false;
  for (int level = 1; level <= 2; ++level) {
    if (sort[level].size() == 0 && (actual[level].size() != 0 || sort[level + 1].size() != 0)) {
      return false;
    }
  }
  return !(sort[3].size() == 0 && actual[3].size() != 0);
}

// Moves the finished field texts into lasting storage, all in one piece; with --licr the
// keys are decoded first, so that one block holds them.
void store_key_texts(const run_options& options, entry_store& store, index_entry& e,
                     std::string_view sort[key_levels], std::string_view actual[key_levels],
                     std::string_view encap) {
  std::string decoded[key_levels];
  if (options.licr != nullptr) e.heading_from_form = decode_licr_keys(sort, actual, decoded, *options.licr);
  std::string folded[key_levels];
  if (options.utf8) fold_sort_keys(sort, actual, folded);
  set_key_texts(store, e, sort, actual, encap);
}

struct key_splitter {
  diagnostics& d;
  const style_params& style;
  const run_options& options;
  entry_store& store;
  std::string_view arg;
  refusal& why;     // the message when the argument is refused
  char* out;        // scratch space: every field text, one after the other
  std::size_t used = 0;
  std::size_t pos = 0;
  std::array<field_span, key_levels> sort_span{};
  std::array<field_span, key_levels> actual_span{};
  field_span encap_span{};
  // The bytes that end a plain run in a field: the escape, quote, level, encapsulator
  // and actual characters.
  byte_set stops = field_stops(style);

  static byte_set field_stops(const style_params& style) {
    byte_set stops;
    for (char c : {style.escape, style.quote, style.level, style.encap, style.actual}) stops.add(c);
    return stops;
  }

  static bool is_blank(char c) { return c == ' ' || c == '\t'; }

  // Copies one byte into the field that starts at field.start. A field never outgrows
  // the first argument (each byte copied consumes at least one), but the limit is kept.
  bool copy(field_span& field, char c, field_kind kind) {
    if (field.length >= arg.size()) {
      switch (kind) {
        case field_kind::encapsulator:
          return why.refuse("Encapsulator of page number too long (max. %d).\n", arg.size());
        case field_kind::key:
          return why.refuse("Index sort key too long (max. %d).\n", arg.size());
        case field_kind::print_text:
          return why.refuse("Text of key entry too long (max. %d).\n", arg.size());
      }
    }
    out[used++] = c;
    ++field.length;
    return true;
  }

  // Scans one field from pos up to its end character (not consumed) or the end of the
  // text. level is the key level of a key or print text (unused for the encapsulator).
  bool scan_field(field_span& field, field_kind kind, int level) {
    field = field_span{static_cast<uint32_t>(used), 0};
    bool level_ends = kind != field_kind::encapsulator && level < 3;
    bool actual_ends = kind == field_kind::key;
    bool encap_ends = kind != field_kind::encapsulator;
    bool level_rejects = !level_ends;
    bool actual_rejects = !actual_ends;
    bool encap_rejects = !encap_ends;

    if (options.compress_blanks && pos < arg.size() && is_blank(arg[pos])) ++pos;
    if (level == 3 && kind != field_kind::encapsulator) idxfmt::four_level_notice(d);

    const char escape = style.escape;
    const char quote = style.quote;
    const char level_char = style.level;
    const char encap = style.encap;
    const char actual = style.actual;
    for (;;) {
      // A run of plain bytes, none of which can end, reject or quote anything, is copied
      // at once (it cannot outgrow the argument it is taken from).
      const std::size_t plain = static_cast<std::size_t>(
          find_first(arg.data() + pos, arg.data() + arg.size(), stops) - arg.data());
      if (plain != pos) {
        std::memcpy(out + used, arg.data() + pos, plain - pos);
        used += plain - pos;
        field.length += static_cast<uint32_t>(plain - pos);
        pos = plain;
      }

      std::size_t escapes = 0;
      while (pos < arg.size() && arg[pos] == escape) {
        if (!copy(field, arg[pos], kind)) return false;
        ++pos;
        ++escapes;
      }
      if (pos < arg.size() && arg[pos] == quote) {
        if (escapes % 2 == 0) {
          // The quote is left out and protects the character after it. A quote that
          // ends the argument has nothing to protect: it is dropped and the field ends.
          ++pos;
          if (pos < arg.size()) {
            if (!copy(field, arg[pos], kind)) return false;
            ++pos;
          }
        } else {
          if (!copy(field, arg[pos], kind)) return false;
          ++pos;
        }
        continue;
      }
      if (pos >= arg.size()) break;
      char c = arg[pos];
      if ((level_ends && c == level_char) || (encap_ends && c == encap) ||
          (actual_ends && c == actual)) {
        break;
      }
      if (!copy(field, c, kind)) return false;
      if ((level_rejects && c == level_char) || (encap_rejects && c == encap) ||
          (actual_rejects && c == actual)) {
        return why.refuse("Extra `%c' at position %d of first argument.\n", c,
                      static_cast<int>(pos + 1));
      }
      ++pos;
    }
    // The field is complete; with -c a final space is dropped.
    if (options.compress_blanks && field.length > 0 && out[used - 1] == ' ') {
      --used;
      --field.length;
    }
    return true;
  }

  // With -g: "a, "o, "u (either case) and "s in the sort key become ae, oe, ue, ss;
  // the key as written becomes the print form, unless nothing was replaced.
  void transliterate_german(int level) {
    field_span& key = sort_span[level];
    field_span& print = actual_span[level];
    print = field_span{static_cast<uint32_t>(used), key.length};
    std::memcpy(out + used, out + key.start, key.length);
    used += key.length;

    char* text = out + key.start;
    bool replaced = false;
    for (uint32_t i = 0; i + 1 < key.length; ++i) {
      if (text[i] != '"') continue;
      // With --licr a quote after an odd run of backslashes is LaTeX's umlaut accent
      // (\"a, \IeC {\"u}), which the letter forms decode as a whole.
      if (options.licr != nullptr) {
        uint32_t backslashes = 0;
        while (backslashes < i && text[i - 1 - backslashes] == '\\') ++backslashes;
        if (backslashes % 2 == 1) continue;
      }
      char second = 0;
      switch (text[i + 1]) {
        case 'a': text[i] = 'a'; second = 'e'; break;
        case 'A': text[i] = 'A'; second = 'e'; break;
        case 'o': text[i] = 'o'; second = 'e'; break;
        case 'O': text[i] = 'O'; second = 'e'; break;
        case 'u': text[i] = 'u'; second = 'e'; break;
        case 'U': text[i] = 'U'; second = 'e'; break;
        case 's': text[i] = 's'; second = 's'; break;
        default: break;
      }
      if (second != 0) {
        text[i + 1] = second;
        replaced = true;
      }
    }
    if (!replaced) {
      // The copy was the last thing written: give its space back.
      used -= print.length;
      print = field_span{};
    }
  }

  bool contains_double_quote(const field_span& field) const {
    return std::string_view(out + field.start, field.length).find('"') != std::string_view::npos;
  }

  bool split() {
    if (arg.empty()) return why.refuse("Illegal null field.\n");
    int level = 0;
    bool key_read = false;
    while (pos < arg.size()) {
      char c = arg[pos];
      if (c == style.encap) {
        ++pos;
        if (!scan_field(encap_span, field_kind::encapsulator, level)) return false;
        break;
      }
      if (c == style.actual) {
        ++pos;
        if (!scan_field(actual_span[level], field_kind::print_text, level)) return false;
        continue;
      }
      if (key_read) {
        // Only a level character can stand here: the key before it ended on it. A level 3
        // field refuses that character, so the level never passes 3.
        if (level == key_levels - 1) break;
        ++level;
        ++pos;
      }
      if (!scan_field(sort_span[level], field_kind::key, level)) return false;
      key_read = true;
      if (options.german_sort && contains_double_quote(sort_span[level])) {
        transliterate_german(level);
      }
    }
    if (!levels_complete(sort_span.data(), actual_span.data())) return why.refuse("Illegal null field.\n");
    return true;
  }

  void commit(index_entry& e) {
    auto view = [&](const field_span& f) {
      return f.length == 0 ? std::string_view() : std::string_view(out + f.start, f.length);
    };
    std::string_view sort[key_levels];
    std::string_view actual[key_levels];
    for (int level = 0; level < key_levels; ++level) {
      sort[level] = view(sort_span[level]);
      actual[level] = view(actual_span[level]);
    }
    store_key_texts(options, store, e, sort, actual, view(encap_span));
  }
};

}  // namespace

void four_level_notice(diagnostics& d) {
  if (!d.four_level_notice_pending) return;
  mirror_write(d, four_level_notice_text);
  d.four_level_notice_pending = false;
}

bool split_key(diagnostics& d, const style_params& style, const run_options& options,
               entry_store& store, std::string_view first_argument, index_entry& e,
               refusal& why) {
  // Every field together takes at most the argument's length, the German print copies
  // at most as much again.
  std::size_t room = first_argument.size() * (options.german_sort ? 2 : 1);
  char inline_space[scratch_inline];
  std::string heap_space;
  char* out = inline_space;
  if (room > scratch_inline) {
    heap_space.resize(room);
    out = heap_space.data();
  }
  key_splitter splitter{d, style, options, store, first_argument, why, out};
  if (!splitter.split()) return false;
  splitter.commit(e);
  return true;
}

bool split_key_at_marks(std::string_view arg, const key_mark* marks, int mark_count,
                        entry_texts& texts) {
  // The steps of split_key, taken mark by mark: the text before a mark ends the field
  // being read, and the mark says which field follows it; a mark that split_key would
  // refuse sends the argument there.
  std::string_view sort[key_levels];
  std::string_view actual[key_levels];
  int level = 0;
  bool in_actual = false;  // the field being read is level's print text
  std::size_t start = 0;
  auto field_until = [&](std::size_t stop) {
    std::string_view& field = in_actual ? actual[level] : sort[level];
    field = arg.substr(start, stop - start);
  };
  for (int k = 0; k < mark_count; ++k) {
    const key_mark mark = marks[k];
    field_until(mark.pos);
    start = mark.pos + 1u;
    if (mark.kind == key_mark::encap) {
      // Every mark after the encapsulator's character would be refused in it.
      if (k + 1 < mark_count) return false;
      texts.set(2 * key_levels, arg.substr(start));
      start = arg.size();
      break;
    }
    if (mark.kind == key_mark::actual) {
      // A print text ends at a level or encapsulator character and refuses another
      // actual one.
      if (in_actual) return false;
      in_actual = true;
      continue;
    }
    // A key of level 3 refuses the level character after it (the notice of a fourth
    // level is split_key's to give).
    if (++level == key_levels - 1) return false;
    in_actual = false;
  }
  if (start < arg.size()) field_until(arg.size());
  if (!levels_complete(sort, actual)) return false;
  for (int l = 0; l <= level; ++l) {
    texts.set(2 * l, sort[l]);
    texts.set(2 * l + 1, actual[l]);
  }
  return true;
}

namespace {

index_entry& store_decoded_entry(const licr_letters* letters, entry_store& store,
                                 entry_texts& texts, std::string_view page_text,
                                 const page_number& page, bool utf8, uint16_t input_index,
                                 int64_t input_line) {
  std::string_view sort[key_levels];
  std::string_view actual[key_levels];
  for (int l = 0; l < key_levels; ++l) {
    sort[l] = texts.text(2 * l);
    actual[l] = texts.text(2 * l + 1);
  }
  std::string decoded[key_levels];
  const bool heading_from_form =
      letters != nullptr && decode_licr_keys(sort, actual, decoded, *letters);
  std::string folded[key_levels];
  if (utf8) fold_sort_keys(sort, actual, folded);
  for (int l = 0; l < key_levels; ++l) {
    texts.set(2 * l, sort[l]);
    texts.set(2 * l + 1, actual[l]);
  }
  return store_entry(store, texts, page_text, page, utf8, heading_from_form, input_index,
                     input_line);
}

}  // namespace

index_entry& store_split_entry(const run_options& options, entry_store& store,
                               entry_texts& texts, std::string_view page_text,
                               const page_number& page, uint16_t input_index,
                               int64_t input_line) {
  // A letter form begins with a backslash, and under -utf8 a key that has a form of its
  // own holds a character beyond ASCII: other keys are stored as they are.
  bool backslash = false;
  for (int l = 0; l < key_levels && options.licr != nullptr && !backslash; ++l) {
    backslash = texts.text(2 * l).find('\\') != std::string_view::npos;
  }
  bool folds = false;
  if (options.utf8 && !backslash) {
    std::string_view sort[key_levels];
    for (int l = 0; l < key_levels; ++l) sort[l] = texts.text(2 * l);
    folds = sort_keys_fold(sort);
  }
  if (backslash || folds) {
    return store_decoded_entry(options.licr, store, texts, page_text, page, options.utf8,
                               input_index, input_line);
  }
  return store_entry(store, texts, page_text, page, options.utf8, false, input_index,
                     input_line);
}

}  // namespace idxfmt
