// File names: the base name of an input, the ".idx" fallback, derived names,
// and the search for the style file along INDEXSTYLE.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/files.h"

namespace idxfmt {

// True when the name's last dot starts an extension: it exists, is not the first
// character, and is not directly followed by a directory separator.
bool has_extension(std::string_view name);

// The name without its extension; a base of 256 characters or more is fatal.
std::string base_name_of(std::string_view name);

// An input as it was found: the name it was found under and the base name of the name
// as given, from which the output, transcript and log names derive.
struct found_input {
  std::string name;
  std::string base_name;
};

// Finds an input as typed or with ".idx" appended. With bytes null the file is only
// tested (command-line check); otherwise it is read into bytes. Failure is fatal.
found_input find_input(const std::string& name, input_bytes* bytes);

// A style file as it was found: its path (for style error heads) and its bytes.
struct found_style {
  std::string path;
  std::string bytes;
};

// Searches the style file as typed, then along indexstyle (the value of INDEXSTYLE),
// then, for a name without a directory part, in the folder of the shipped styles.
// Failure is fatal.
found_style find_style_file(const std::optional<std::string>& indexstyle,
                            const std::optional<std::string>& shipped_styles,
                            const std::string& name);

}  // namespace idxfmt
