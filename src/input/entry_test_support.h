// Test support: entry records made the way a run makes them, by scanning raw
// \indexentry lines, for the tests of the stages that work on records.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/options.h"
#include "base/transcript_test_support.h"
#include "input/index_entry.h"
#include "input/raw_scanner.h"
#include "style/style_params.h"

namespace idxfmt::testing_support {

class entry_builder {
 public:
  // Lines are scanned under style as it stands at each call, with the default options.
  explicit entry_builder(const style_params& style) : style_(style) {}

  // Scans keyword{key}{page} as one line of the input t.idx (in the style's keyword and
  // delimiters) and returns the record it gave; its input line is set to line when that
  // is not 0. A refused line fails the test with the transcript's message.
  index_entry& add(std::string_view key, std::string_view page, int32_t line = 0) {
    std::string raw = style_.keyword;
    raw += style_.arg_open;
    raw += key;
    raw += style_.arg_close;
    raw += style_.arg_open;
    raw += page;
    raw += style_.arg_close;
    raw += '\n';
    const int64_t before = store_->list.size();
    scan_index_file(scratch_.d, style_, options_, *store_, raw, "t.idx");
    if (store_->list.size() != before + 1) {
      throw std::runtime_error("refused: " + raw + scratch_.transcript.contents());
    }
    index_entry& e = store_->list[static_cast<std::size_t>(before)];
    if (line != 0) e.set_input_line(line);
    return e;
  }

  entry_store& store() { return *store_; }
  // The options the lines are scanned under (under -utf8 a run scans with utf8 set).
  run_options& options() { return options_; }
  // Every record so far, in the order they were added.
  record_table table() {
    record_table t;
    for (std::size_t k = 0; k < static_cast<std::size_t>(store_->list.size()); ++k) {
      t.push_back(&store_->list[k]);
    }
    return t;
  }
  // Starts again with no records.
  void clear() { store_ = std::make_unique<entry_store>(); }

 private:
  const style_params& style_;
  run_options options_;
  memory_diagnostics scratch_;
  std::unique_ptr<entry_store> store_ = std::make_unique<entry_store>();
};

}  // namespace idxfmt::testing_support
