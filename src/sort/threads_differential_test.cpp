// Whole runs on several threads against the same runs on one (the scan of each input
// in pieces, the sort in tasks and chunks, the index in slices): random raw indexes in
// every mode the sort has (few keys, one key, duplicates, contradicting -l keys, case
// tie-breaks, explicit ranges, rejections, every code page, -utf8, --licr, two inputs,
// standard input, entries spread over lines, style files that make a delimiter a blank
// or a line end) must give the same index, transcript, standard error and status, also
// when the work is cut at every place it can be cut.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "cli/test_support.h"

namespace idxfmt {
namespace {

using testing_support::run_in_process;
using testing_support::run_result;
using testing_support::scratch_dir;

enum class letters { alt, koi, win, utf8 };
enum class line_order { random, sorted, reversed };

struct index_shape {
  letters set = letters::alt;
  int entries = 1200;
  int keys = 300;  // distinct main keys (1: every entry has the same one)
  line_order order = line_order::random;
  char quote = '"';
  bool licr = false;
};

// Builds a raw index of random entries in the shape asked for.
class index_maker {
 public:
  index_maker(const index_shape& shape, uint32_t seed) : shape_(shape), rng_(seed) {
    for (int k = 0; k < shape_.keys; ++k) vocabulary_.push_back(word());
  }

  std::string make() {
    std::vector<std::string> lines;
    for (int k = 0; k < shape_.entries; ++k) lines.push_back(line());
    if (shape_.order != line_order::random) {
      std::sort(lines.begin(), lines.end());
      if (shape_.order == line_order::reversed) std::reverse(lines.begin(), lines.end());
    }
    std::string text;
    for (const std::string& l : lines) text += l;
    return text;
  }

 private:
  uint32_t below(uint32_t n) { return static_cast<uint32_t>(rng_() % n); }
  bool chance(int percent) { return below(100) < static_cast<uint32_t>(percent); }

