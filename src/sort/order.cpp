// Index order: entries compare level by level by sort key and print key, then by page,
// encapsulator and input line. Two entries equal in all of that are duplicates, and the
// second operand of the comparison that finds them is marked for the writer to skip.
#include "sort/order.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "input/key_forms.h"
#include "sort/letter_walk.h"

namespace idxfmt {

namespace {

bool begins_with_digit(std::string_view text) {
  return !text.empty() && text[0] >= '0' && text[0] <= '9';
}

// The sign of a difference of two 32-bit values, without the risk of overflow.
int sign_of_difference(int64_t a, int64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

int sign_of(int r) { return (r > 0) - (r < 0); }

// A text for a message: bytes outside printable ASCII as \xNN.
std::string shown(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b >= 0x7F || b == '"' || b == '\\') {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

void write_entry(const char* name, const index_entry& e) {
  std::string text;
  for (int level = 0; level < key_levels; ++level) {
    if (e.sort_key(level).empty() && e.actual_key(level).empty()) continue;
    text += " level " + std::to_string(level) + " " + shown(e.sort_key(level)) + "@" +
            shown(e.actual_key(level));
  }
  std::fprintf(stderr, "  %s entry (input line %ld):%s page %s encap %s\n", name,
               static_cast<long>(e.input_line()), text.c_str(), shown(e.page_text()).c_str(),
               shown(e.encap_text()).c_str());
}

[[noreturn]] void order_check_failed() {
  std::fflush(stderr);
  std::abort();
}

// The checking build's check of a comparison of two key texts that a shortcut answered
// with r: the plain walk (compare_weighted) must give the same sign.
[[maybe_unused]] void check_key_shortcut(const order_context& ctx, std::string_view x, std::string_view y, int r,
                        const char* shortcut) {
  const int plain = compare_weighted(ctx, x, y);
  if (sign_of(plain) == sign_of(r)) return;
  std::fprintf(stderr, "idxfmt: order check failed: %s answered %d where the plain comparator answers %d\n  keys %s and %s\n",
               shortcut, sign_of(r), sign_of(plain), shown(x).c_str(), shown(y).c_str());
  order_check_failed();
}

// Each set of key makers has a number of its own, so that a thread's remembered maker
// is never taken for one of another set.
std::atomic<uint64_t> collators_made{0};

}  // namespace

void check_shortcut(const order_context& ctx, const index_entry* p, const index_entry* q, int r,
                    bool duplicate, const char* shortcut) {
  bool plain_duplicate = false;
  const int plain = entry_order(ctx, p, q, plain_duplicate);
  if (sign_of(plain) == sign_of(r) && plain_duplicate == duplicate) return;
  std::fprintf(stderr,
               "idxfmt: order check failed: %s answered %d%s where the plain comparator answers "
               "%d%s\n",
               shortcut, sign_of(r), duplicate ? " (duplicates)" : "", sign_of(plain),
               plain_duplicate ? " (duplicates)" : "");
  write_entry("first", *p);
  write_entry("second", *q);
  order_check_failed();
}

language_collators::language_collators(const language_order& order)
    : order_(order), serial_(++collators_made) {}

language_collators::~language_collators() = default;

language_order::key_maker& language_collators::for_this_thread() const {
  struct remembered {
    uint64_t serial = 0;
    language_order::key_maker* maker = nullptr;
  };
  thread_local remembered mine;
  if (mine.serial != serial_) {
    const std::lock_guard<std::mutex> lock(mutex_);
    makers_.push_back(std::make_unique<language_order::key_maker>(order_));
    mine = {serial_, makers_.back().get()};
  }
  return *mine.maker;
}

int order_entries(const order_context& ctx, index_entry* p, index_entry* q) {
  bool duplicate = false;
  const int r = entry_order(ctx, p, q, duplicate);
  if (duplicate) mark_duplicate(p, q);
  return r;
}

namespace {

// Two pages with the same fields: the ends of an explicit range keep their input order
// and are never duplicates; otherwise the encapsulators decide.
[[gnu::noinline]] int order_same_fields(const order_context& ctx, const index_entry* p,
                                        const index_entry* q, bool& duplicate) {
  auto is_range_mark = [&ctx](std::string_view encap) {
    const range_marks marks = range_marks_of(encap, ctx.range_open, ctx.range_close);
    return marks.opens || marks.closes;
  };
  if (is_range_mark(p->encap_text()) || is_range_mark(q->encap_text())) {
    return sign_of_difference(p->input_line(), q->input_line());
  }
  if (p->encap_text() == q->encap_text()) {
    duplicate = true;
    return 0;
  }
  // Without an encapsulator (the empty text) first.
  return compare_weighted(ctx, p->encap_text(), q->encap_text());
}

// The pages' fields decide most comparisons of entries with the same keys; they are
// compared here, inline, and the rest goes to order_same_fields.
inline int order_page_fields(const order_context& ctx, const index_entry* p,
                             const index_entry* q, bool& duplicate) {
  const int shared = std::min(p->field_count, q->field_count);
  for (int i = 0; i < shared; ++i) {
    if (p->page_fields()[i] != q->page_fields()[i]) {
      return p->page_fields()[i] < q->page_fields()[i] ? -1 : 1;
    }
  }
  // The page with fewer fields first: 3 before 3-1.
  if (p->field_count != q->field_count) return p->field_count < q->field_count ? -1 : 1;
  return order_same_fields(ctx, p, q, duplicate);
}

int collated_entry_order(const order_context& ctx, const index_entry* p, const index_entry* q,
                         bool& duplicate);
int order_keys_after(const order_context& ctx, const index_entry* p, const index_entry* q, int main);

}  // namespace

int entry_order(const order_context& ctx, const index_entry* p, const index_entry* q,
                bool& duplicate) {
  // Identical texts compare equal at every level in every mode, so entries that share
  // all their key texts go straight to their pages.
  // Under --lang every level's texts are collated.
  if (ctx.language != nullptr) return collated_entry_order(ctx, p, q, duplicate);
  if (same_key_texts(*p, *q)) return order_page_fields(ctx, p, q, duplicate);
  const int r = order_keys(ctx, p, q);
  if (r != 0) return r;
  return order_page_fields(ctx, p, q, duplicate);
}

int order_keys(const order_context& ctx, const index_entry* p, const index_entry* q) {
  return order_keys_after(ctx, p, q, compare_keys(ctx, p->sort_key(0), q->sort_key(0)));
}

namespace {

// order_keys where the comparison of the main sort keys is known: main.
int order_keys_after(const order_context& ctx, const index_entry* p, const index_entry* q, int main) {
  for (int level = 0; level < key_levels; ++level) {
    int r = level == 0 ? main : compare_keys(ctx, p->sort_key(level), q->sort_key(level));
    if (r == 0) {
      const std::string_view x = p->actual_key(level);
      const std::string_view y = q->actual_key(level);
      if ((ctx.licr == nullptr && !ctx.tables.utf8) || x == y) {
        r = compare_keys(ctx, x, y);
      } else {
        // The same key typed in letters and in letter forms, or in two encodings of
        // the same characters, is one key.
        thread_local std::string x_scratch, y_scratch;
        r = compare_keys(ctx, print_order_key(ctx, *p, level, x_scratch),
                         print_order_key(ctx, *q, level, y_scratch));
      }
    }
    if (r != 0) return r;
  }
  return 0;
}

}  // namespace

std::string_view print_order_key(const order_context& ctx, const index_entry& e, int level,
                                 std::string& scratch) {
  if (ctx.licr == nullptr && !ctx.tables.utf8) return e.actual_key(level);
  return print_identity(e.sort_key(level), e.actual_key(level), ctx.licr, ctx.tables.utf8, scratch);
}

namespace {

// compare_keys with the comparison of two letter keys (or two symbol keys of the same
// digit kind) given: weighted(x, y).
template <class Weighted>
int compare_keys_with(const order_context& ctx, std::string_view x, std::string_view y,
                      const Weighted& weighted) {
  if (x.empty()) return y.empty() ? 0 : -1;
  if (y.empty()) return 1;
  // Identical texts are equal in every mode: they share a class and a value, or walk
  // to their ends together and reach the tie-break on identical bytes.
  if (x == y) return 0;

  const int32_t cx = key_class(x, ctx.tables.utf8);
  const int32_t cy = key_class(y, ctx.tables.utf8);
  const bool x_number = cx >= 0;
  const bool y_number = cy >= 0;

  // Numbers of any length compare by their exact value; 7 and 07 are equal.
  if (x_number && y_number) return compare_number_keys(x, y);
  if (x_number) {
    if (ctx.german_sort) return 1;
    return cy == key_class_symbol ? 1 : -1;
  }
  if (y_number) {
    if (ctx.german_sort) return -1;
    return cx == key_class_symbol ? -1 : 1;
  }
  if (cx == key_class_symbol && cy == key_class_symbol) {
    const bool x_digit = begins_with_digit(x);
    const bool y_digit = begins_with_digit(y);
    if (x_digit && !y_digit) return 1;
    if (y_digit && !x_digit) return -1;
    return weighted(x, y);
  }
  if (cx == key_class_symbol) return -1;
  if (cy == key_class_symbol) return 1;
  return weighted(x, y);
}

// entry_order under --lang: level by level, the sort texts collated, then the print
// texts (as print_order_key reads them).
int collated_entry_order(const order_context& ctx, const index_entry* p, const index_entry* q,
                         bool& duplicate) {
  if (same_key_texts(*p, *q)) return order_page_fields(ctx, p, q, duplicate);
  std::string x_scratch, y_scratch;
  for (int level = 0; level < key_levels; ++level) {
    int r = collate_and_compare_keys(ctx, p->sort_key(level), q->sort_key(level));
    if (r == 0) {
      r = collate_and_compare_keys(ctx, print_order_key(ctx, *p, level, x_scratch),
                                   print_order_key(ctx, *q, level, y_scratch));
    }
    if (r != 0) return r;
  }
  return order_page_fields(ctx, p, q, duplicate);
}

// The collation key of a text, without its closing zero byte, in out; the text's bucket
// of the alphabet, as the language's ranking files a letter key.
int collate(const order_context& ctx, language_order::key_maker& maker, std::string_view text,
            std::string& out) {
  out.clear();
  maker.append_key(text, ctx.letter_order, out);
  const int bucket = maker.bucket_of_last(out);
  if (!out.empty()) out.pop_back();
  return bucket;
}

}  // namespace

int compare_collated_keys(const order_context& ctx, std::string_view x, std::string_view y,
                          std::string_view kx, std::string_view ky) {
  return compare_keys_with(ctx, x, y, [&](std::string_view a, std::string_view b) {
    const int r = kx.compare(ky);
    if (r != 0) return r < 0 ? -1 : 1;
    return compare_weighted(ctx, a, b);
  });
}

// Two letter keys by their buckets of the alphabet first, as the language's ranking
// orders them (an alphabetic language's buckets follow its collation, so this decides
// only where a script's alphabet was added or the buckets are not alphabetic, as in
// Chinese), in a bucket without a heading by the places of their groups; then by their
// collation keys.
int collate_and_compare_keys(const order_context& ctx, std::string_view x, std::string_view y) {
  return compare_keys_with(ctx, x, y, [&](std::string_view a, std::string_view b) {
    thread_local std::string ka, kb;
    int bucket_a = 0;
    int bucket_b = 0;
    if (ctx.collators != nullptr) {
      language_order::key_maker& maker = ctx.collators->for_this_thread();
      bucket_a = collate(ctx, maker, a, ka);
      bucket_b = collate(ctx, maker, b, kb);
    } else {
      language_order::key_maker maker(*ctx.language);
      bucket_a = collate(ctx, maker, a, ka);
      bucket_b = collate(ctx, maker, b, kb);
    }
    if (key_class(a, ctx.tables.utf8) == key_class_letter) {
      if (bucket_a != bucket_b) return bucket_a < bucket_b ? -1 : 1;
      if (ctx.group_places != nullptr) {
        const uint32_t place_a = ctx.group_places->group_place(a);
        const uint32_t place_b = ctx.group_places->group_place(b);
        if (place_a != place_b) return place_a < place_b ? -1 : 1;
      }
    }
    const int r = std::string_view(ka).compare(kb);
    if (r != 0) return r < 0 ? -1 : 1;
    return compare_weighted(ctx, a, b);
  });
}

// Every key is classified afresh here, print keys and deeper levels alike.
int compare_keys(const order_context& ctx, std::string_view x, std::string_view y) {
  return compare_keys_with(ctx, x, y, [&ctx](std::string_view a, std::string_view b) {
    // -utf8: the table walk first, the general walk where it cannot decide.
    int decided = 0;
    if (ctx.utf8_walk != nullptr && ctx.utf8_walk->compare(a, b, decided)) {
      if constexpr (checking_order) check_key_shortcut(ctx, a, b, decided, "the -utf8 table walk");
      return decided;
    }
    return compare_weighted(ctx, a, b);
  });
}

int compare_symbols(const order_context& ctx, std::string_view x, std::string_view y) {
  const bool x_digit = begins_with_digit(x);
  const bool y_digit = begins_with_digit(y);
  if (x_digit && !y_digit) return 1;
  if (y_digit && !x_digit) return -1;
  return compare_weighted(ctx, x, y);
}

namespace {

// Keys whose base letters are all equal: the plain letter comes before the accented one
// at the first element where the accents differ; then the case tie-break.
int accent_tie_break(const order_context& ctx, std::string_view x, std::string_view y) {
  const code_page_tables& t = ctx.tables;
  element_cursor a(x);
  element_cursor b(y);
  for (;;) {
    if (a.at_end() || b.at_end()) return case_tie_break(ctx, x, y);
    int decided = 0;
    if (ctx.letter_order && walks_stop(a, b, decided, [&] { return case_tie_break(ctx, x, y); })) {
      return decided;
    }
    const collation_element ex = a.next(t);
    const collation_element ey = b.next(t);
    if (ex.accents != ey.accents) return ex.accents < ey.accents ? -1 : 1;
  }
}

// compare_weighted over UTF-8 keys: the same walk over the keys' collation elements,
// by their places; accents and case only when all places are equal.
int compare_weighted_utf8(const order_context& ctx, std::string_view x, std::string_view y) {
  const code_page_tables& t = ctx.tables;
  // The same bytes give the same places: the walk begins where they stop. Not with
  // letter_order, where whether a blank is passed depends on the blank before it.
  const std::size_t start = ctx.letter_order ? 0 : shared_walk_start(x, y);
  element_cursor a(x, start);
  element_cursor b(y, start);
  for (;;) {
    if (ctx.letter_order) {
      int decided = 0;
      if (walks_stop(a, b, decided, [&] { return accent_tie_break(ctx, x, y); })) return decided;
    } else {
      if (a.at_end()) return b.at_end() ? accent_tie_break(ctx, x, y) : -1;
      if (b.at_end()) return 1;
    }
    const uint32_t px = a.next_place(t);
    const uint32_t py = b.next_place(t);
    if (px != py) return px < py ? -1 : 1;
  }
}

// case_tie_break over UTF-8 keys: at the first element that differs in place, accents
// or case, a case pair (the same place and accents) is decided by x's element's case, as
// the 8-bit sets decide by x's byte. Anything else there (with letter_order a blank
// against a letter, or one key at its end) and keys that differ only in spelling (a
// letter typed whole or as a letter and an accent, final sigma) are ordered by their
// bytes, so the result for (y, x) is always the opposite of that for (x, y).
int case_tie_break_utf8(const order_context& ctx, std::string_view x, std::string_view y) {
  if (x == y) return 0;
  const code_page_tables& t = ctx.tables;
  element_cursor a(x);
  element_cursor b(y);
  while (!a.at_end() && !b.at_end()) {
    const collation_element ex = a.next(t);
    const collation_element ey = b.next(t);
    if (ex.place != ey.place || ex.accents != ey.accents) break;
    if (ex.upper == ey.upper) continue;
    if (ctx.german_sort) return ex.upper ? 1 : -1;
    return ex.upper ? -1 : 1;
  }
  return x < y ? -1 : 1;
}
}  // namespace

int compare_weighted(const order_context& ctx, std::string_view x, std::string_view y) {
  if (ctx.tables.utf8) return compare_weighted_utf8(ctx, x, y);
  const auto& lower = ctx.tables.lower_map;
  const auto& weights = ctx.tables.sort_weights;
  if (ctx.letter_order) {
    byte_walk a{x};
    byte_walk b{y};
    for (;;) {
      int decided = 0;
      if (walks_stop(a, b, decided, [&] { return case_tie_break(ctx, x, y); })) return decided;
      const uint8_t bx = lower[static_cast<unsigned char>(x[a.at++])];
      const uint8_t by = lower[static_cast<unsigned char>(y[b.at++])];
      if (bx != by) return weights[bx] - weights[by];
    }
  }
  std::size_t i = 0;
  std::size_t j = 0;
  for (;;) {
    if (i == x.size()) return j == y.size() ? case_tie_break(ctx, x, y) : -1;
    if (j == y.size()) return 1;
    const uint8_t bx = lower[static_cast<unsigned char>(x[i])];
    const uint8_t by = lower[static_cast<unsigned char>(y[j])];
    if (bx != by) return weights[bx] - weights[by];
    ++i;
    ++j;
  }
}

// At the first difference of two texts equal but for case, x's byte decides: upper case
// first (lower case first with german_sort). With letter_order two texts that differ in
// blanks can get here; where the bytes at the first difference are no case pair (a blank
// against a letter, or the zero byte past a text's end), the bytes themselves decide, so
// "data base" comes before "database" whichever is compared first.
int case_tie_break(const order_context& ctx, std::string_view x, std::string_view y) {
  if (ctx.tables.utf8) return case_tie_break_utf8(ctx, x, y);
  const std::size_t shared = std::min(x.size(), y.size());
  const std::size_t k = shared_prefix_length(reinterpret_cast<const unsigned char*>(x.data()),
                                             reinterpret_cast<const unsigned char*>(y.data()), shared);
  if (k == shared && x.size() == y.size()) return 0;
  const unsigned char bx = k < x.size() ? static_cast<unsigned char>(x[k]) : 0;
  const unsigned char by = k < y.size() ? static_cast<unsigned char>(y[k]) : 0;
  const auto& lower = ctx.tables.lower_map;
  if (bx == 0 || by == 0 || lower[bx] != lower[by]) return bx - by;
  const bool upper = ctx.tables.letter_flags[bx] != 0;
  // Upper case first; german_sort puts lower case first.
  if (ctx.german_sort) return upper ? 1 : -1;
  return upper ? -1 : 1;
}

int compare_pages(const order_context& ctx, const index_entry* p, index_entry* q) {
  bool duplicate = false;
  const int r = order_pages(ctx, p, q, duplicate);
  if (duplicate) mark_duplicate(p, q);
  return r;
}

int order_pages(const order_context& ctx, const index_entry* p, const index_entry* q,
                bool& duplicate) {
  return order_page_fields(ctx, p, q, duplicate);
}

int order_same_main_walk(const order_context& ctx, const index_entry* p, const index_entry* q,
                         bool& duplicate) {
  if (same_key_texts(*p, *q)) return order_page_fields(ctx, p, q, duplicate);
  // Main keys of one rank have one class; numbers of one rank have one value.
  const std::string_view x = p->sort_key(0);
  const std::string_view y = q->sort_key(0);
  int main = 0;
  if (p->key_class < 0) {
    // Identical texts tie (the 8-bit tie-break finds that itself).
    if (!ctx.tables.utf8) {
      main = case_tie_break(ctx, x, y);
    } else if (x != y) {
      main = accent_tie_break(ctx, x, y);
    }
  }
  const int r = order_keys_after(ctx, p, q, main);
  if (r != 0) return r;
  return order_page_fields(ctx, p, q, duplicate);
}

}  // namespace idxfmt
