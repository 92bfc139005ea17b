// Fuzz target: the command line and file handling of whole runs, in a scratch directory
// of their own. An input is pieces separated by zero bytes:
//
//   piece 0   the value of INDEXSTYLE (unset when the piece is empty)
//   piece 1   the arguments after the program name, one a line
//   piece 2   standard input
//   piece 3+  files made in the scratch directory first: the name, a line end, the bytes
//
// Names and arguments stay inside the scratch directory: a leading '/' and every ".."
// are turned into '_' before use. The directory also holds a folder "sub" and a link
// "link.ind" to "doc.idx". After every run:
//   - the status is 0 or 1, and a stop ends standard error with the usage line;
//   - no unfinished output index is left beside the target;
//   - a file named as an input or as the style file is as it was;
//   - after a stop, every file made beforehand is as it was, except a transcript (it is
//     written as the run goes).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/fatal.h"
#include "cli/run.h"
#include "fuzz_common.h"

namespace {

using idxfmt::fuzzing::check;
using idxfmt::fuzzing::ends_with;

// Keeps a name or argument inside the scratch directory.
std::string confined(std::string_view text) {
  std::string out(text);
  if (!out.empty() && out[0] == '/') out[0] = '_';
  for (std::size_t k = 0; k + 1 < out.size(); ++k) {
    if (out[k] == '.' && out[k + 1] == '.') out[k] = out[k + 1] = '_';
  }
  return out;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

std::string read_file(const std::string& name) {
  std::string bytes;
  int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return bytes;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

// Every entry of the scratch directory (regular files by their bytes).
std::map<std::string, std::string> listing() {
  std::map<std::string, std::string> files;
  DIR* dir = ::opendir(".");
  if (dir == nullptr) return files;
  while (dirent* e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    bool regular = ::lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    files[name] = regular ? read_file(name) : std::string("<not a file>");
  }
  ::closedir(dir);
  return files;
}

void remove_all(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    if (DIR* dir = ::opendir(path.c_str())) {
      std::vector<std::string> names;
      while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(path + "/" + name);
      }
      ::closedir(dir);
      for (const std::string& name : names) remove_all(name);
    }
    ::rmdir(path.c_str());
  } else {
    ::unlink(path.c_str());
  }
}

std::string scratch_directory;

void remove_scratch_directory() { remove_all(scratch_directory); }

// The scratch directory, made once in TMPDIR and removed at exit, and entered for each
// input only: between inputs the fuzzer is back where it was started, so that corpus
// folders given as relative paths are read and written where they are.
class in_scratch_directory {
 public:
  in_scratch_directory() {
    if (scratch_directory.empty()) {
      const char* tmp = std::getenv("TMPDIR");
      std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/idxfmt-fuzz-cli.XXXXXX";
      char* made = ::mkdtemp(pattern.data());
      check(made != nullptr, "no scratch directory");
      scratch_directory = made;
      std::atexit(remove_scratch_directory);
    }
    back_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    check(back_ >= 0 && ::chdir(scratch_directory.c_str()) == 0, "no scratch directory");
  }
  ~in_scratch_directory() {
    check(::fchdir(back_) == 0, "the fuzzer's own directory is gone");
    ::close(back_);
  }
  in_scratch_directory(const in_scratch_directory&) = delete;
  in_scratch_directory& operator=(const in_scratch_directory&) = delete;

