// The raw index file scanner: one pass over the bytes of an input, line by line, finding
// the keyword and the two arguments of every entry, reporting malformed lines with their
// line numbers, and building an index_entry from every complete line.
#include "input/raw_scanner.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/task_pool.h"
#include "charset/normal_form.h"

#include "input/key_split.h"
#include "input/page_number.h"

namespace idxfmt {

namespace {

constexpr int end_of_input = -1;
constexpr std::size_t keyword_max = 1024;          // a longer keyword text is refused
constexpr std::size_t first_argument_max = 1024;   // reaching this length is refused
constexpr std::size_t second_argument_max = 16;    // reaching this length is refused
constexpr int32_t entries_per_dot = 1000;

enum class scan_state { between_entries, keyword, after_key, after_page };

// What a scan ahead of time (a piece of a large input, started on the guess that a
// line begins there between entries) would have reported, in order, for replay once
// the guess is confirmed: errors with their lines counted from the piece's start, the
// four-level notice, and the progress ticks of accepted entries before each. A message
// that is a fixed text is kept as the program's own text, any other one after the
// others in one text, so that a piece with many rejected lines makes no string for each.
struct scan_log {
  struct event {
    int64_t ticks_before = 0;
    bool notice = false;
    int64_t line = 0;
    const char* fixed = nullptr;  // the message when it is a fixed text,
    std::size_t message_at = 0;   // or where it is in messages
    std::size_t message_size = 0;
  };
  std::vector<event> events;
  int64_t ticks = 0;  // since the last event
  std::string messages;

  void add_error(int64_t line, std::string_view message) {
    events.push_back({ticks, false, line, nullptr, messages.size(), message.size()});
    messages.append(message);
    ticks = 0;
  }
  // message lasts as long as the program.
  void add_fixed_error(int64_t line, std::string_view message) {
    events.push_back({ticks, false, line, message.data(), 0, message.size()});
    ticks = 0;
  }
  void add_notice(int64_t line) {
    events.push_back({ticks, true, line, nullptr, 0, 0});
    ticks = 0;
  }
  std::string_view message(const event& e) const {
    return e.fixed != nullptr ? std::string_view(e.fixed, e.message_size)
                              : std::string_view(messages).substr(e.message_at, e.message_size);
  }
};

// What index_error does, with its text put together in text (kept for the next one, so
// that the thousands of errors of a large input allocate nothing): an open progress
// line is ended, the text written and the error counted.
void write_index_error(diagnostics& d, std::string& text, std::string_view input_name,
                       int64_t line, std::string_view message) {
  constexpr std::string_view file_head = "!! Input index error (file = ";
  constexpr std::string_view line_head = ", line = ";
  constexpr std::string_view message_head = "):\n   -- ";
  char number[decimal_room];
  const std::string_view line_text(number,
                                   static_cast<std::size_t>(put_decimal(number, line) - number));
  text.clear();
  text.append(file_head).append(input_name).append(line_head).append(line_text);
  text.append(message_head).append(message);
  if (d.dots_pending) {
    transcript_write(d, "\n");
    d.dots_pending = false;
  }
  transcript_write(d, text);
  ++d.counters.file_rejected;
}

bool is_blank(int c) { return c == ' ' || c == '\t'; }

// Whether the bytes hold only ASCII, the Cyrillic letters U+0400..U+047F and bytes that
// begin no character (continuation bytes): under -utf8 no such text changes in its
// normal forms (needs_normal_form is false for it).
bool ascii_or_cyrillic(const unsigned char* begin, const unsigned char* end) {
  return cyrillic_leads_prefix_length(begin, end) == static_cast<std::size_t>(end - begin);
}

struct raw_scanner {
  diagnostics& d;
  const style_params& style;
  const run_options& options;
  entry_store& store;

  const unsigned char* p;
  const unsigned char* end;
  // The last byte read was a line feed: the current line has been read to its end.
  bool line_feed_read = false;

  std::size_t keyword_length = 0;
  std::size_t first_length = 0;
  std::size_t second_length = 0;
  // Where the caller hears of scanned bytes, every release_every bytes.
  static constexpr std::ptrdiff_t release_every = std::ptrdiff_t{1} << 20;
  scan_release release;
  const unsigned char* begin = p;
  std::ptrdiff_t next_release = release_every;
  std::size_t released = 0;  // the bytes given back so far

