// Test support for the output stage: builds entry tables in the order given from raw
// entry lines, runs the writer into memory, and reads back the warnings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/options.h"
#include "base/out_stream.h"
#include "base/transcript.h"
#include "base/transcript_test_support.h"
#include "charset/code_page.h"
#include "input/entry_test_support.h"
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

struct writer_fixture : testing_support::memory_diagnostics {
  style_params style;
  run_options options;
  code_page_tables tables = ascii_tables();
  testing_support::entry_builder entries{style};
  std::vector<index_entry*> table;
  out_stream out;
  std::optional<std::string> start_page;  // written after the preamble when set
  int32_t next_line = 1;

  writer_fixture() { d.output_name = "t.ind"; }

  // Adds an entry in table order, scanned from the raw line \indexentry{key}{page}
  // under the fixture's style ("a!red@\\textit{red}|(textbf", "ii-3"). The input line
  // counts up from 1 unless given.
  index_entry& add(std::string_view key, std::string_view page, int32_t line = 0) {
    index_entry& kept = entries.add(key, page, line != 0 ? line : next_line);
    next_line = (line != 0 ? line : next_line) + 1;
    table.push_back(&kept);
    return kept;
  }

  // Gives an entry other page fields (same count), for values no page text can give.
  void set_fields(index_entry& e, std::initializer_list<int32_t> fields) {
    page_number page;
    for (int32_t f : fields) page.fields[page.field_count++] = f;
    page.page_type = e.page_type;
    set_page(entries.store(), e, e.page_text(), page);
  }

  // Runs the writer over the table; returns the output index.
  const std::string& write() {
    write_index(d, style, options, tables, entries.store(), table.data(), table.size(), start_page,
                out);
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

};

// The whole index for items written with the default style around them.
inline std::string default_index(std::string_view items) {
  return "\\begin{theindex}\n" + std::string(items) + "\n\n\\end{theindex}\n";
}

}  // namespace idxfmt::writer_testing