 private:
  int back_ = -1;
};

void empty_scratch_directory() {
  for (const auto& [name, bytes] : listing()) remove_all(name);
}

// What the command line names as inputs and as the style file, as the run reads it:
// "-" ends it, the letters o, p, s and t of a group each take the next argument; an
// input that is not there as typed is read with ".idx" appended.
std::set<std::string> files_named_to_read(const std::vector<std::string>& args,
                                          const std::map<std::string, std::string>& present) {
  std::set<std::string> read;
  for (std::size_t k = 1; k < args.size(); ++k) {
    const std::string& arg = args[k];
    if (arg == "-") break;
    if (arg.size() > 1 && arg[0] == '-' && arg[1] == '-') continue;
    if (!arg.empty() && arg[0] == '-') {
      if (arg == "-alt" || arg == "-koi" || arg == "-win" || arg == "-utf8") continue;
      std::size_t next = k + 1;
      for (std::size_t j = 1; j < arg.size(); ++j) {
        char letter = arg[j];
        if (letter != 'o' && letter != 'p' && letter != 's' && letter != 't') continue;
        if (next >= args.size()) break;
        if (letter == 's') read.insert(args[next]);
        ++next;
      }
      k = next - 1;
      continue;
    }
    read.insert(present.count(arg) != 0 ? arg : arg + ".idx");
  }
  return read;
}

// The names that -t gives the transcript (the last one counts, but any may be it).
std::set<std::string> transcript_names(const std::vector<std::string>& args) {
  std::set<std::string> names;
  for (std::size_t k = 1; k < args.size(); ++k) {
    const std::string& arg = args[k];
    if (arg == "-") break;
    if (arg.size() < 2 || arg[0] != '-' || arg[1] == '-') continue;
    std::size_t next = k + 1;
    for (std::size_t j = 1; j < arg.size(); ++j) {
      char letter = arg[j];
      if (letter != 'o' && letter != 'p' && letter != 's' && letter != 't') continue;
      if (next >= args.size()) break;
      if (letter == 't') names.insert(args[next]);
      ++next;
    }
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  in_scratch_directory scratch;
  empty_scratch_directory();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts = split(text, '\0');

  idxfmt::process_io io;
  io.use_environment = false;
  if (!parts[0].empty()) {
    std::string value;
    for (std::string_view element : split(parts[0], ':')) {
      if (!value.empty()) value += ':';
      value += confined(element);
    }
    io.indexstyle = value;
  }
  std::vector<std::string> args{"idxfmt"};
  std::string_view arg_lines = parts.size() > 1 ? parts[1] : std::string_view();
  if (!arg_lines.empty() && arg_lines.back() == '\n') arg_lines.remove_suffix(1);
  if (!arg_lines.empty()) {
    for (std::string_view arg : split(arg_lines, '\n')) args.push_back(confined(arg));
  }
  io.stdin_bytes = std::string(parts.size() > 2 ? parts[2] : std::string_view());

  ::mkdir("sub", 0755);
  check(::symlink("doc.idx", "link.ind") == 0, "no link in the scratch directory");
  for (std::size_t k = 3; k < parts.size(); ++k) {
    std::size_t line_end = parts[k].find('\n');
    std::string name = confined(parts[k].substr(0, line_end));
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    if (name.empty() || name == "." || name == "sub" || name == "link.ind") continue;
    std::string_view bytes =
        line_end == std::string_view::npos ? std::string_view() : parts[k].substr(line_end + 1);
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) continue;
    check(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()),
          "a file of the scratch directory was not made");
    ::close(fd);
  }
  const std::map<std::string, std::string> before = listing();

  int status = idxfmt::run_program(io, args);

  check(status == 0 || status == 1, "an exit status other than 0 and 1");
  const std::string& err = io.std_err.contents();
  if (status == 1) {
    check(ends_with(err, idxfmt::usage_line("idxfmt")), "a stop without the usage line");
  }
  const std::map<std::string, std::string> after = listing();
  for (const auto& [name, bytes] : after) {
    if (before.count(name) != 0) continue;
    // A file the run made: never an unfinished index (a dot, the target's name, a dot).
    check(!(name.size() > 8 && name[0] == '.' && name[name.size() - 7] == '.'),
          "an unfinished output index was left behind");
  }
  const std::set<std::string> read = files_named_to_read(args, before);
  const std::set<std::string> transcripts = transcript_names(args);
  for (const auto& [name, bytes] : before) {
    auto now = after.find(name);
    bool same = now != after.end() && now->second == bytes;
    if (same) continue;
    if (read.count(name) != 0) idxfmt::fuzzing::invariant_broken("a file the run reads was changed");
    if (status == 1 && !ends_with(name, ".ilg") && transcripts.count(name) == 0 &&
        !(name == "link.ind" && now != after.end())) {
      idxfmt::fuzzing::invariant_broken("a stopped run changed a file other than its transcript");
    }
  }
  return 0;
}
