// The index writer: walks the sorted entry table and writes one item per distinct key
// combination, with item commands by level, group separation and headings, then
// hands each entry's page to the page lists.
#include "output/index_writer.h"

#include "charset/collation.h"
#include "input/licr.h"
#include "output/page_list.h"
#include "output/writer_state.h"

namespace idxfmt {

namespace {

// The text an item prints for a level: its print form, or the sort form without one.
std::string_view shown_key(const index_entry& e, int level) {
  return e.actual_key(level).empty() ? e.sort_key(level) : e.actual_key(level);
}

// The group heading: heading_prefix, the letter (or the symbol or number heading),
// heading_suffix. Written only when headings_flag is set. The letter is the group letter
// of the key (its first byte lower-cased; under -utf8 the base letter of its first
// character, so that Émile stands under E), in upper or lower case.
void write_heading(writer_state& w, uint32_t letter) {
  const style_params& s = w.style;
  if (s.headings_flag == 0) return;
  bool positive = s.headings_flag > 0;
  w.out.write(s.heading_prefix);
  w.d.counters.output_lines += s.heading_prefix_lines;
  int32_t cls = w.current_entry->key_class;
  if (cls == key_class_letter) {
    const uint32_t shown = positive ? upper_char(w.tables, letter) : lower_char(w.tables, letter);
    std::string heading;
    // A letter that the key wrote as a Cyrillic letter form is headed by that form, which
    // the document reads whatever its encoding.
    if (w.options.licr != nullptr && w.current_entry->heading_from_form) {
      heading = licr_heading(*w.options.licr, shown);
    }
    if (heading.empty()) append_char(w.tables, heading, shown);
    w.out.write(heading);
  } else if (cls == key_class_symbol) {
    w.out.write(positive ? s.symhead_positive : s.symhead_negative);
  } else {
    w.out.write(positive ? s.numhead_positive : s.numhead_negative);
  }
  w.out.write(s.heading_suffix);
  w.d.counters.output_lines += s.heading_suffix_lines;
}

// Forms the item text of the current entry in line_buffer: the leading text, the item
// command of item_level and the key. Deeper levels of the same entry each take a line
// of their own (item_x1..item_x3); the last one receives the pages. The entry's page
// becomes the pending page group.
void begin_item(writer_state& w, std::string_view leading) {
  const style_params& s = w.style;
  const index_entry& e = *w.current_entry;
  int l = w.item_level;
  line_text& line = w.line_buffer;

  line.assign(leading);
  if (l > w.previous_level) {
    // One level deeper than an item that had pages of its own.
    line.append(s.item_deeper[l]);
    w.d.counters.output_lines += s.item_deeper_lines[l];
  } else {
    line.append(s.item[l]);
    w.d.counters.output_lines += s.item_lines[l];
  }
  line.append(shown_key(e, l));

  for (int i = l + 1; i < key_levels && !e.sort_key(i).empty(); ++i) {
    w.out.write(line);
    line.assign(s.item_within[i]);
    line.append(shown_key(e, i));
    w.d.counters.output_lines += s.item_within_lines[i];
    w.item_level = i;
  }

  w.continuation_indent = 0;
  line.append(s.delim[w.item_level]);
  w.pending_first = w.pending_last = &e;
  w.pending_encap = w.current_encap;
}

// A new item: closes an explicit range left open, writes the previous item's pages,
// and separates groups: symbols form one group, numbers one, letter keys one per
// first letter in either case.
void start_key(writer_state& w) {
  const style_params& s = w.style;
  if (w.in_explicit_range) {
    report_open_range(w);
    w.in_explicit_range = false;
  }
  flush_pages(w, true);

  const index_entry& cur = *w.current_entry;
  const index_entry& prev = *w.previous_entry;
  int32_t a = cur.key_class;
  int32_t b = prev.key_class;
  // The previous entry's group letter was found when it was the current one (an entry
  // that only adds a page has the keys, so the group, of the one before it).
  uint32_t f = key_group(w.tables, cur.sort_key(0));
  uint32_t previous_f = w.group;
  w.group = f;
  bool new_group =
      (a == key_class_letter && f != previous_f) ||
      (a != key_class_letter && a != b && b == key_class_symbol) ||
      (w.options.german_sort && a != key_class_letter && b == key_class_letter);

  if (new_group) {
    w.out.write(s.delim_t);
    w.out.write(s.group_skip);
    w.d.counters.output_lines += s.group_skip_lines;
    write_heading(w, f);
    begin_item(w, {});
  } else {
    begin_item(w, s.delim_t);
  }
}

// The first level at which two entries' keys differ (sort form first, then print
// form); key_levels when all are equal. Under --licr print forms that decode alike
// are equal: the same key typed in letters and in letter forms is one item.
int first_difference(const writer_state& w, const index_entry& x, const index_entry& y) {
  for (int l = 0; l < key_levels; ++l) {
    if (x.sort_key(l) != y.sort_key(l)) return l;
    if (x.actual_key(l) == y.actual_key(l)) continue;
    if (w.options.licr == nullptr) return l;
    std::string x_scratch, y_scratch;
    if (licr_print_identity(x.sort_key(l), x.actual_key(l), *w.options.licr, x_scratch) !=
        licr_print_identity(y.sort_key(l), y.actual_key(l), *w.options.licr, y_scratch)) {
      return l;
    }
  }
  return key_levels;
}

void process_entry(writer_state& w, const index_entry& entry) {
  const style_params& s = w.style;
  w.previous_entry = w.current_entry;
  w.current_entry = &entry;

  w.current_encap = entry.encap_text();
  w.current_marks = range_marks_of(w.current_encap, s.range_open, s.range_close);
  if (w.current_marks.opens || w.current_marks.closes) w.current_encap.remove_prefix(1);

  if (w.previous_entry == nullptr) {
    // The first item of the index: no group skip before it.
    w.item_level = w.previous_level = 0;
    w.group = key_group(w.tables, entry.sort_key(0));
    write_heading(w, w.group);
    begin_item(w, {});
  } else {
    w.previous_level = w.item_level;
    w.item_level = first_difference(w, entry, *w.previous_entry);
    if (w.item_level < key_levels) {
      start_key(w);
    } else {
      add_page(w);
    }
  }
  check_range_marks(w);
}

}  // namespace

void write_index(diagnostics& d, const style_params& style, const run_options& options,
                 const code_page_tables& tables, const entry_store& entries,
                 index_entry* const* table, std::size_t count,
                 std::optional<std::string_view> start_page, out_stream& out) {
  writer_state w(d, style, options, tables, entries, out);

  mirror_printf(d, "Generating output file %s...", d.output_name);
  out.write(style.preamble);
  d.counters.output_lines += style.preamble_lines;
  if (start_page) {
    out.write(style.setpage_prefix);
    out.write(*start_page);
    out.write(style.setpage_suffix);
    d.counters.output_lines += style.setpage_lines;
  }

  d.progress_count = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // The records lie in input order: ask for the ones a few places ahead early.
    if (i + 8 < count) prefetch_entry(table[i + 8]);
    const index_entry& entry = *table[i];
    if (entry.page_type == duplicate_type) continue;  // neither written nor counted
    process_entry(w, entry);
    progress_tick(d, 1000);
  }

  // A table of duplicates only leaves no item to finish.
  if (w.current_entry != nullptr) {
    if (w.in_explicit_range) report_open_range(w);
    flush_pages(w, true);
  }
  out.write(style.delim_t);
  out.write(style.postamble);

  int64_t total = d.counters.output_lines + style.postamble_lines;
  int64_t warnings = d.counters.output_warnings;
  mirror_printf(d, "done (%d %s, %d %s).\n", total, "lines written", warnings,
                warnings == 1 ? "warning" : "warnings");
}

}  // namespace idxfmt
