// Scratch directories and in-process runs for the unit tests.
#include "cli/test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace idxfmt::testing_support {

scratch_dir::scratch_dir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "idxfmt-test.XXXXXX").string();
  char* made = ::mkdtemp(pattern.data());
  path_ = made != nullptr ? std::string(made) : std::string();
  previous_ = std::filesystem::current_path().string();
  std::filesystem::current_path(path_);
}

scratch_dir::~scratch_dir() {
  std::error_code ec;
  std::filesystem::current_path(previous_, ec);
  std::filesystem::remove_all(path_, ec);
}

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

}  // namespace idxfmt::testing_support
