// File names: the base name of an input, the ".idx" fallback, derived names,
// and the search for the style file along INDEXSTYLE.
#pragma once

#include <string>
#include <string_view>

#include "cli/files.h"
#include "cli/run.h"

namespace idxfmt {

// True when the name's last dot starts an extension: it exists, is not the first
// character, and is not directly followed by a directory separator.
bool has_extension(std::string_view name);

// The name without its extension; a base of 256 characters or more is fatal.
std::string base_name_of(std::string_view name);

// Finds an input as typed or with ".idx" appended, sets r.base_name and returns the
// name it was found under. With bytes null the file is only tested (command-line
// check); otherwise it is read into bytes. Failure is fatal.
std::string find_input(run& r, const std::string& name, input_bytes* bytes);

// Searches the style file (as typed, then along INDEXSTYLE), reads it into
// r.style_bytes and sets r.diag.style_path. Failure is fatal.
void find_style_file(run& r, const std::string& name);

}  // namespace idxfmt
