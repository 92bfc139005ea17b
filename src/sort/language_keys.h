// --lang: every distinct key text is collated once, and all of them are ranked in the
// language's order before the sort, so that the sort compares ranks and never converts
// or collates a text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/options.h"
#include "base/transcript.h"
#include "charset/code_page.h"
#include "charset/language.h"
#include "input/arena.h"
#include "input/index_entry.h"
#include "sort/order.h"
#include "style/style_params.h"

namespace idxfmt {

// The language's order of a table's keys, found before the sort: every distinct key text
// is collated once and ranked, and every entry's whole key (the texts of all its levels)
// gets a rank of its own. No record is changed.
class language_ranking : public language_group_places {
 public:
  // Ranks the table's entries as they stand (before the sort). options.language must be
  // order, whose alphabet takes in the scripts of the keys here. Runs on the run's
  // threads for a large table.
  language_ranking(diagnostics& d, const style_params& style, const run_options& options,
                   const code_page_tables& tables, language_order& order,
                   const record_table& table);
  ~language_ranking();
  language_ranking(const language_ranking&) = delete;
  language_ranking& operator=(const language_ranking&) = delete;

  // The rank of the whole key of the entry at place k of the table as it was given: two
  // entries have the same rank when their keys compare equal at every level (sort form
  // and print form), else the one whose key comes first has the lower rank.
  uint32_t entry_rank(std::size_t k) const { return entry_ranks_[k]; }
  // The rank of one key text of the table: two texts have the same rank when they compare
  // equal as keys of one level, else the one that comes first has the lower; the empty
  // text has rank 0. (Under --licr and -utf8 a print key is ranked by the text it is
  // ordered by, print_order_key.)
  uint32_t text_rank(std::string_view text) const;
  // The letter bucket that groups a main key text of the table, or
  // language_order::no_group for a key that is grouped as without --lang (no letter key,
  // a key in a bucket without a heading: before the letters or of a script without an
  // alphabet, or a heading the run's set cannot write).
  int32_t main_key_group(std::string_view text) const;
  uint32_t group_place(std::string_view text) const override;

 private:
  struct texts;
  std::unique_ptr<texts> texts_;
  std::vector<uint32_t> entry_ranks_;
};

}  // namespace idxfmt
