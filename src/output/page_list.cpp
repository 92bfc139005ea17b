// Page lists: equal pages are written once, runs of consecutive pages become implicit
// ranges, pages between a range-open and a range-close encapsulator one explicit
// range, and every encapsulated group is wrapped in its command.
#include "output/page_list.h"

#include "base/format.h"
#include "output/line_wrap.h"

namespace idxfmt {

int64_t page_distance(const index_entry& a, const index_entry& b) {
  if (a.field_count != b.field_count) return -1;
  int last = a.field_count - 1;
  if (last < 0) return 0;  // a record always has a field; two without are the same page
  for (int i = 0; i < last; ++i) {
    if (a.page_fields()[i] != b.page_fields()[i]) return -1;
  }
  // Fields are 32-bit; their difference is taken in 64 bits so that it cannot wrap.
  return static_cast<int64_t>(b.page_fields()[last]) - a.page_fields()[last];
}

// Wraps the text in page_buffer in the encapsulator command:
// encap_prefix + encap + encap_infix + text + encap_suffix.
static void wrap_in_encap(writer_state& w, std::string_view encap) {
  const style_params& s = w.style;
  std::string& buf = w.page_buffer;
  buf.insert(0, s.encap_infix);
  buf.insert(0, encap);
  buf.insert(0, s.encap_prefix);
  buf.append(s.encap_suffix);
}

void add_page(writer_state& w) {
  const index_entry& cur = *w.current_entry;
  int64_t d = page_distance(*w.pending_last, cur);
  bool same_type = w.previous_entry->page_type == cur.page_type;
  bool same_encap = w.current_encap == w.pending_encap;

  bool joins = same_type && d != -1 &&
               ((d == 0 && same_encap) || (w.options.implicit_ranges && d == 1 && same_encap) ||
                w.in_explicit_range);
  if (joins) {
    w.pending_last = &cur;
    if (w.in_explicit_range) {
      // A page inside an open range with an encapsulator of its own is listed by
      // itself as well, before the range that contains it.
      std::string_view e = cur.encap_text();
      if (!e.empty() && !w.current_marks.closes && e != w.pending_encap) {
        w.page_buffer.assign(cur.page_text());
        wrap_in_encap(w, e);
        wrap_line(w, false);
      }
      w.range_merged = true;
    }
    return;
  }

  flush_pages(w, false);
  if (d == 0 && same_type) {
    output_warning(w, cur, "Conflicting entries: multiple encaps for the same page under same key.\n");
  } else if (w.in_explicit_range && !same_type) {
    output_warning(w, cur, "Illegal range formation: starting & ending pages are of different types.\n");
  } else if (w.in_explicit_range) {
    output_warning(w, cur, "Illegal range formation: starting & ending pages cross chap/sec breaks.\n");
  }
  w.pending_first = w.pending_last = &cur;
  w.pending_encap = w.current_encap;
}

void flush_pages(writer_state& w, bool last) {
  const style_params& s = w.style;
  std::string_view first = w.pending_first->page_text();
  std::string_view final_page = w.pending_last->page_text();
  int64_t d = page_distance(*w.pending_first, *w.pending_last);
  std::string& buf = w.page_buffer;

  buf.assign(first);
  if (d == 0) {
    w.range_merged = false;
  } else if (!w.range_merged && d <= (s.suffix_2p.empty() ? 1 : 0)) {
    // Two consecutive pages of an implicit range are listed as two pages.
    buf.append(s.delim_n);
    buf.append(final_page);
  } else {
    if (d == 1 && !s.suffix_2p.empty()) {
      buf.append(s.suffix_2p);
    } else if (d == 2 && !s.suffix_3p.empty()) {
      buf.append(s.suffix_3p);
    } else if (d >= 2 && !s.suffix_mp.empty()) {
      buf.append(s.suffix_mp);
    } else {
      buf.append(s.delim_r);
      buf.append(final_page);
    }
    w.range_merged = false;
  }
  // The encapsulator wraps the whole group: one page, the pair, or the range.
  if (!w.pending_encap.empty()) wrap_in_encap(w, w.pending_encap);
  wrap_line(w, last);
}

void check_range_marks(writer_state& w) {
  const index_entry& cur = *w.current_entry;
  std::string_view e = cur.encap_text();
  if (w.current_marks.opens) {
    if (w.in_explicit_range) {
      // The range stays open from its first opener.
      output_warning(w, cur, format("Extra range opening operator %c.\n", w.style.range_open));
    } else {
      w.in_explicit_range = true;
      w.range_opener = &cur;
    }
  } else if (w.current_marks.closes) {
    if (w.in_explicit_range) {
      w.in_explicit_range = false;
      std::string_view rest = e.substr(1);
      if (!rest.empty() && rest != w.pending_encap) {
        output_warning(
            w, cur, format("Range closing operator has an inconsistent encapsulator %s.\n", rest));
      }
    } else {
      output_warning(w, cur, format("Unmatched range closing operator %c.\n", w.style.range_close));
    }
  } else if (!e.empty() && e != w.pending_encap && w.in_explicit_range) {
    output_warning(w, cur, format("Inconsistent page encapsulator %s within range.\n", e));
  }
}

void report_open_range(writer_state& w) {
  output_warning(w, *w.range_opener,
                 format("Unmatched range opening operator %c.\n", w.style.range_open));
}

}  // namespace idxfmt