  // The input's place among the inputs, as every record of it refers to it, and its
  // name and current line for index error heads.
  uint16_t input_index;
  std::string_view input_name;
  int64_t line = 0;
  refusal why;

  // The delimiters as byte values, comparable with what get() returns.
  int quote;
  int escape;
  int arg_open;
  int arg_close;

  // The keyword can be matched in one comparison: none of its bytes has a role of its
  // own while a keyword is read (blank, line end, carriage return, opening delimiter),
  // and the opening delimiter is no blank or line end byte either.
  bool keyword_plain = false;
  // A plain keyword of 7 to 15 bytes is compared, with the opening delimiter after it,
  // as its first and last eight bytes (which overlap below 16).
  bool keyword_words = false;
  uint64_t keyword_head = 0;
  uint64_t keyword_tail = 0;

  // Bytes that end a plain run inside the first argument: every character with a role
  // there, and the carriage return, which may be the first half of a line end.
  byte_set first_special;

  // The quick way through an ordinary entry line (read_plain_entry): what each byte
  // does inside a first argument. It is taken only when every character with a role
  // there has just one role and none is a blank or line end byte.
  enum byte_role : uint8_t {
    plain,
    level_mark,   // the marks in key_mark::role order
    actual_mark,
    encap_mark,
    opens,
    closes,
    spaces,       // with -c: a space between two bytes of text stays as it is
    escapes,
    unsure,       // the general way decides
  };
  bool quick = false;
  std::array<uint8_t, 256> first_role{};
  // And in a page number: a byte that ends it there (the closing delimiter, which must
  // be the one, or a blank or line end byte, which the general way reads), a digit, or
  // any other byte.
  enum page_byte : uint8_t { other_page_byte, digit, ends_page };
  std::array<uint8_t, 256> page_role{};
  bool digits_one_field = false;
  // The bytes with a role in a first argument (not plain).
  byte_set first_stops;
  static constexpr int marks_max = 8;

  char keyword_text[keyword_max];
  char first[first_argument_max];
  char second[second_argument_max];

  // Scanning ahead of time: reports go to the log, and the scan ends at the first
  // line start between entries from stop_at on.
  scan_log* log = nullptr;
  const unsigned char* stop_at = nullptr;

  raw_scanner(diagnostics& diag, const style_params& s, const run_options& o, entry_store& es,
              std::string_view bytes, uint16_t index, std::string_view name)
      : d(diag),
        style(s),
        options(o),
        store(es),
        p(reinterpret_cast<const unsigned char*>(bytes.data())),
        end(reinterpret_cast<const unsigned char*>(bytes.data()) + bytes.size()),
        input_index(index),
        input_name(name),
        quote(static_cast<unsigned char>(s.quote)),
        escape(static_cast<unsigned char>(s.escape)),
        arg_open(static_cast<unsigned char>(s.arg_open)),
        arg_close(static_cast<unsigned char>(s.arg_close)) {
    for (char c : {style.quote, style.escape, style.arg_open, style.arg_close, ' ', '\t', '\n',
                   '\r'}) {
      first_special.add(c);
    }
    const std::string& k = style.keyword;
    keyword_plain = !k.empty() && k.size() <= keyword_max && !is_blank(arg_open) &&
                    arg_open != '\n' && arg_open != '\r';
    for (char c : k) {
      if (is_blank(c) || c == '\n' || c == '\r' || c == style.arg_open) keyword_plain = false;
    }
    const std::string keyword_open = k + style.arg_open;
    if (keyword_plain && keyword_open.size() >= 8 && keyword_open.size() <= 16) {
      keyword_words = true;
      keyword_head = load_word(keyword_open.data());
      keyword_tail = load_word(keyword_open.data() + keyword_open.size() - 8);
    }
    set_up_quick_way();
  }

