// The whole index pipeline as one in-process object: style texts read into its
// settings, inputs scanned into its entry store, and at the end the entries sorted and
// written as the index. It reports through the diagnostics it is given; where the bytes
// come from and where the index goes is the caller's business.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "base/options.h"
#include "base/out_stream.h"
#include "base/transcript.h"
#include "charset/code_page.h"
#include "charset/language.h"
#include "input/index_entry.h"
#include "input/licr.h"
#include "input/raw_scanner.h"
#include "sort/language_keys.h"
#include "style/style_params.h"

namespace idxfmt {

class index_builder {
 public:
  explicit index_builder(diagnostics& d) : d_(d) {}
  index_builder(const index_builder&) = delete;
  index_builder& operator=(const index_builder&) = delete;

  // The settings, set before the calls below: the run options the stages read, the
  // style parameters and the character set.
  run_options& options() { return options_; }
  const run_options& options() const { return options_; }
  style_params& style() { return style_; }
  const style_params& style() const { return style_; }
  charset_state& charsets() { return charsets_; }
  const charset_state& charsets() const { return charsets_; }

  // Sort keys in LaTeX's internal forms of the Russian letters read as the letters of
  // the character set selected now (its built-in tables, before any -z).
  void use_licr_letters();

  // Orders and groups the keys as the language of a BCP 47 tag does (--lang); a tag
  // that cannot be used stops the run. A later call replaces an earlier one.
  void use_language(std::string_view tag);

  // Reads a style text into the style parameters; name is what style error heads show.
  // A language line in it is used as use_language does, unless the command line named
  // a language already.
  void read_style(std::string_view bytes, std::string_view name);

  // Scans one input's bytes under its name (which is kept with the records), then, after
  // its summary line, writes the hints for an input that seems read the wrong way.
  void scan(std::string_view bytes, std::string_view name, scan_release release = {});

  // Ends the run's input: the totals line when several inputs were read, then, with
  // entries accepted, the sort and the index written to out (named output_name in the
  // transcript and in warnings), with start_page after the preamble when given.
  void finish(out_stream& out, std::string_view output_name,
              std::optional<std::string_view> start_page) {
    if (sort(output_name)) write(out, start_page);
  }

  // finish in its two steps, for tools that time them. sort says the totals and sorts
  // the entries; false (and "Nothing written") when no entry was accepted.
  bool sort(std::string_view output_name);
  void write(out_stream& out, std::optional<std::string_view> start_page);

  // Read access for tests and tools.
  const diagnostics& diag() const { return d_; }
  const run_counters& counters() const { return d_.counters; }
  int inputs_scanned() const { return inputs_scanned_; }
  const entry_store& entries() const { return entries_; }
  // The entry table in index order, once finish has sorted it.
  const record_table& sorted_table() const { return table_; }

 private:
  diagnostics& d_;
  run_options options_;
  style_params style_;
  charset_state charsets_;
  std::unique_ptr<licr_letters> licr_;
  std::unique_ptr<language_order> language_;
  // The ranks of the keys in the language's order, under --lang.
  std::unique_ptr<language_ranking> language_ranks_;
  entry_store entries_;
  record_table table_;
  int inputs_scanned_ = 0;
};

}  // namespace idxfmt
