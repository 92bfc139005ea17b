// The index writer: walks the sorted entry table and writes one item per distinct key
// combination, with item commands by level, group separation and headings, then
// hands each entry's page to the page lists.
#include "output/index_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "base/task_pool.h"

#include "charset/collation.h"
#include "input/key_forms.h"
#include "input/licr.h"
#include "output/page_list.h"
#include "charset/language.h"
#include "sort/language_keys.h"
#include "output/writer_state.h"

namespace idxfmt {

namespace {

// The text an item prints for a level: its print form, or the sort form without one.
std::string_view shown_key(const index_entry& e, int level) {
  return e.actual_key(level).empty() ? e.sort_key(level) : e.actual_key(level);
}

// Under --lang a key in one of the language's letter buckets is grouped by its bucket,
// given as a value above every character's.
inline constexpr uint32_t language_group_base = 0x40000000;

// The group of an entry's main key: its language bucket, or its group letter.
uint32_t entry_group(const writer_state& w, const index_entry& e) {
  if (w.options.language_ranks != nullptr && e.key_class == key_class_letter) {
    const int32_t bucket = w.options.language_ranks->main_key_group(e.sort_key(0));
    if (bucket != language_order::no_group) return language_group_base + static_cast<uint32_t>(bucket);
  }
  return key_group(w.tables, e.sort_key(0));
}

// The heading of a language bucket, as the style's case asks; under --licr a key that
// began with a letter form is headed by the forms of the heading's letters (by those of
// the other case where this one has none), so that an index typed in ASCII stays ASCII.
std::string language_heading(const writer_state& w, uint32_t group, bool positive) {
  const language_order& order = *w.options.language;
  const int bucket = static_cast<int>(group - language_group_base);
  if (w.options.licr != nullptr && w.current_entry->heading_from_form) {
    for (const bool upper : {positive, !positive}) {
      std::string form = licr_heading_text(*w.options.licr, order.heading(bucket, upper));
      if (!form.empty()) return form;
    }
  }
  return order.heading(bucket, positive);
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
  if (cls == key_class_letter && letter >= language_group_base) {
    w.out.write(language_heading(w, letter, positive));
  } else if (cls == key_class_letter) {
    const uint32_t shown = positive ? upper_char(w.tables, letter) : lower_char(w.tables, letter);
    std::string heading;
    // A letter that the key wrote as a letter form is headed by the form of that letter
    // (of its other case where this one has none), which the document reads whatever its
    // encoding.
    if (w.options.licr != nullptr && w.current_entry->heading_from_form) {
      heading = licr_heading(*w.options.licr, shown);
      if (heading.empty()) {
        const uint32_t other = positive ? lower_char(w.tables, letter) : upper_char(w.tables, letter);
        if (other >= 0x80) heading = licr_heading(*w.options.licr, other);
      }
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
    line.append(w.texts.item_deeper[l]);
    w.d.counters.output_lines += s.item_deeper_lines[l];
  } else {
    line.append(w.texts.item[l]);
    w.d.counters.output_lines += s.item_lines[l];
  }
  line.append(shown_key(e, l));

  for (int i = l + 1; i < key_levels && !e.sort_key(i).empty(); ++i) {
    w.out.write(line);
    line.clear();
    line.append(w.texts.item_within[i]);
    line.append(shown_key(e, i));
    w.d.counters.output_lines += s.item_within_lines[i];
    w.item_level = i;
  }

  w.continuation_indent = 0;
  line.append(w.texts.delim[w.item_level]);
  w.pending_first = w.pending_last = &e;
  w.pending_encap = w.current_encap;
}

// The end of an item: an explicit range left open is reported, and the item's pending
// pages are written.
void close_item(writer_state& w) {
  if (w.in_explicit_range) {
    report_open_range(w);
    w.in_explicit_range = false;
  }
  if (w.pending_encap.empty()) {
    flush_plain_pages(w, true);
  } else {
    flush_pages(w, true);
  }
}

// A new item after the one closed: groups are separated (symbols form one group,
// numbers one, letter keys one per first letter in either case) and the item begun.
void open_key(writer_state& w) {
  const style_params& s = w.style;

  const index_entry& cur = *w.current_entry;
  const index_entry& prev = *w.previous_entry;
  int32_t a = cur.key_class;
  int32_t b = prev.key_class;
  // The previous entry's group letter was found when it was the current one (an entry
  // that only adds a page has the keys, so the group, of the one before it).
  // Under --lang a group is looked up by its text: an item below level 0 keeps the
  // main key, so the group, of the item before it.
  uint32_t f = w.options.language_ranks != nullptr && w.item_level > 0 ? w.group : entry_group(w, cur);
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

void start_key(writer_state& w) {
  close_item(w);
  open_key(w);
}

// The first level at which two entries' keys differ (sort form first, then print
// form); key_levels when all are equal. Under --licr print forms that decode alike
// are equal: the same key typed in letters and in letter forms is one item.
int first_level_difference(const writer_state& w, const index_entry& x, const index_entry& y) {
  for (int l = 0; l < key_levels; ++l) {
    if (x.sort_key(l) != y.sort_key(l)) return l;
    if (x.actual_key(l) == y.actual_key(l)) continue;
    if (w.options.licr == nullptr && !w.options.utf8) return l;
    std::string x_scratch, y_scratch;
    if (print_identity(x.sort_key(l), x.actual_key(l), w.options.licr, w.options.utf8, x_scratch) !=
        print_identity(y.sort_key(l), y.actual_key(l), w.options.licr, w.options.utf8, y_scratch)) {
      return l;
    }
  }
  return key_levels;
}

inline int first_difference(const writer_state& w, const index_entry& x, const index_entry& y) {
  // Most entries of a large index repeat the keys of the one before: identical texts
  // are equal at every level, in every mode.
  if (same_key_texts(x, y)) return key_levels;
  return first_level_difference(w, x, y);
}

// The entry becomes the current one, the one before it the previous one.
[[gnu::always_inline]] inline void take_entry(writer_state& w, const index_entry& entry) {
  const style_params& s = w.style;
  w.previous_entry = w.current_entry;
  w.current_entry = &entry;
  w.current_encap_text = entry.encap_text();
  if (w.current_encap_text.empty()) {
    // No encapsulator, the most frequent case.
    w.current_encap = {};
    w.current_marks = {};
    return;
  }
  w.current_encap = w.current_encap_text;
  w.current_marks = range_marks_of(w.current_encap, s.range_open, s.range_close);
  if (w.current_marks.opens || w.current_marks.closes) w.current_encap.remove_prefix(1);
}

void process_entry(writer_state& w, const index_entry& entry) {
  take_entry(w, entry);

  if (w.previous_entry == nullptr) {
    // The first item of the index: no group skip before it.
    w.item_level = w.previous_level = 0;
    w.group = entry_group(w, entry);
    write_heading(w, w.group);
    begin_item(w, {});
  } else {
    w.previous_level = w.item_level;
    w.item_level = first_difference(w, entry, *w.previous_entry);
    if (w.item_level < key_levels) {
      start_key(w);
    } else if (!w.in_explicit_range && w.current_encap_text.empty() && w.pending_encap.empty()) {
      add_plain_page(w);
    } else {
      add_page(w);
    }
  }
  // Only a range operator, or an encapsulator inside an open range, has anything to check.
  if (w.current_marks.opens || w.current_marks.closes ||
      (w.in_explicit_range && !w.current_encap_text.empty())) {
    check_range_marks(w);
  }
}

void tick(writer_state& w) {
  if (w.log != nullptr) {
    ++w.log->ticks;
  } else {
    progress_tick(w.d, 1000);
  }
}

// The records lie in input order: the ones a few places ahead are asked for early.
inline void prefetch_ahead(index_entry* const* table, std::size_t i, std::size_t to) {
  if (i + 8 < to) prefetch_whole_entry(table[i + 8]);
}

// Writes table[i..to) for as long as each entry only adds a page without encapsulator
// to the open item (its keys the same texts as the entry before), while no explicit
// range is open and the pending group has no encapsulator: most of a large index. Each
// entry is written exactly as process_entry writes it; returns the place of the first
// entry that is not such a page.
std::size_t write_plain_pages(writer_state& w, index_entry* const* table, std::size_t i,
                              std::size_t to) {
  const index_entry* current = w.current_entry;
  const index_entry* previous = w.previous_entry;
  const same_keys_run run(*current);
  if (!run.usable()) return i;
  const bool implicit_ranges = w.options.implicit_ranges;
  std::size_t taken = 0;
  for (; i < to; ++i) {
    prefetch_ahead(table, i, to);
    const index_entry& entry = *table[i];
    if (entry.page_type == duplicate_type) continue;  // neither written nor counted
    if (!run.takes(entry)) break;
    previous = current;
    current = &entry;
    ++taken;
    const int64_t d = page_distance(*w.pending_last, entry);
    if (previous->page_type != entry.page_type || !(d == 0 || (d == 1 && implicit_ranges))) {
      // The page does not join the group: the group is written and the page begins the
      // next one (add_plain_page).
      flush_plain_pages(w, false);
      w.pending_first = &entry;
    }
    w.pending_last = &entry;
    tick(w);
  }
  if (taken > 0) {
    // What the entries taken leave, as take_entry and process_entry leave it.
    w.previous_entry = previous;
    w.current_entry = current;
    w.current_encap_text = {};
    w.current_encap = {};
    w.current_marks = {};
    w.previous_level = taken > 1 ? key_levels : w.item_level;
    w.item_level = key_levels;
  }
  return i;
}

// Writes the entries table[from..to), duplicates skipped.
void write_entries(writer_state& w, index_entry* const* table, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to;) {
    prefetch_ahead(table, i, to);
    const index_entry& entry = *table[i];
    ++i;
    if (entry.page_type == duplicate_type) continue;  // neither written nor counted
    process_entry(w, entry);
    tick(w);
    if (!w.in_explicit_range && w.pending_encap.empty() && w.options.tuning.plain_page_runs) {
      i = write_plain_pages(w, table, i, to);
    }
  }
}

// A slice of the index written ahead of time into its own buffer: from a top-level
// item to the next slice's; its last item is closed as the next item (or the end of
// the index) closes it.
struct write_slice {
  std::size_t from = 0;
  std::size_t to = 0;
  const index_entry* before = nullptr;  // the entry written last before the slice
  diagnostics d;
  out_stream out;
  writer_log log;
};

// The last entry before position i that is written (not a duplicate), or null.
const index_entry* written_before(index_entry* const* table, std::size_t i) {
  while (i > 0) {
    --i;
    if (table[i]->page_type != duplicate_type) return table[i];
  }
  return nullptr;
}

void write_slice_ahead(const writer_state& model, write_slice& slice, index_entry* const* table) {
  writer_state w(slice.d, model.style, model.options, model.tables, model.entries, slice.out);
  w.log = &slice.log;
  std::size_t i = slice.from;
  if (slice.before != nullptr) {
    // The slice begins with a top-level item that follows slice.before.
    w.current_entry = slice.before;
    w.group = entry_group(w, *slice.before);
    take_entry(w, *table[i]);
    w.item_level = w.previous_level = 0;
    open_key(w);
    check_range_marks(w);
    tick(w);
    ++i;
  }
  write_entries(w, table, i, slice.to);
  if (w.current_entry != nullptr) close_item(w);
}

// Writes the entries in slices on several threads. A slice begins where an entry that
// is written starts a new top-level item: all the writer carries from one item to the
// next then is the entry before it, known from the table (and its group letter, which
// follows from its key). Each slice's text is written
// in order, and its warnings and progress dots are replayed in order at the output
// lines where they stand.
void write_in_slices(writer_state& w, index_entry* const* table, std::size_t count, int threads) {
  const thread_tuning& t = w.options.tuning;
  const std::size_t slice_entries =
      t.write_slice > 0 ? t.write_slice
                        : std::max<std::size_t>(4096, count / (static_cast<std::size_t>(threads) * 16));
  std::vector<std::unique_ptr<write_slice>> slices;
  slices.push_back(std::make_unique<write_slice>());
  for (std::size_t at = slice_entries; at < count;) {
    // The first entry from here on that is written and starts a top-level item.
    std::size_t i = at;
    const index_entry* before = written_before(table, i);
    for (; i < count; ++i) {
      const index_entry& e = *table[i];
      if (e.page_type == duplicate_type) continue;
      if (before != nullptr && first_difference(w, e, *before) == 0) break;
      before = &e;
    }
    if (i >= count) break;
    slices.back()->to = i;
    auto slice = std::make_unique<write_slice>();
    slice->from = i;
    slice->before = before;
    slices.push_back(std::move(slice));
    at = i + slice_entries;
  }
  slices.back()->to = count;

  // The slices are written a wave at a time, and a wave goes out while the next one is
  // written, so that the text of two waves at most is held at once.
  const auto wave = static_cast<std::size_t>(threads);
  task_pool pool(threads);
  auto submit_wave = [&](std::size_t first) {
    for (std::size_t k = first; k < std::min(slices.size(), first + wave); ++k) {
      write_slice* slice = slices[k].get();
      pool.submit([&w, slice, table] { write_slice_ahead(w, *slice, table); });
    }
  };
  submit_wave(0);
  diagnostics& d = w.d;
  for (std::size_t first = 0; first < slices.size(); first += wave) {
    pool.wait();
    submit_wave(first + wave);
    for (std::size_t k = first; k < std::min(slices.size(), first + wave); ++k) {
      write_slice& slice = *slices[k];
      const int64_t lines_before = d.counters.output_lines;
      for (const writer_log::warning& warning : slice.log.warnings) {
        progress_ticks(d, 1000, warning.ticks_before);
        d.counters.output_lines = lines_before + warning.output_lines;
        output_warning(d, input_file(w.entries, *warning.entry), warning.entry->input_line(),
                       warning.message);
      }
      progress_ticks(d, 1000, slice.log.ticks);
      d.counters.output_lines = lines_before + slice.d.counters.output_lines;
      w.out.write(slice.out.contents());
      slices[k].reset();
    }
  }
}

// Slices pay when the index is large and there are threads enough: on two or three the
// slices take as long as one piece (the pieces are put together on one thread) for half
// as much processor time again. They are used only where nothing shows the order in
// which the index and the transcript reach their files (which it would when both go to
// one file, pipe or terminal).
inline constexpr int write_in_slices_threads_min = 4;

bool write_in_slices_pays(const writer_state& w, std::size_t count, int threads) {
  if (threads < write_in_slices_threads_min ||
      count < std::max<std::size_t>(w.options.tuning.min_write_entries, 2)) {
    return false;
  }
  const diagnostics& d = w.d;
  if (d.transcript != nullptr && w.out.shares_file_with(*d.transcript)) return false;
  if (d.verbose && d.err != nullptr && w.out.shares_file_with(*d.err)) return false;
  return true;
}

}  // namespace

void write_index(diagnostics& d, const style_params& style, const run_options& options,
                 const code_page_tables& tables, const entry_store& entries,
                 index_entry* const* table, std::size_t count,
                 std::optional<std::string_view> start_page, out_stream& out) {
  writer_state w(d, style, options, tables, entries, out);

  mirror_printf(d, "Generating output file %s...", printable(d.output_name));
  out.write(style.preamble);
  d.counters.output_lines += style.preamble_lines;
  if (start_page) {
    out.write(style.setpage_prefix);
    out.write(*start_page);
    out.write(style.setpage_suffix);
    d.counters.output_lines += style.setpage_lines;
  }

  d.progress_count = 0;
  const int threads = run_threads(options);
  if (write_in_slices_pays(w, count, threads)) {
    write_in_slices(w, table, count, threads);
  } else {
    write_entries(w, table, 0, count);
    // A table of duplicates only leaves no item to finish.
    if (w.current_entry != nullptr) close_item(w);
  }
  out.write(style.delim_t);
  out.write(style.postamble);

  int64_t total = d.counters.output_lines + style.postamble_lines;
  int64_t warnings = d.counters.output_warnings;
  mirror_printf(d, "done (%d %s, %d %s).\n", total, "lines written", warnings,
                warnings == 1 ? "warning" : "warnings");
}

}  // namespace idxfmt