  void set_up_quick_way() {
    const char roles[] = {style.quote, style.escape, style.arg_open, style.arg_close,
                          style.level, style.actual, style.encap};
    quick = keyword_plain;
    for (std::size_t i = 0; i < std::size(roles); ++i) {
      const char c = roles[i];
      if (is_blank(c) || c == '\n' || c == '\r') quick = false;
      // With -g a double quote in a key is changed, unless it is the quote character.
      if (options.german_sort && c == '"' && i != 0) quick = false;
      for (std::size_t j = 0; j < i; ++j) {
        if (roles[j] == c) quick = false;
      }
    }
    if (!quick) return;
    auto set = [&](char c, byte_role role) { first_role[static_cast<unsigned char>(c)] = role; };
    set('\n', unsure);
    set('\r', unsure);
    if (options.compress_blanks) {
      set(' ', spaces);
      set('\t', unsure);
    }
    if (options.german_sort) set('"', unsure);
    set(style.quote, unsure);
    set(style.escape, escapes);
    set(style.arg_open, opens);
    set(style.arg_close, closes);
    set(style.level, level_mark);
    set(style.actual, actual_mark);
    set(style.encap, encap_mark);
    for (char c = '0'; c <= '9'; ++c) page_role[static_cast<unsigned char>(c)] = digit;
    for (char c : {' ', '\t', '\n', '\r', style.arg_close}) {
      page_role[static_cast<unsigned char>(c)] = ends_page;
    }
    digits_one_field = digits_make_one_field(style);
    for (int c = 0; c < 256; ++c) {
      if (first_role[static_cast<std::size_t>(c)] != plain) first_stops.add(static_cast<unsigned char>(c));
    }
  }

  // True when the byte just read begins the whole keyword, directly followed by the
  // opening delimiter; the scanner then stands after that delimiter.
  bool take_whole_keyword() {
    const unsigned char* begin = p - 1;
    if (!whole_keyword_at(begin)) return false;
    p = begin + style.keyword.size() + 1;
    return true;
  }

  // Whether the whole keyword, directly followed by the opening delimiter, begins at
  // begin (a place inside the input).
  bool whole_keyword_at(const unsigned char* begin) const {
    const std::string& k = style.keyword;
    if (!keyword_plain || static_cast<std::size_t>(end - begin) <= k.size()) return false;
    if (keyword_words) {
      const std::size_t n = k.size() + 1;
      return load_word(begin) == keyword_head && load_word(begin + n - 8) == keyword_tail;
    }
    return std::memcmp(begin, k.data(), k.size()) == 0 && begin[k.size()] == arg_open;
  }

  // Right after an ordinary line: when the next line begins at once with the whole
  // keyword and its opening delimiter, takes them as scan() would (the line counted as
  // an entry of the file, the scanner after the delimiter) and returns true. False, with
  // nothing taken, for any other line and for a line from limit on, where scan() has
  // something to do first (see plain_lines_limit).
  bool take_next_keyword(const unsigned char* limit) {
    if (p >= limit || !whole_keyword_at(p)) return false;
    ++d.counters.file_entries;
    p += style.keyword.size() + 1;
    line_feed_read = false;
    return true;
  }

  // Where scan() must see the next line start itself: the end of the input, the end of a
  // scan ahead of time, or the line whose first byte reaches the next release.
  const unsigned char* plain_lines_limit() const {
    const unsigned char* limit = end;
    if (stop_at != nullptr && stop_at < limit) limit = stop_at;
    if (release.release != nullptr && end - begin >= next_release) {
      const unsigned char* release_line = begin + next_release - 1;
      if (release_line < limit) limit = release_line;
    }
    return limit;
  }

  // The next byte as text: a carriage return directly followed by a line feed reads as
  // the line feed alone. Every line feed read counts a line.
  int get() {
    if (p == end) return end_of_input;
    int c = *p++;
    if (c == '\r' && p != end && *p == '\n') c = *p++;
    line_feed_read = c == '\n';
    if (line_feed_read) ++line;
    return c;
  }

  // The input ended while a line was being handled (in the keyword or after an
  // argument): that line still counts, also when the byte before the end was a line end
  // that a style made an argument's closing delimiter.
  void count_unfinished_line() {
    ++line;
    line_feed_read = true;
  }

  // Steps over the blanks at the start of an argument, before any of them can be taken
  // for a delimiter that a style made a blank.
  void skip_leading_blanks() {
    while (p != end && is_blank(*p)) {
      ++p;
      line_feed_read = false;
    }
  }

