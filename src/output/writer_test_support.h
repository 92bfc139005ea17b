// Test support for the output stage: builds sorted entry tables by hand from short
// key and page notations, runs the writer into memory, and reads back the warnings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/options.h"
#include "base/out_stream.h"
#include "base/transcript.h"
#include "charset/code_page.h"
#include "input/index_entry.h"
#include "output/index_writer.h"
#include "style/style_params.h"

namespace idxfmt::writer_testing {

// ASCII case maps: enough for the writer, which only maps first letters of keys.
inline code_page_tables ascii_tables() {
  code_page_tables t{};
  for (int i = 0; i < 256; ++i) {
    t.upper_map[i] = static_cast<uint8_t>(i >= 'a' && i <= 'z' ? i - 32 : i);
    t.lower_map[i] = static_cast<uint8_t>(i >= 'A' && i <= 'Z' ? i + 32 : i);
    t.letter_flags[i] = (i >= 'A' && i <= 'Z') ? 1 : 0;
    t.sort_weights[i] = i;
  }
  return t;
}

struct writer_fixture {
  entry_store store;
  std::vector<index_entry*> table;
  style_params style;
  run_options options;
  code_page_tables tables = ascii_tables();
  out_stream err;
  out_stream transcript;
  out_stream out;
  diagnostics d;
  std::optional<std::string> start_page;  // written after the preamble when set
  int32_t next_line = 1;

  writer_fixture() {
    d.err = &err;
    d.transcript = &transcript;
    d.output_name = "t.ind";
  }

  // Adds an entry in table order. key: levels separated by '!', a print form after
  // '@', the encapsulator after '|' ("a!red@\\textit{red}|(textbf"); '"' makes the
  // next character ordinary ("\"!" is the key "!"). page: fields separated by '-',
  // each arabic digits, lower-case roman numerals, or one upper-case letter. The input
  // line counts up from 1 unless given.
  index_entry& add(std::string_view key, std::string_view page, int32_t line = 0) {
    index_entry e;
    std::string sort[key_levels], actual[key_levels], encap;
    int level = 0;
    bool in_actual = false;
    for (std::size_t i = 0; i < key.size(); ++i) {
      char c = key[i];
      if (c == '"' && i + 1 < key.size()) {
        c = key[++i];
      } else if (c == '|') {
        encap = key.substr(i + 1);
        break;
      } else if (c == '!') {
        ++level;
        in_actual = false;
        continue;
      } else if (c == '@') {
        in_actual = true;
        continue;
      }
      (in_actual ? actual : sort)[level].push_back(c);
    }
    std::string_view sort_views[key_levels], actual_views[key_levels];
    for (int l = 0; l < key_levels; ++l) {
      sort_views[l] = sort[l];
      actual_views[l] = actual[l];
    }
    set_key_texts(store, e, sort_views, actual_views, encap);
    e.key_class = key_class(e.sort_key(0));
    set_page(store, e, page, parse_page(page));
    index_entry& kept = append_entry(store, e, keep_input_name(store, "t.idx"),
                                     line != 0 ? line : next_line);
    next_line = (line != 0 ? line : next_line) + 1;
    table.push_back(&kept);
    return kept;
  }

  // Gives an entry other page fields (same count), for values no page text can give.
  void set_fields(index_entry& e, std::initializer_list<int32_t> fields) {
    page_number page;
    for (int32_t f : fields) page.fields[page.field_count++] = f;
    page.page_type = e.page_type;
    set_page(store, e, e.page_text(), page);
  }

  // Runs the writer over the table; returns the output index.
  const std::string& write() {
    write_index(d, style, options, tables, store, table.data(), table.size(), start_page, out);
    return out.contents();
  }

  const std::string& log() const { return transcript.contents(); }

  // Every warning as "input line/output line: message" (message without its line end).
  std::vector<std::string> warnings() const {
    std::vector<std::string> found;
    const std::string& t = transcript.contents();
    const std::string head = "## Warning (input = ";
    for (std::size_t pos = t.find(head); pos != std::string::npos; pos = t.find(head, pos + 1)) {
      std::size_t in_line = t.find("line = ", pos) + 7;
      std::size_t out_line = t.find("line = ", in_line) + 7;
      std::size_t msg = t.find("   -- ", pos) + 6;
      std::size_t end = t.find('\n', msg);
      found.push_back(t.substr(in_line, t.find(';', in_line) - in_line) + "/" +
                      t.substr(out_line, t.find(')', out_line) - out_line) + ": " +
                      t.substr(msg, end - msg));
    }
    return found;
  }

 private:
  static int32_t roman_value(std::string_view s) {
    int32_t total = 0, prev = 0;
    for (auto it = s.rbegin(); it != s.rend(); ++it) {
      int32_t v = 0;
      switch (*it) {
        case 'i': v = 1; break;
        case 'v': v = 5; break;
        case 'x': v = 10; break;
        case 'l': v = 50; break;
        case 'c': v = 100; break;
        case 'd': v = 500; break;
        case 'm': v = 1000; break;
        default: break;
      }
      total += v < prev ? -v : v;
      if (v > prev) prev = v;
    }
    return total;
  }

  page_number parse_page(std::string_view page) {
    page_number e;
    while (true) {
      std::size_t dash = page.find('-');
      std::string_view field = page.substr(0, dash);
      int type;
      int32_t value = 0;
      if (!field.empty() && field[0] >= '0' && field[0] <= '9') {
        type = arabic;
        for (char c : field) value = value * 10 + (c - '0');
      } else if (field.size() == 1 && field[0] >= 'A' && field[0] <= 'Z') {
        type = alpha_upper;
        value = field[0] - 'A';
      } else {
        type = roman_lower;
        value = roman_value(field);
      }
      if (e.field_count == 0) e.page_type = static_cast<int16_t>(type);
      e.fields[e.field_count++] = value + style.page_type_offsets[type];
      if (dash == std::string_view::npos) break;
      page = page.substr(dash + 1);
    }
    return e;
  }
};

// The whole index for items written with the default style around them.
inline std::string default_index(std::string_view items) {
  return "\\begin{theindex}\n" + std::string(items) + "\n\n\\end{theindex}\n";
}

}  // namespace idxfmt::writer_testing
