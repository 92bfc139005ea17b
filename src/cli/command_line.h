// The command line: options, grouped letters, arguments taken in turn, input names.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/file_names.h"
#include "cli/run.h"

namespace idxfmt {

// The help text of --help: the usage line and one line per option.
std::string help_text(std::string_view program_name);

// The text of --version: the banner line, then the program's own version and the
// version of ICU it runs with ("idxfmt 1.0.0 (ICU 72.1)").
std::string version_text(std::string_view program_name);

// Scans the arguments left to right, each option taking effect when met. Returns an
// exit status when an option ends the run at once (--help, --version).
std::optional<int> scan_command_line(run& r, const std::vector<std::string>& args);

// A language named (by --lang or a style's language line) without -alt, -koi, -win or
// -utf8 reads the keys as UTF-8, as -utf8 does, every -z given going to that set.
void read_language_keys_as_utf8(run& r);

// Takes a style file found by -s or by the default .yst rule as the run's style file.
void use_style_file(run& r, found_style found);

}  // namespace idxfmt