  // Drops the rest of the current line with its line feed, counting the line once; a
  // line whose line feed has just been read is already over.
  void skip_line() {
    if (line_feed_read) return;
    const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    p = lf != nullptr ? static_cast<const unsigned char*>(lf) + 1 : end;
    ++line;
    line_feed_read = true;
  }

  // An index error at the current line, or its record in the log.
  void report(std::string_view message) {
    if (log == nullptr) {
      index_error(d, input_name, line, message);
      return;
    }
    log->add_error(line, message);
  }

  // The same for a message that is a text of the program's own (a literal).
  void report_fixed(std::string_view message) {
    if (log == nullptr) {
      index_error(d, input_name, line, message);
      return;
    }
    log->add_fixed_error(line, message);
  }

  template <class... Args>
  void reject(std::string_view fmt, const Args&... args) {
    if constexpr (sizeof...(Args) == 0) {
      // A message without directives is its format (always a literal) as it stands.
      if (fmt.find('%') == std::string_view::npos) {
        report_fixed(fmt);
        return;
      }
    }
    report(format(fmt, args...));
  }

  template <class... Args>
  void reject_line(std::string_view fmt, const Args&... args) {
    skip_line();
    reject(fmt, args...);
  }

  // The most common error in real indexes (a line of something else).
  void missing_arguments() { reject("Missing arguments -- need two (premature LFD).\n"); }

  void first_argument_too_long() {
    reject_line("First argument too long (max %d).\n", static_cast<int>(first_argument_max));
  }

  // Stores one byte of the first argument; false (the entry rejected) when the argument
  // has reached its limit.
  bool store_first(int c) {
    first[first_length++] = static_cast<char>(c);
    if (first_length < first_argument_max) return true;
    first_argument_too_long();
    return false;
  }

  // Reads the first argument up to its closing delimiter at depth 0. Nested delimiters
  // are kept with their content; a quote or escape keeps the byte after it, whatever
  // it is.
  bool read_first_argument() {
    first_length = 0;
    int depth = 0;
    if (options.compress_blanks) skip_leading_blanks();
    for (;;) {
      // A run of plain bytes is copied at once, stopping short of the limit so that the
      // byte reaching it goes through store_first.
      const unsigned char* run = p;
      std::size_t room = first_argument_max - 1 - first_length;
      std::size_t available = static_cast<std::size_t>(end - p);
      const unsigned char* stop = p + (available < room ? available : room);
      run = find_first(run, stop, first_special);
      if (run != p) {
        std::memcpy(first + first_length, p, static_cast<std::size_t>(run - p));
        first_length += static_cast<std::size_t>(run - p);
        p = run;
        line_feed_read = false;
      }

      int c = get();
      if (c == end_of_input) {
        first_argument_too_long();
        return false;
      }
      if (c == quote || c == escape) {
        if (!store_first(c)) return false;
        c = get();
        if (c == end_of_input) {
          first_argument_too_long();
          return false;
        }
        if (!store_first(c)) return false;
      } else if (c == arg_open) {
        if (!store_first(c)) return false;
        ++depth;
      } else if (c == arg_close) {
        if (depth == 0) {
          if (options.compress_blanks && first_length > 0 && first[first_length - 1] == ' ') {
            --first_length;
          }
          return true;
        }
        if (!store_first(c)) return false;
        --depth;
      } else if (is_blank(c)) {
        if (!options.compress_blanks) {
          if (!store_first(c)) return false;
        } else if (first_length > 0 && !is_blank(first[first_length - 1])) {
          // With -c a run of blanks becomes one space and leading blanks vanish.
          if (!store_first(' ')) return false;
        }
      } else if (c == '\n') {
        reject("Incomplete first argument (premature LFD).\n");
        return false;
      } else {
        if (!store_first(c)) return false;
      }
    }
  }

  // Reads the page number up to the closing delimiter. Blanks may surround it but not
  // stand inside it.
  bool read_second_argument() {
    second_length = 0;
    bool blank_seen = false;
    skip_leading_blanks();
    for (;;) {
      int c = get();
      if (c != end_of_input && c == arg_close) return true;
      if (is_blank(c)) {
        blank_seen = true;
        continue;
      }
      if (c == '\n') {
        reject("Incomplete second argument (premature LFD).\n");
        return false;
      }
      if (blank_seen) {
        reject_line("Illegal space within numerals in second argument.\n");
        return false;
      }
      if (c != end_of_input) second[second_length++] = static_cast<char>(c);
      if (c == end_of_input || second_length == second_argument_max) {
        reject_line("Second argument too long (max %d).\n", static_cast<int>(second_argument_max));
        return false;
      }
    }
  }

