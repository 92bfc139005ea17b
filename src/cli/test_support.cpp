// Scratch directories and in-process runs for the unit tests.
#include "cli/test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace idxfmt::testing_support {

// mkdtemp replaces the six X with a unique suffix and creates the directory; the current directory
// is saved before changing into it, so the destructor can return there.
scratch_dir::scratch_dir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "idxfmt-test.XXXXXX").string();
  char* made = ::mkdtemp(pattern.data());
  path_ = made != nullptr ? std::string(made) : std::string();
  previous_ = std::filesystem::current_path().string();
  std::filesystem::current_path(path_);
}

// The error_code overloads keep the destructor from throwing, and leaving the directory comes
// before removing the tree.
scratch_dir::~scratch_dir() {
  std::error_code ec;
  std::filesystem::current_path(previous_, ec);
  std::filesystem::remove_all(path_, ec);
}

// Names are relative, so they land in the scratch directory only while it is the current one.
void scratch_dir::write(const std::string& name, const std::string& bytes) const {
  std::ofstream f(name, std::ios::binary);
  f << bytes;
}

std::string scratch_dir::read(const std::string& name) const { return read_file(name); }

std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

bool scratch_dir::exists(const std::string& name) const { return std::filesystem::exists(name); }

// With use_environment cleared, neither INDEXSTYLE nor the shipped styles come from the real
// process; setup runs after these defaults, so it can override any of them, and "idxfmt" is put in
// front as argv[0].
run_result run_in_process(const std::vector<std::string>& args, const std::string& stdin_bytes,
                          const char* indexstyle, const std::function<void(process_io&)>& setup) {
  process_io io;
  io.use_environment = false;
  if (indexstyle != nullptr) io.indexstyle = std::string(indexstyle);
  io.stdin_bytes = stdin_bytes;
  if (setup) setup(io);
  std::vector<std::string> full{"idxfmt"};
  full.insert(full.end(), args.begin(), args.end());
  run_result result;
  result.status = run_program(io, full);
  result.out = io.std_out.contents();
  result.err = io.std_err.contents();
  return result;
}

// Keys {"b","a"} give "\indexentry{b}{1}\n\indexentry{a}{2}\n"; the index is then read back from
// in.ind, which reads as empty when the run wrote none.
keys_run run_keys_raw(const std::vector<std::string>& keys, const std::vector<std::string>& options,
                      const std::string& style) {
  scratch_dir dir;
  std::string idx;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    idx += "\\indexentry{" + keys[k] + "}{" + std::to_string(k + 1) + "}\n";
  }
  dir.write("in.idx", idx);
  dir.write("h.yst", style);
  std::vector<std::string> args = {"-s", "h.yst"};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back("in.idx");
  keys_run run;
  run.result = run_in_process(args);
  run.index = dir.read("in.ind");
  return run;
}

namespace {

// The pieces of a text between separators; empty pieces too when keep_empty.
std::vector<std::string> split_at(const std::string& text, char separator, bool keep_empty) {
  // A piece ends at the next separator or the text's end; a trailing separator adds no empty last
  // piece ("a\n" gives {"a"}), while "a\n\nb" gives {"a","","b"} with keep_empty and {"a","b"}
  // without.
  std::vector<std::string> pieces;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find(separator, pos);
    if (end == std::string::npos) end = text.size();
    if (keep_empty || end > pos) pieces.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return pieces;
}

}  // namespace

std::vector<std::string> split_lines(const std::string& text) { return split_at(text, '\n', true); }

shown_index run_keys(const std::vector<std::string>& keys, const std::vector<std::string>& options,
                     const std::string& style_extra) {
  // headings_flag and heading_prefix put each heading on its own line behind '@', which the loop
  // below strips.
  const keys_run run =
      run_keys_raw(keys, options, "headings_flag 1\nheading_prefix \"@\"\nquote '+'\n" + style_extra);
  shown_index shown;
  shown.err = run.result.err;
  for (const std::string& line : split_lines(run.index)) {
    if (!line.empty() && line[0] == '@') shown.headings.push_back(line.substr(1));
    const std::string item = "  \\item ";
    if (line.compare(0, item.size(), item) == 0) {
      // The text is cut at the last ", " only, so "  \item abc, 1, 2" gives "abc, 1"; without any
      // ", " rfind yields npos and the whole rest of the line is kept.
      shown.items.push_back(line.substr(item.size(), line.rfind(", ") - item.size()));
    }
  }
  return shown;
}

// Empty pieces are dropped, so several blanks in a row give no empty words.
std::vector<std::string> split_words(const std::string& words) { return split_at(words, ' ', false); }

}  // namespace idxfmt::testing_support
