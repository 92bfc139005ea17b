// Shared pieces of the fuzz targets: the index builder run in memory from raw index
// bytes to the written index, and the checks that hold for every input whatever its
// bytes.
//
// Everything that depends on how entries are stored and how the run turns the entry
// list into the entry table sits in the first block below (entry_table, sort_key_of,
// actual_key_of, ...), so that a change of the entry layout is followed here in one place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/options.h"
#include "base/out_stream.h"
#include "base/transcript.h"
#include "charset/code_page.h"
#include "core/index_builder.h"
#include "input/index_entry.h"
#include "input/key_forms.h"
#include "input/licr.h"
#include "sort/order.h"
#include "sort/order_prefix.h"
#include "style/style_params.h"

namespace idxfmt::fuzzing {

// ---- The entry layout: the only code that knows how records are kept. ----

// The entry table before the sort: every accepted record, in input order.
inline std::vector<const index_entry*> entry_table(const entry_store& store) {
  std::vector<const index_entry*> table(static_cast<std::size_t>(store.list.size()));
  for (std::size_t k = 0; k < table.size(); ++k) table[k] = &store.list[k];
  return table;
}

inline std::string_view sort_key_of(const index_entry& e, int level) { return e.sort_key(level); }
inline std::string_view actual_key_of(const index_entry& e, int level) {
  return e.actual_key(level);
}
inline std::string_view page_text_of(const index_entry& e) { return e.page_text(); }
inline std::string_view encap_text_of(const index_entry& e) { return e.encap_text(); }

// ---- Checks. ----

// A broken invariant: says which, and stops so that the fuzzer keeps the input.
[[noreturn]] inline void invariant_broken(const char* what) {
  std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
  std::abort();
}

inline void check(bool ok, const char* what) {
  if (!ok) invariant_broken(what);
}

inline bool starts_with(std::string_view text, std::string_view head) {
  return text.substr(0, head.size()) == head;
}
inline bool ends_with(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// What every accepted record holds, whatever the input was.
inline void check_record(const index_entry& e) {
  check(!sort_key_of(e, 0).empty(), "an accepted entry has an empty main key");
  for (int level = 0; level < key_levels; ++level) {
    check(sort_key_of(e, level).size() <= 1023, "a key is longer than the first argument may be");
    check(actual_key_of(e, level).size() <= 1023, "a print key is longer than the first argument");
  }
  // No gap: an absent level is followed by absent levels only.
  for (int level = 1; level < key_levels; ++level) {
    if (sort_key_of(e, level - 1).empty()) {
      check(sort_key_of(e, level).empty(), "a key level follows an absent level");
    }
  }
  check(page_text_of(e).size() <= 15, "a page text is longer than 15 characters");
  check(e.field_count >= 1 && e.field_count <= page_fields_max, "field count out of 1..10");
  check((e.page_type >= 0 && e.page_type <= 4) || e.page_type == duplicate_type,
        "page type out of range");
  check(encap_text_of(e).size() <= 1023, "an encapsulator is longer than the first argument");
  check(e.input_line() >= 1, "an accepted entry has no input line");
}

// The key part of index order: level by level, sort key then print key. Entries with
// equal keys may stand in any order among themselves (their page order is not
// transitive once range encapsulators mix with others), but the keys never go back.
inline int compare_all_keys(order_context& ctx, const index_entry& p, const index_entry& q) {
  for (int level = 0; level < key_levels; ++level) {
    int r = compare_keys(ctx, sort_key_of(p, level), sort_key_of(q, level));
    if (r == 0) {
      // Under --licr print keys are ordered by what their letter forms decode to, under
      // -utf8 by their canonical form.
      std::string x, y;
      r = compare_keys(ctx, print_order_key(ctx, p, level, x), print_order_key(ctx, q, level, y));
    }
    if (r != 0) return r;
  }
  return 0;
}

// ---- The pipeline. ----

struct pipeline {
  out_stream err, transcript, output;
  diagnostics d;
  index_builder builder{d};
  // The builder's settings, set by the targets before they scan.
  run_options& options = builder.options();
  style_params& style = builder.style();
  charset_state& charsets = builder.charsets();
  std::optional<std::string> start_page;  // -p with a number
  // --lang: the keys are in the language's order, which the plain comparison does not
  // check.
  bool language = false;

  void use_language(std::string_view tag) {
    builder.use_language(tag);
    language = true;
  }

  pipeline() {
    d.err = &err;
    d.transcript = &transcript;
  }

  // Scans each part as one input, as the run does for several files.
  void scan(std::string_view raw, std::string_view name) {
    int64_t entries_before = d.counters.total_entries;
    int64_t rejected_before = d.counters.total_rejected;
    builder.scan(raw, name);
    check(d.counters.total_rejected - rejected_before >= 0, "negative rejection count");
    check(d.counters.total_rejected - rejected_before <=
              d.counters.total_entries - entries_before,
          "more entries rejected than begun");
  }

  // Sorts and writes what the inputs scanned so far brought, as the run does after
  // its last input.
  void sort_and_write() {
    const std::vector<const index_entry*> scanned = entry_table(builder.entries());
    // Every begun entry ends accepted or rejected, so the table holds exactly the
    // accepted ones; the run relies on it when it builds the table.
    check(scanned.size() == static_cast<std::size_t>(d.counters.total_entries -
                                                       d.counters.total_rejected),
          "entry table size differs from the accepted count");
    for (const index_entry* e : scanned) check_record(*e);

    // The sort's cached main-key prefixes must agree with the full key comparison
    // wherever they differ; pairs in input order are as good as random ones.
    {
      order_context ctx{d, charsets.tables(), options.german_sort, options.letter_order,
                        style.range_open, style.range_close};
      order_prefixes prefixes(ctx);
      auto agree = [&](const index_entry& x, const index_entry& y) {
        uint64_t px = prefixes.of(sort_key_of(x, 0));
        uint64_t py = prefixes.of(sort_key_of(y, 0));
        if (px == py) return;
        int r = compare_keys(ctx, sort_key_of(x, 0), sort_key_of(y, 0));
        check(px < py ? r < 0 : r > 0, "a main-key prefix orders two keys against the comparison");
      };
      for (std::size_t k = 1; k < scanned.size(); ++k) {
        agree(*scanned[k - 1], *scanned[k]);
        agree(*scanned[k], *scanned[0]);
      }
    }

    if (!builder.sort("out.ind")) {
      check(scanned.empty(), "entries were accepted but nothing is to be written");
      return;
    }
    const record_table& table = builder.sorted_table();
    check(table.size() == static_cast<std::size_t>(d.counters.accepted_count),
          "the sort lost or added entries");
    if (!options.letter_order && !language) {
      // Without -l the key order is a consistent one, so the sorted table is in it.
      order_context ctx{d, charsets.tables(), options.german_sort, options.letter_order,
                        style.range_open, style.range_close, options.licr};
      for (std::size_t k = 1; k < table.size(); ++k) {
        check(compare_all_keys(ctx, *table[k - 1], *table[k]) <= 0, "sorted table out of key order");
      }
    }
    // An entry is marked only by a comparison with an unmarked equal one, so of every
    // group of equal entries at least one stays to be written.
    bool any_written = false;
    for (const index_entry* e : table) any_written = any_written || e->page_type != duplicate_type;
    check(any_written, "every entry was marked as a duplicate");

    builder.write(output, start_page);
    std::string_view out = output.contents();
    check(starts_with(out, style.preamble), "the index does not begin with the preamble");
    check(ends_with(out, style.delim_t + style.postamble),
          "the index does not end with delim_t and the postamble");
    check(d.counters.output_lines >= 0, "negative output line count");

    // Every key of every written entry is printed: an item prints the levels from the
    // first whose text differs from the previous entry's, and the levels above it were
    // printed with an earlier entry. (A duplicate prints nothing, and its keys need not
    // be the same texts: 7 and 07 are equal numbers. Under --licr a print form that
    // decodes like the previous entry's, and under -utf8 one canonically equal to it, is
    // the same item, shown in the earlier form.)
    const index_entry* previous = nullptr;
    for (const index_entry* e : table) {
      if (e->page_type == duplicate_type) continue;
      int same_levels = 0;
      if ((options.licr != nullptr || options.utf8) && previous != nullptr) {
        std::string x_scratch, y_scratch;
        while (same_levels < key_levels &&
               sort_key_of(*e, same_levels) == sort_key_of(*previous, same_levels) &&
               print_identity(sort_key_of(*e, same_levels), actual_key_of(*e, same_levels),
                              options.licr, options.utf8, x_scratch) ==
                   print_identity(sort_key_of(*previous, same_levels),
                                  actual_key_of(*previous, same_levels), options.licr,
                                  options.utf8, y_scratch)) {
          ++same_levels;
        }
      }
      previous = e;
      for (int level = same_levels; level < key_levels && !sort_key_of(*e, level).empty();
           ++level) {
        std::string_view shown = actual_key_of(*e, level);
        if (shown.empty()) shown = sort_key_of(*e, level);
        check(out.find(shown) != std::string_view::npos, "a key of an entry is not in the index");
      }
    }

    // The lines the writer reports are counted from the texts it writes, so they equal
    // the line ends written whenever no text without a line count holds one.
    if (!uncounted_line_ends(table)) {
      std::size_t line_ends = 0;
      for (char c : out) line_ends += c == '\n' ? 1 : 0;
      check(static_cast<long long>(line_ends) == lines_written(),
            "lines written differs from the line ends in the index");
    }
  }

  // The figure of the writer's closing line in the transcript.
  long long lines_written() const {
    std::string_view t = transcript.contents();
    std::size_t at = t.rfind(" lines written, ");
    check(at != std::string_view::npos, "no lines-written figure in the transcript");
    std::size_t open = t.rfind('(', at);
    check(open != std::string_view::npos, "no lines-written figure in the transcript");
    long long n = 0;
    for (std::size_t k = open + 1; k < at; ++k) {
      check(t[k] >= '0' && t[k] <= '9', "the lines-written figure is not a number");
      n = n * 10 + (t[k] - '0');
    }
    return n;
  }

  // Whether a line end can reach the index through a text that keeps no line count:
  // a key, a page, an encapsulator, a delimiter, a heading text or the indent.
  bool uncounted_line_ends(const record_table& table) const {
    auto has = [](std::string_view text) { return text.find('\n') != std::string_view::npos; };
    for (std::string_view text :
         {std::string_view(style.delim_n), std::string_view(style.delim_r), std::string_view(style.delim_t),
          std::string_view(style.suffix_2p), std::string_view(style.suffix_3p),
          std::string_view(style.suffix_mp), std::string_view(style.encap_prefix),
          std::string_view(style.encap_infix), std::string_view(style.encap_suffix),
          std::string_view(style.symhead_positive), std::string_view(style.symhead_negative),
          std::string_view(style.numhead_positive), std::string_view(style.numhead_negative),
          std::string_view(style.indent_space), start_page ? std::string_view(*start_page) : std::string_view()}) {
      if (has(text)) return true;
    }
    for (const std::string& text : style.delim) {
      if (has(text)) return true;
    }
    for (const index_entry* e : table) {
      for (int level = 0; level < key_levels; ++level) {
        if (has(sort_key_of(*e, level)) || has(actual_key_of(*e, level))) return true;
      }
      if (has(page_text_of(*e)) || has(encap_text_of(*e))) return true;
    }
    return false;
  }

  // Scans the raw bytes as one input, then sorts and writes what was accepted.
  void index(std::string_view raw) {
    scan(raw, "fuzz.idx");
    sort_and_write();
  }
};

}  // namespace idxfmt::fuzzing