  // Makes a record of a complete line and appends it to the entry list, unless the key
  // or the page number is refused.
  void build_entry() {
    index_entry e;
    std::string_view first_argument(first, first_length);
    const bool notice_pending = d.four_level_notice_pending;
    const bool split = split_key(d, style, options, store, first_argument, e, why);
    if (log != nullptr && notice_pending && !d.four_level_notice_pending) {
      log->add_notice(line);
    }
    if (!split) {
      report(why.message);
      return;
    }
    finish_entry(e, std::string_view(second, second_length));
  }

  // Completes a record whose key texts are stored: its page number, unless that is
  // refused, and its place on the entry list.
  void finish_entry(index_entry& e, std::string_view page_text) {
    e.key_class = key_class(e.sort_key(0), options.utf8);
    page_number page;
    if (!parse_page_number(style, page_text, page, why)) {
      report(why.message);
      return;
    }
    set_page(store, e, page_text, page);
    keep_entry(e);
  }

  // Appends a complete record to the entry list.
  void keep_entry(index_entry& e) {
    append_entry(store, e, input_index, line);
    count_entry();
  }

  // Counts a record just appended: a progress tick, or its record in the log.
  void count_entry() {
    if (log != nullptr) {
      ++log->ticks;
    } else {
      progress_tick(d, entries_per_dot);
    }
  }

  // The first byte from q on (before limit) that is not plain in a first argument, or
  // limit.
  const unsigned char* skip_plain(const unsigned char* q, const unsigned char* limit) const {
    return find_first(q, limit, first_stops);
  }

  // Reads, right after the keyword and its opening delimiter, a line of the usual form
  // keyword{key}{page} with its line end, where the key needs no byte changed (see
  // split_marked_key) and no length limit is near, and makes its record. False, with
  // nothing read or stored, for any other line: the general way reads it then.
  bool read_plain_entry() {
    if (!quick) return false;
    const unsigned char* const arg = p;
    const unsigned char* const arg_limit =
        arg + std::min(static_cast<std::size_t>(end - arg), first_argument_max - 1);
    key_mark marks[marks_max];
    int mark_count = 0;
    int depth = 0;
    const unsigned char* q = arg;
    for (;; ++q) {
      q = skip_plain(q, arg_limit);
      if (q == arg_limit) return false;
      uint8_t role = first_role[*q];
      if (role == closes) {
        if (depth == 0) break;
        --depth;
        continue;
      }
      if (role == opens) {
        ++depth;
        continue;
      }
      if (role == spaces) {
        // With -c a blank is changed or dropped at the start or end of the argument or
        // of a field and next to another blank; a space with text on both sides (not
        // a level, actual or encapsulator character) stays.
        if (q == arg || arg_limit - q < 2) return false;
        const uint8_t before = first_role[q[-1]];
        const uint8_t after = first_role[q[1]];
        if (before != plain && before != opens && before != closes) return false;
        if (after != plain && after != opens && after != escapes &&
            !(after == closes && depth > 0)) {
          return false;
        }
        continue;
      }
      if (role == escapes) {
        // The byte after an escape character is kept whatever it is, as text; a level,
        // actual or encapsulator character keeps its role in the key all the same.
        if (++q == arg_limit) return false;
        role = first_role[*q];
        if (role >= spaces) return false;
        if (role == opens || role == closes || role == plain) continue;
      }
      if (role == unsure || mark_count == marks_max) return false;
      marks[mark_count++] = {static_cast<uint16_t>(q - arg),
                             static_cast<key_mark::role>(role - level_mark)};
    }
    const std::string_view first_argument(reinterpret_cast<const char*>(arg),
                                          static_cast<std::size_t>(q - arg));

    // The page number: right after the key, shorter than the limit, with no blank or
    // line end byte, and the line end right after it.
    const unsigned char* s = q + 1;
    if (s == end || *s != arg_open) return false;
    const unsigned char* const page = ++s;
    const unsigned char* const page_limit =
        page + std::min(static_cast<std::size_t>(end - page), second_argument_max);
    uint32_t value = 0;  // of the digits, when it has nothing else
    bool digits_only = true;
    // The digits a page usually is, then whatever else it holds.
    for (; s != page_limit && page_role[*s] == digit; ++s) value = value * 10 + (*s - '0');
    for (; s != page_limit && page_role[*s] != ends_page; ++s) digits_only = false;
    if (s == page_limit || *s != arg_close || s == page) return false;
    const std::string_view page_text(reinterpret_cast<const char*>(page),
                                     static_cast<std::size_t>(s - page));
    ++s;
    if (s != end && *s == '\n') {
      ++s;
    } else if (end - s >= 2 && s[0] == '\r' && s[1] == '\n') {
      s += 2;
    } else {
      return false;
    }

    // The key must be sound before a refused page is reported, as always.
    entry_texts texts;
    if (!split_marked_key(first_argument, marks, mark_count, texts)) return false;
    page_number parsed;
    bool page_read = true;
    if (digits_only && page_text.size() <= arabic_digits_max && digits_one_field) {
      set_arabic_page(style, static_cast<int32_t>(value), parsed);
    } else {
      page_read = parse_page_number(style, page_text, parsed, why);
    }
    p = s;
    ++line;
    line_feed_read = true;
    if (!page_read) {
      report(why.message);
      return true;
    }
    texts.readable_from = reinterpret_cast<const char*>(arg);
    texts.readable_to = reinterpret_cast<const char*>(end);
    // Under -utf8 a key with a form of its own holds a character that changes in it, and
    // most arguments hold none: none is among ASCII and the Cyrillic letters, which are
    // told at once.
    if (options.licr == nullptr && !(options.utf8 && !ascii_or_cyrillic(arg, q) &&
                                     needs_normal_form(first_argument))) {
      store_entry(store, texts, page_text, parsed, options.utf8, false, input_index, line);
    } else {
      store_split_entry(options, store, texts, page_text, parsed, input_index, line);
    }
    count_entry();
    return true;
  }

