// The index pipeline: style, inputs, totals, sort and index, in the order a run needs.
#include "core/index_builder.h"

#include <algorithm>
#include <system_error>
#include <thread>

#include "base/fatal.h"
#include "base/task_pool.h"
#include "charset/language_tags.h"
#include "charset/utf8.h"
#include "input/reading_hint.h"
#include "output/index_writer.h"
#include "sort/sort_entries.h"
#include "sort/language_keys.h"
#include "style/style_reader.h"

namespace idxfmt {

void index_builder::use_licr_letters() {
  licr_ = std::make_unique<licr_letters>(licr_letters_for(builtin_tables(charsets_.selected)));
  licr_->german_umlauts = options_.german_sort;
  options_.licr = licr_.get();
}

void index_builder::use_language(std::string_view tag) {
  language_ = std::make_unique<language_order>(tag);
  options_.language = language_.get();
}

void index_builder::read_style(std::string_view bytes, std::string_view name) {
  read_style_file(d_, style_, charsets_.tables(), bytes, name);
  if (!language_ && !style_.language.empty()) use_language(style_.language);
}

void index_builder::scan(std::string_view bytes, std::string_view name, scan_release release) {
  // The hints survey the bytes as the scanner goes, each part before the caller may
  // give it back, and are written after the input's summary line.
  struct scan_progress {
    reading_survey survey;
    scan_release caller;
    std::size_t skipped;  // the bytes before the scanned text
  } progress{reading_survey(bytes), release, 0};
  // Under -utf8 a key's first character beyond ASCII may make it a symbol key, and a
  // byte-order mark at the start of the input is passed over.
  options_.utf8 = charsets_.tables().utf8;
  const std::string_view text = options_.utf8 ? after_byte_order_mark(bytes) : bytes;
  progress.skipped = bytes.size() - text.size();
  // What the scanner gives back is counted from the start of the text it scans.
  scan_release surveyed;
  surveyed.release = [](void* context, std::size_t from, std::size_t to) {
    auto* p = static_cast<scan_progress*>(context);
    p->survey.advance(p->skipped + to);
    if (p->caller.release != nullptr) {
      p->caller.release(p->caller.context, p->skipped + from, p->skipped + to);
    }
  };
  surveyed.context = &progress;
  if (scan_in_pieces_pays(options_, bytes.size())) {
    // A scan on several threads gives nothing back itself: the survey walks the bytes
    // meanwhile on a thread of its own and gives back what it has passed (a piece not
    // scanned yet then reads those bytes from the file again).
    std::thread survey;
    try {
      outside_signals_blocked stops_left_to_this_thread;
      survey = std::thread([&progress, &bytes] {
        constexpr std::size_t step = std::size_t{4} << 20;
        for (std::size_t at = 0; at < bytes.size();) {
          const std::size_t from = at;
          at = std::min(bytes.size(), at + step);
          progress.survey.advance(at);
          const scan_release& caller = progress.caller;
          if (caller.release != nullptr) caller.release(caller.context, from, at);
        }
      });
    } catch (const std::system_error&) {
      // No thread to spare: the survey follows the scan.
    }
    struct joined {
      std::thread& t;
      ~joined() {
        if (t.joinable()) t.join();
      }
    } join_survey{survey};
    scan_release shifted;
    if (release.release != nullptr) {
      shifted.context = &progress;
      shifted.release = [](void* context, std::size_t from, std::size_t to) {
        auto* p = static_cast<scan_progress*>(context);
        p->caller.release(p->caller.context, p->skipped + from, p->skipped + to);
      };
    }
    scan_index_file(d_, style_, options_, entries_, text, name, shifted);
  } else {
    scan_index_file(d_, style_, options_, entries_, text, name, surveyed);
  }
  progress.survey.advance(bytes.size());
  const std::string hints = reading_hint_lines(
      name, progress.survey.verdict(charsets_.selected, options_.licr != nullptr));
  if (!hints.empty()) mirror_write(d_, hints);
  ++inputs_scanned_;
}

bool index_builder::sort(std::string_view output_name) {
  d_.output_name = output_name;
  run_counters& c = d_.counters;
  c.accepted_count = c.total_entries - c.total_rejected;
  if (inputs_scanned_ > 1) {
    mirror_printf(d_, "Overall %d files read (%d entries accepted, %d rejected).\n",
                  inputs_scanned_, c.accepted_count, c.total_rejected);
  }
  if (c.accepted_count < 1) {
    mirror_printf(d_, "Nothing written in %s.\n", printable(output_name));
    return false;
  }
  if (entries_.list.empty()) fatal_stop("No valid index entries collected.\n");
  table_ = entries_.list.take_table();
  if (charsets_.tables().utf8 && !language_) {
    // Keys in a script that the common order serves poorly: a language's order would.
    script_tally scripts;
    for (const index_entry* e : table_) {
      const std::string_view key = e->sort_key(0);
      if (!key.empty() && static_cast<unsigned char>(key[0]) >= 0x80) scripts.add(decode_utf8(key, 0).value);
    }
    const std::string hint = scripts.hint();
    if (!hint.empty()) mirror_write(d_, hint);
  }
  if (language_) {
    // -z in the set in force puts Cyrillic first in the language's order too.
    language_->prepare(charsets_.selected, cyrillic_first(charsets_.tables()));
    if (language_->fallback()) {
      transcript_write(d_, format("Language %s is sorted and headed as %s.\n", printable(language_->tag()),
                                  language_->used()));
    } else if (language_->no_own_order()) {
      transcript_write(d_, format("Language %s has no order of its own; keys are sorted in the common "
                                  "Unicode order.\n",
                                  language_->tag()));
    }
    language_ranks_ = std::make_unique<language_ranking>(d_, style_, options_, charsets_.tables(),
                                                         *language_, table_);
    options_.language_ranks = language_ranks_.get();
  }
  sort_entries(d_, style_, options_, charsets_.tables(), table_, language_ranks_.get());
  return true;
}

void index_builder::write(out_stream& out, std::optional<std::string_view> start_page) {
  write_index(d_, style_, options_, charsets_.tables(), entries_, table_.data(), table_.size(),
              start_page, out);
  mirror_printf(d_, "Output written in %s.\n", printable(d_.output_name));
}

}  // namespace idxfmt
