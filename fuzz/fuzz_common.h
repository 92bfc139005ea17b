// Shared pieces of the fuzz targets: a whole in-memory pipeline from raw index bytes
// to the written index, with every stage's real code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "charset/code_page.h"
#include "driver/options.h"
#include "driver/out_stream.h"
#include "driver/transcript.h"
#include "input/index_entry.h"
#include "input/raw_scanner.h"
#include "output/index_writer.h"
#include "sort/entry_order.h"
#include "style/style_params.h"

namespace idxfmt::fuzzing {

struct pipeline {
  out_stream err, transcript, output;
  diagnostics d;
  run_options options;
  charset_state charsets;
  style_params style;
  entry_store entries;

  pipeline() {
    d.err = &err;
    d.transcript = &transcript;
    d.output_name = "out.ind";
  }

  // Scans the raw bytes as one input, then sorts and writes what was accepted.
  void index(std::string_view raw) {
    scan_index_file(d, style, options, entries, raw, "fuzz.idx");
    d.counters.accepted_count = d.counters.total_entries - d.counters.total_rejected;
    std::vector<index_entry*> table;
    for (int32_t k = 0; k < entries.list.size(); ++k) {
      table.push_back(&entries.list[static_cast<std::size_t>(k)]);
    }
    if (table.empty()) return;
    sort_entries(d, style, options, charsets.tables(), table.data(), table.size());
    write_index(d, style, options, charsets.tables(), table.data(), table.size(), output);
  }
};

}  // namespace idxfmt::fuzzing