  void scan() {
    scan_state state = scan_state::between_entries;
    for (;;) {
      if (stop_at != nullptr && p >= stop_at && line_feed_read &&
          state == scan_state::between_entries) {
        return;
      }
      int c = get();
      if (is_blank(c)) continue;
      switch (state) {
        case scan_state::between_entries:
          if (c == end_of_input) return;
          if (c == '\n') break;
          if (release.release != nullptr && p - begin >= next_release) {
            const auto consumed = static_cast<std::size_t>(p - 1 - begin);
            release.release(release.context, released, consumed);
            released = consumed;
            next_release = (p - begin) + release_every;
          }
          ++d.counters.file_entries;
          if (take_whole_keyword()) {
            // Ordinary lines one after another are read here while they last.
            const unsigned char* const limit = plain_lines_limit();
            for (;;) {
              if (!read_plain_entry()) {
                state = read_first_argument() ? scan_state::after_key : scan_state::between_entries;
                break;
              }
              if (!take_next_keyword(limit)) break;
            }
            break;
          }
          keyword_text[0] = static_cast<char>(c);
          keyword_length = 1;
          state = scan_state::keyword;
          break;

        case scan_state::keyword:
          if (c == end_of_input || c == '\n') {
            if (c == end_of_input) count_unfinished_line();
            missing_arguments();
            if (c == end_of_input) return;
            state = scan_state::between_entries;
          } else if (c == arg_open) {
            std::string_view text(keyword_text, keyword_length);
            if (text != style.keyword) {
              reject_line("Unknown index keyword %s.\n", printable(text));
              state = scan_state::between_entries;
            } else {
              state = read_first_argument() ? scan_state::after_key : scan_state::between_entries;
            }
          } else if (keyword_length < keyword_max) {
            keyword_text[keyword_length++] = static_cast<char>(c);
          } else {
            reject_line("Index keyword %s too long (max %d).\n",
                        printable(std::string_view(keyword_text, keyword_length)),
                        static_cast<int>(keyword_max));
            state = scan_state::between_entries;
          }
          break;

        case scan_state::after_key:
          if (c == end_of_input || c == '\n') {
            if (c == end_of_input) count_unfinished_line();
            missing_arguments();
            if (c == end_of_input) return;
            state = scan_state::between_entries;
          } else if (c == arg_open) {
            state = read_second_argument() ? scan_state::after_page : scan_state::between_entries;
          } else {
            reject_line("No opening delimiter for second argument (illegal character `%c').\n",
                        static_cast<char>(c));
            state = scan_state::between_entries;
          }
          break;

        case scan_state::after_page:
          if (c == end_of_input || c == '\n') {
            if (c == end_of_input) count_unfinished_line();
            build_entry();
            if (c == end_of_input) return;
            state = scan_state::between_entries;
          } else {
            reject_line("No closing delimiter for second argument (illegal character `%c').\n",
                        static_cast<char>(c));
            state = scan_state::between_entries;
          }
          break;
      }
    }
  }
};

// One piece of a large input, scanned into its own diagnostics (no streams) and its own
// store, with what it reports kept in its log.
struct scan_piece {
  const unsigned char* start = nullptr;
  const unsigned char* end = nullptr;  // the start of the next piece
  diagnostics d;
  entry_store store;
  scan_log log;
  const unsigned char* stopped = nullptr;  // the line start where the scan ended
  int64_t lines = 0;
  int64_t first_line = 0;  // the lines of the input before start, once known
};

// Scans a large input in pieces cut after line feeds, on several threads. Each piece
// is scanned on the guess that a line begins there between entries, and goes on to the
// first such line start from the next piece's start on. In input order, a piece whose
// start is where the scan before it ended is taken. Where the scan before ran past a
// piece's start (a line feed inside an entry), the input from there is scanned again,
// in order, to the next line start the pieces agree on, into a piece of its own. Then,
// on the threads again, the records of every piece taken get their lines counted from
// the input's start; last, in order, the records join the store and the logs are
// replayed (errors, notice and dots as the one-piece scan gives them). The errors'
// texts are put together as they are written: on the threads, each in memory of its
// own, they took several times as long (the pages all new), and here one buffer serves
// them all. Returns the number of lines read.
int64_t scan_in_pieces(diagnostics& d, const style_params& style, const run_options& options,
                       entry_store& store, std::string_view bytes, uint16_t index,
                       std::string_view name, int threads, scan_release release) {
  const auto* base = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  const std::size_t piece_bytes =
      options.tuning.scan_chunk > 0
          ? options.tuning.scan_chunk
          : std::max<std::size_t>(std::size_t{256} << 10, size / (static_cast<std::size_t>(threads) * 4));
  std::vector<std::size_t> cuts{0};  // where the pieces begin, and the input's end
  for (std::size_t at = 0; at < size;) {
    std::size_t next = size;
    if (size - at > piece_bytes) {
      const std::size_t from = at + piece_bytes - 1;
      const void* lf = std::memchr(base + from, '\n', size - from);
      if (lf != nullptr) next = static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - base) + 1;
    }
    cuts.push_back(next);
    at = next;
  }
  const std::size_t piece_count = cuts.size() - 1;