  std::string russian_letter(bool upper) {
    const uint32_t k = below(32);
    switch (shape_.set) {
      case letters::alt:
        return std::string(1, static_cast<char>(upper ? 0x80 + k : (k < 16 ? 0xA0 + k : 0xD0 + k)));
      case letters::koi:
      case letters::win:
        return std::string(1, static_cast<char>(upper ? 0xC0 + k : 0xE0 + k));
      case letters::utf8: {
        const uint32_t c = (upper ? 0x410 : 0x430) + k;
        return {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
      }
    }
    return "a";
  }

  // A key: letters of either case and alphabet, blanks, or a number or a symbol.
  std::string word() {
    switch (below(12)) {
      case 0:
        return std::to_string(below(40));  // numbers, some equal in value to others below
      case 1:
        return "0" + std::to_string(below(40));
      case 2: {
        const char* symbols[] = {"!", "#x", "1st", "@@", "[b]", "~"};
        return symbols[below(6)];
      }
      case 3:
        if (shape_.licr) return chance(50) ? "\\cyrb \\cyra" : "{\\CYRA}\\cyrk";
        break;
      default:
        break;
    }
    std::string w;
    const int length = 1 + static_cast<int>(below(5));
    for (int k = 0; k < length; ++k) {
      const uint32_t kind = below(10);
      if (kind < 4) {
        w += static_cast<char>((chance(30) ? 'A' : 'a') + below(4));
      } else if (kind < 8) {
        w += russian_letter(chance(30));
      } else {
        w += ' ';  // blanks: passed over with -l, which makes keys contradict
      }
    }
    return w;
  }

  // A key as it was indexed: its case and blanks varied, so that keys differ only by
  // them and reach the tie-breaks.
  std::string variant(const std::string& key) {
    std::string v = key;
    if (chance(20) && !v.empty() && v[0] >= 'a' && v[0] <= 'z') v[0] = static_cast<char>(v[0] - 32);
    if (chance(10)) v.insert(v.begin() + static_cast<std::ptrdiff_t>(below(static_cast<uint32_t>(v.size()) + 1)), ' ');
    if (chance(5) && v.size() > 1) {
      // A quoted line end: the entry goes on on the next line.
      v.insert(v.begin() + 1, '\n');
      v.insert(v.begin() + 1, shape_.quote);
    }
    return v;
  }

  std::string page() {
    switch (below(8)) {
      case 0: {
        const char* roman[] = {"i", "iv", "x", "XII"};
        return roman[below(4)];
      }
      case 1:
        return std::string(1, static_cast<char>('a' + below(3)));
      case 2:
        return std::to_string(1 + below(9)) + "-" + std::to_string(1 + below(9));
      default:
        return std::to_string(1 + below(shape_.keys == 1 ? 6 : 40));
    }
  }

  std::string line() {
    switch (below(40)) {
      case 0:
        return "\\indexentry{broken}\n";  // no page: rejected
      case 1:
        return "\\indexentry{x}{1234567890123456789}\n";  // page too long: rejected
      case 2:
        return "\\indexentry{" + vocabulary_[below(static_cast<uint32_t>(vocabulary_.size()))] + "}{x-y}\n";
      default:
        break;
    }
    std::string key = variant(vocabulary_[below(static_cast<uint32_t>(vocabulary_.size()))]);
    if (chance(30)) key += "!" + variant(vocabulary_[below(static_cast<uint32_t>(std::min<std::size_t>(vocabulary_.size(), 8)))]);
    if (chance(5)) key += "!deeper";
    if (chance(10)) key += "@" + variant(key.substr(0, key.find('!')));
    switch (below(10)) {
      case 0:
        key += "|textbf";
        break;
      case 1:
        key += "|(";
        break;
      case 2:
        key += "|)";
        break;
      case 3:
        key += "|(textit";
        break;
      default:
        break;
    }
    return "\\indexentry{" + key + "}{" + page() + "}\n";
  }

  index_shape shape_;
  std::mt19937 rng_;
  std::vector<std::string> vocabulary_;
};

struct run_files {
  run_result result;
  std::string ind;
  std::string ilg;
};

// How the threaded stages cut their work in one run.
struct cutting {
  const char* name;
  int threads;
  thread_tuning tuning;
};

// Sort: entries from which threads start, ranges split as tasks, insertion chunks,
// chunks anywhere; scan: bytes from which threads start, bytes per piece (1: every line
// is a piece of its own); writer: entries from which threads start, entries per slice
// (1: every top-level item is a slice of its own). The sort's shortcuts against the
// plain comparator on several threads are sort_differential_test.cpp's.
const cutting cuttings[] = {
    {"every place, chunks anywhere", 8,
     {.min_entries = 2, .task_min = 4, .chunk_min = 1, .cut_anywhere = true, .min_scan_bytes = 1,
      .scan_chunk = 1, .min_write_entries = 2, .write_slice = 1}},
    {"every pivot", 3,
     {.min_entries = 2, .task_min = 4, .chunk_min = 1, .cut_anywhere = false, .min_scan_bytes = 1,
      .scan_chunk = 7, .min_write_entries = 2, .write_slice = 3}},
    {"small pieces", 8,
     {.min_entries = 2, .task_min = 16, .chunk_min = 7, .cut_anywhere = true, .min_scan_bytes = 1,
      .scan_chunk = 64, .min_write_entries = 2, .write_slice = 40}},
    {"two threads", 2,
     {.min_entries = 2, .task_min = 4, .chunk_min = 2, .cut_anywhere = false, .min_scan_bytes = 1,
      .scan_chunk = 1, .min_write_entries = 2, .write_slice = 1}},
    {"scan in pieces only", 8,
     {.min_entries = 1u << 30, .task_min = 4, .chunk_min = 1, .cut_anywhere = false,
      .min_scan_bytes = 1, .scan_chunk = 300, .min_write_entries = 1u << 30, .write_slice = 0}},
    {"writer in slices only", 8,
     {.min_entries = 1u << 30, .task_min = 4, .chunk_min = 1, .cut_anywhere = false,
      .min_scan_bytes = 1u << 30, .scan_chunk = 0, .min_write_entries = 2, .write_slice = 1}},
};

run_files run_with(const scratch_dir& dir, const std::vector<std::string>& args,
                   const std::string& stdin_bytes, const cutting* cut) {
  run_files f;
  f.result = run_in_process(args, stdin_bytes, nullptr, [cut](process_io& io) {
    if (cut != nullptr) io.tuning = cut->tuning;
  });
  f.ind = dir.exists("a.ind") ? dir.read("a.ind") : "";
  f.ilg = dir.exists("a.ilg") ? dir.read("a.ilg") : "";
  std::remove("a.ind");
  std::remove("a.ilg");
  return f;
}

void expect_same(const run_files& one, const run_files& many, const std::string& what) {
  EXPECT_EQ(many.result.status, one.result.status) << what;
  EXPECT_EQ(many.result.out, one.result.out) << what;
  EXPECT_EQ(many.result.err, one.result.err) << what;
  EXPECT_EQ(many.ind, one.ind) << what;
  EXPECT_EQ(many.ilg, one.ilg) << what;
}

struct mode_case {
  const char* name;
  index_shape shape;
  std::vector<std::string> options;
  std::string style;  // written to a.yst, the input's own style file, when not empty
  bool second_input = false;
  bool standard_input = false;  // -i: the second index comes from standard input
  bool standard_input_only = false;
};

TEST(ThreadsDifferential, EveryModeGivesTheSameRunOnAnyNumberOfThreads) {
  const std::string quote_plus = "quote '+'\n";
  const mode_case cases[] = {
      {"plain", {}, {}, ""},
      {"few keys", {letters::alt, 1500, 5}, {}, ""},
      {"one key", {letters::alt, 1500, 1}, {}, ""},
      {"sorted lines", {letters::alt, 1200, 300, line_order::sorted}, {}, ""},
      {"reversed lines", {letters::alt, 1200, 300, line_order::reversed}, {}, ""},
      {"letter order", {letters::alt, 1500, 40}, {"-l"}, ""},
      {"letter order, one key", {letters::alt, 1000, 1}, {"-l"}, ""},
      {"compress blanks", {}, {"-c"}, ""},
      {"german order", {letters::alt, 1200, 60, line_order::random, '+'}, {"-g"}, quote_plus},
      {"german letter order", {letters::alt, 1200, 30, line_order::random, '+'}, {"-g", "-l"}, quote_plus},
      {"no implicit ranges", {}, {"-r"}, ""},
      {"cyrillic first", {}, {"-z"}, ""},
      {"koi", {letters::koi, 1200, 200}, {"-koi"}, ""},
      {"win, letter order", {letters::win, 1200, 50}, {"-win", "-l"}, ""},
      {"utf8", {letters::utf8, 1200, 200}, {"-utf8"}, ""},
      {"utf8, cyrillic first, letter order", {letters::utf8, 1200, 40}, {"-utf8", "-z", "-l"}, ""},
      {"licr", {letters::win, 1200, 100, line_order::random, '"', true}, {"-win", "--licr"}, ""},
      // Inputs that draw a hint on how to read them, surveyed beside the scan.
      {"utf8 read as cp866", {letters::utf8, 1200, 100}, {}, ""},
      {"letter forms without --licr", {letters::win, 1200, 100, line_order::random, '"', true}, {"-win"}, ""},
      {"two inputs", {}, {}, "", true},
      {"standard input too", {}, {"-i"}, "", false, true},
      {"standard input only", {}, {}, "", false, false, true},
      {"blank ends an argument", {}, {"-c"}, "arg_close ' '\n"},
      {"line end ends an argument", {}, {}, "arg_close '\\\n'\n"},
      {"line end between pages", {letters::alt, 1200, 20}, {}, "delim_0 \"\\n\"\ndelim_n \"\\n\"\n"},
  };
  const char* rounds_text = std::getenv("IDXFMT_DIFFERENTIAL_ROUNDS");
  const int rounds = rounds_text != nullptr ? std::max(1, std::atoi(rounds_text)) : 1;
  uint32_t seed = 18;
  for (int round = 0; round < rounds; ++round) {
    for (const mode_case& c : cases) {
      scratch_dir dir;
      index_maker maker(c.shape, ++seed);
      dir.write("a.idx", maker.make());
      std::string more = maker.make();
      if (!c.style.empty()) dir.write("a.yst", c.style);
      std::vector<std::string> args = c.options;
      std::string stdin_bytes;
      if (c.standard_input_only) {
        if (!c.style.empty()) args.insert(args.end(), {"-s", "a.yst"});
        stdin_bytes = dir.read("a.idx");
      } else {
        args.push_back("a.idx");
        if (c.second_input) {
          dir.write("b.idx", more);
          args.push_back("b.idx");
        }
        if (c.standard_input) stdin_bytes = more;
      }
      std::vector<std::string> serial_args = args;
      serial_args.insert(serial_args.begin(), "--threads=1");
      const run_files one = run_with(dir, serial_args, stdin_bytes, nullptr);
      ASSERT_EQ(one.result.status, 0) << c.name << ": " << one.result.err;
      ASSERT_NE(one.ilg + one.result.err, "") << c.name;
      for (const cutting& cut : cuttings) {
        std::vector<std::string> threaded_args = args;
        threaded_args.insert(threaded_args.begin(), "--threads=" + std::to_string(cut.threads));
        expect_same(one, run_with(dir, threaded_args, stdin_bytes, &cut),
                    std::string(c.name) + ", cut at " + cut.name + ", seed " + std::to_string(seed));
      }
    }
  }
}

// A large index with the cuts a real run makes: threads start, the work is cut by size.
TEST(ThreadsDifferential, LargeIndexWithTheDefaultCuts) {
  scratch_dir dir;
  index_maker maker({letters::alt, 70000, 9000}, 1818);
  dir.write("a.idx", maker.make());
  const run_files one = run_with(dir, {"--threads=1", "a.idx"}, "", nullptr);
  ASSERT_EQ(one.result.status, 0);
  // Enough comparisons for many progress dots.
  ASSERT_NE(one.ilg.find("..........."), std::string::npos);
  expect_same(one, run_with(dir, {"--threads=8", "a.idx"}, "", nullptr), "8 threads");
  expect_same(one, run_with(dir, {"a.idx"}, "", nullptr), "the default threads");
}

}  // namespace
}  // namespace idxfmt
