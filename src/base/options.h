// The run options that the stages read, set while the command line is scanned.
#pragma once

#include <cstddef>
#include <cstdint>

namespace idxfmt {

struct licr_letters;
class language_order;
class language_ranking;

// How the sort uses one of its shortcuts: where its plan finds that it pays, never, or
// wherever it can stand for the plain comparator.
enum class shortcut_use { automatic, never, always };

struct sort_switches {
  shortcut_use prefixes = shortcut_use::automatic;          // a prefix of the main key per slot
  shortcut_use identity_classes = shortcut_use::automatic;  // entries alike share a class
  shortcut_use key_ranks = shortcut_use::automatic;         // ranks of the whole keys
  shortcut_use walk_ranks = shortcut_use::automatic;        // -l: ranks of the main keys' walks
  shortcut_use language_ranks = shortcut_use::automatic;    // --lang: the language's ranks
  shortcut_use utf8_walk = shortcut_use::automatic;         // -utf8: the table walk
  // Tests only: the entry at this place of the table is given a slot prefix that puts
  // it after every other, a shortcut that answers some comparisons wrongly, to show
  // that the checks catch such a fault. SIZE_MAX: none.
  std::size_t planted_fault = SIZE_MAX;
};

// Where the stages that run on several threads cut their work. The defaults suit
// large indexes; tests set every cut as small as it can be.
struct thread_tuning {
  std::size_t min_entries = 50000;  // fewer entries are sorted without starting threads
  std::size_t task_min = 0;         // sort ranges split as tasks; 0: chosen by size
  std::size_t chunk_min = 0;        // insertion chunks; 0: chosen by size
  bool cut_anywhere = false;        // insertion chunks begin anywhere, not only at pivots
  std::size_t min_scan_bytes = std::size_t{2} << 20;  // smaller inputs are scanned in one piece
  std::size_t scan_chunk = 0;       // bytes per scan chunk; 0: chosen by size
  std::size_t min_write_entries = 50000;  // smaller indexes are written in one piece
  std::size_t write_slice = 0;      // entries per written slice; 0: chosen by size
  // The sort's shortcuts, each left to the sort's plan, or forced off or on (for tests
  // that compare the sort with and without them).
  sort_switches sort = {};
  // The writer's shortcut for runs of pages that only add to the open item; off, every
  // entry goes the general way (for tests that compare the two).
  bool plain_page_runs = true;
};

struct run_options {
  bool implicit_ranges = true;  // -r clears it
  bool compress_blanks = false; // -c
  bool german_sort = false;     // -g
  bool letter_order = false;    // -l
  bool utf8 = false;            // keys are UTF-8: the set in force is -utf8
  // --licr: the letters that LaTeX's internal Russian letter forms in sort keys
  // become; none without the option.
  const licr_letters* licr = nullptr;
  // --lang (or a style's language line): the language whose order and alphabet the
  // keys follow; none without it.
  const language_order* language = nullptr;
  // The ranks of the run's keys in that language's order, once they are known (before
  // the sort).
  const language_ranking* language_ranks = nullptr;
  // --threads: the threads the scan, the sort and the writer may use; 0 until the
  // command line sets it means the machine's processors, at most 8. 1 runs everything
  // on one thread.
  int threads = 0;
  thread_tuning tuning;
};

}  // namespace idxfmt