  // Where the run's arena is laid out in huge pages, the pieces' arenas take their room
  // from one stretch of it, set aside for what the input can store and a share more for
  // each piece; each piece then fills whole huge pages, as one scan would (in pieces'
  // own small pages, each page first written cost a fault, and on two threads the scan
  // took half as much processor time again as with huge pages).
  std::unique_ptr<arena_shares> shares;
  if (store.texts.plans_huge_pages()) {
    constexpr std::size_t share = std::size_t{256} << 10;
    constexpr std::size_t stored_per_input_byte = 2;  // at most, as the arena plans for
    const std::size_t aside = (size / share + 1) * share * stored_per_input_byte + piece_count * share;
    shares = std::make_unique<arena_shares>(static_cast<char*>(store.texts.set_aside(aside)), aside,
                                            share);
  }
  auto new_piece = [&shares](const unsigned char* start, const unsigned char* end) {
    auto piece = std::make_unique<scan_piece>();
    if (shares != nullptr) {
      piece->store.texts.take_shares_from(shares.get());
    } else {
      // Laid out as an input of the piece's size would be: small pages, asked for a
      // stretch at a time (page by page, as they are first written, they took a tenth
      // more processor time).
      piece->store.texts.plan_for_input(static_cast<std::size_t>(end - start));
    }
    piece->start = start;
    piece->end = end;
    return piece;
  };
  std::vector<std::unique_ptr<scan_piece>> pieces;
  for (std::size_t k = 0; k < piece_count; ++k) pieces.push_back(new_piece(base + cuts[k], base + cuts[k + 1]));

