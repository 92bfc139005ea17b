// Page lists: equal pages are written once, runs of consecutive pages become implicit
// ranges, pages between a range-open and a range-close encapsulator one explicit
// range, and every encapsulated group is wrapped in its command.
#include "output/page_list.h"

#include "base/format.h"
#include "output/line_wrap.h"

namespace idxfmt {

// An encapsulated group is encap_prefix + encap + encap_infix + pages + encap_suffix:
// the part before the pages, then the part after them.
static void open_encap(writer_state& w, std::string_view encap) {
  w.line_buffer.append(w.texts.encap_prefix);
  w.line_buffer.append(encap);
  w.line_buffer.append(w.texts.encap_infix);
}

void add_page(writer_state& w) {
  const index_entry& cur = *w.current_entry;
  int64_t d = page_distance(*w.pending_last, cur);
  bool same_type = w.previous_entry->page_type == cur.page_type;

  // The page joins the group: inside an open range, or as the same page or the next
  // one (with implicit ranges) under the same encapsulator.
  bool joins = false;
  if (same_type && d != -1) {
    joins = w.in_explicit_range ||
            ((d == 0 || (w.options.implicit_ranges && d == 1)) && w.current_encap == w.pending_encap);
  }
  if (joins) {
    w.pending_last = &cur;
    if (w.in_explicit_range) {
      // A page inside an open range with an encapsulator of its own is listed by
      // itself as well, before the range that contains it.
      std::string_view e = w.current_encap_text;
      if (!e.empty() && !w.current_marks.closes && e != w.pending_encap) {
        const std::size_t group_start = w.line_buffer.size();
        open_encap(w, e);
        w.line_buffer.append(cur.page_text());
        w.line_buffer.append(w.texts.encap_suffix);
        wrap_line(w, group_start, false);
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
  // A group of one page, the most frequent, spans no distance.
  const bool one_page = w.pending_first == w.pending_last;
  int64_t d = one_page ? 0 : page_distance(*w.pending_first, *w.pending_last);
  line_text& line = w.line_buffer;

  // The group is formatted after the line, and measured there.
  const std::size_t group_start = line.size();
  // The encapsulator wraps the whole group: one page, the pair, or the range.
  const bool encapsulated = !w.pending_encap.empty();
  if (encapsulated) open_encap(w, w.pending_encap);
  line.append(first);
  if (d == 0) {
    w.range_merged = false;
  } else if (!w.range_merged && d <= (s.suffix_2p.empty() ? 1 : 0)) {
    // Two consecutive pages of an implicit range are listed as two pages.
    line.append(w.texts.delim_n);
    line.append(w.pending_last->page_text());
  } else {
    if (d == 1 && !s.suffix_2p.empty()) {
      line.append(s.suffix_2p);
    } else if (d == 2 && !s.suffix_3p.empty()) {
      line.append(s.suffix_3p);
    } else if (d >= 2 && !s.suffix_mp.empty()) {
      line.append(s.suffix_mp);
    } else {
      line.append(w.texts.delim_r);
      line.append(w.pending_last->page_text());
    }
    w.range_merged = false;
  }
  if (encapsulated) line.append(w.texts.encap_suffix);
  wrap_line(w, group_start, last);
}

// A warning text that names a range operator, formatted on first use.
static const std::string& operator_message(std::string& kept, std::string_view text, char op) {
  if (kept.empty()) kept = format(text, op);
  return kept;
}

// A warning text that names an encapsulator: before, the encapsulator, after, put
// together in a text kept for the pass.
static std::string_view encap_message(writer_state& w, std::string_view before,
                                      std::string_view encap, std::string_view after) {
  std::string& text = w.encap_message;
  text.assign(before);
  text.append(encap);
  text.append(after);
  return text;
}

void check_range_marks(writer_state& w) {
  const index_entry& cur = *w.current_entry;
  std::string_view e = w.current_encap_text;
  if (w.current_marks.opens) {
    if (w.in_explicit_range) {
      // The range stays open from its first opener.
      output_warning(w, cur,
                     operator_message(w.extra_open_message, "Extra range opening operator %c.\n",
                                      w.style.range_open));
    } else {
      w.in_explicit_range = true;
      w.range_opener = &cur;
    }
  } else if (w.current_marks.closes) {
    if (w.in_explicit_range) {
      w.in_explicit_range = false;
      std::string_view rest = e.substr(1);
      if (!rest.empty() && rest != w.pending_encap) {
        output_warning(w, cur,
                       encap_message(w, "Range closing operator has an inconsistent encapsulator ",
                                     rest, ".\n"));
      }
    } else {
      output_warning(w, cur,
                     operator_message(w.unmatched_close_message,
                                      "Unmatched range closing operator %c.\n", w.style.range_close));
    }
  } else if (!e.empty() && e != w.pending_encap && w.in_explicit_range) {
    output_warning(w, cur,
                   encap_message(w, "Inconsistent page encapsulator ", e, " within range.\n"));
  }
}

void report_open_range(writer_state& w) {
  output_warning(w, *w.range_opener,
                 operator_message(w.unmatched_open_message, "Unmatched range opening operator %c.\n",
                                  w.style.range_open));
}

}  // namespace idxfmt