  auto scan_piece_from = [&](scan_piece& piece) {
    raw_scanner scanner(piece.d, style, options, piece.store, bytes, index, name);
    scanner.p = piece.start;
    scanner.line_feed_read = true;
    scanner.log = &piece.log;
    scanner.stop_at = piece.end;
    scanner.scan();
    piece.stopped = scanner.p;
    piece.lines = scanner.line;
  };
  task_pool pool(threads);
  for (auto& piece : pieces) {
    scan_piece* p = piece.get();
    pool.submit([&scan_piece_from, &release, base, p] {
      scan_piece_from(*p);
      // The piece's bytes stay readable: a scan again in order reads them anew.
      if (release.release != nullptr) {
        release.release(release.context, static_cast<std::size_t>(p->start - base),
                        static_cast<std::size_t>(p->stopped - base));
      }
    });
  }
  pool.wait();

  // The pieces taken, in input order, with the pieces scanned again among them.
  std::vector<std::unique_ptr<scan_piece>> taken;
  const unsigned char* at = base;
  int64_t line = 0;
  for (auto& piece : pieces) {
    if (at >= piece->end) continue;  // scanned again with the pieces before
    if (at != piece->start) {
      // The guess failed: scan again in order.
      piece = new_piece(at, piece->end);
      scan_piece_from(*piece);
    }
    piece->first_line = line;
    at = piece->stopped;
    line += piece->lines;
    taken.push_back(std::move(piece));
  }

  for (auto& piece : taken) {
    scan_piece* p = piece.get();
    if (p->first_line == 0) continue;
    pool.submit([p] {
      entry_list& list = p->store.list;
      for (std::size_t k = 0; k < static_cast<std::size_t>(list.size()); ++k) {
        list[k].set_input_line(list[k].input_line() + p->first_line);
      }
    });
  }
  pool.wait();

  std::string text;
  for (auto& piece : taken) {
    const scan_log& log = piece->log;
    for (const scan_log::event& e : log.events) {
      progress_ticks(d, entries_per_dot, e.ticks_before);
      if (e.notice) {
        four_level_notice(d);
      } else {
        write_index_error(d, text, name, piece->first_line + e.line, log.message(e));
      }
    }
    progress_ticks(d, entries_per_dot, log.ticks);
    d.counters.file_entries += piece->d.counters.file_entries;
    store.texts.adopt(piece->store.texts);
    store.list.append(piece->store.list, 0);
  }
  return line;
}

}  // namespace

bool scan_in_pieces_pays(const run_options& options, std::size_t size) {
  return size >= std::max<std::size_t>(options.tuning.min_scan_bytes, 1) && run_threads(options) > 1;
}

int64_t scan_index_file(diagnostics& d, const style_params& style, const run_options& options,
                        entry_store& store, std::string_view bytes, std::string_view input_name,
                        scan_release release) {
  mirror_write(d, format("Scanning input file %s...", printable(input_name)));
  d.progress_count = 0;
  d.counters.file_entries = 0;
  d.counters.file_rejected = 0;

  const uint16_t index = keep_input_name(store, input_name);
  const std::string_view name = store.input_names[index];
  // The records and the table sized from the input, for one stretch of each.
  store.texts.plan_for_input(bytes.size());
  store.list.plan_for_input(bytes.size());
  int64_t lines;
  if (scan_in_pieces_pays(options, bytes.size())) {
    lines = scan_in_pieces(d, style, options, store, bytes, index, name, run_threads(options),
                           release);
  } else {
    raw_scanner scanner(d, style, options, store, bytes, index, name);
    scanner.release = release;
    scanner.scan();
    lines = scanner.line;
  }

  d.counters.total_entries += d.counters.file_entries;
  d.counters.total_rejected += d.counters.file_rejected;
  mirror_write(d, format("done (%d %s, %d %s).\n",
                         d.counters.file_entries - d.counters.file_rejected, "entries accepted",
                         d.counters.file_rejected, "rejected"));
  return lines;
}

}  // namespace idxfmt
