// Naming and finding files: base names, the ".idx" fallback, the style search.
#include "cli/file_names.h"

#include <system_error>

#include "base/fatal.h"
#include "cli/files.h"
#include "cli/hints.h"

namespace idxfmt {

static constexpr std::size_t base_name_limit = 256;
static constexpr std::size_t style_path_limit = 1024;

static bool is_separator(char c) { return c == '/' || c == '\\'; }

bool has_extension(std::string_view name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  return !(dot + 1 < name.size() && is_separator(name[dot + 1]));
}

std::string base_name_of(std::string_view name) {
  std::string_view base = has_extension(name) ? name.substr(0, name.rfind('.')) : name;
  if (base.size() >= base_name_limit) {
    fatal_stop("Index file name %s too long (max %d).\n", printable(base.substr(0, base_name_limit)),
               static_cast<int>(base_name_limit));
  }
  return std::string(base);
}

static bool try_input(const std::string& path, input_bytes* bytes) {
  if (bytes == nullptr) return file_readable(path);
  return bytes->load(path);
}

found_input find_input(const std::string& name, input_bytes* bytes) {
  found_input found{name, base_name_of(name)};
  if (try_input(name, bytes)) return found;
  if (has_extension(name)) {
    fatal_stop_hinted(unreadable_hint(name), "Input index file %s not found.\n", printable(name));
  }
  found.name = found.base_name + ".idx";
  if (try_input(found.name, bytes)) return found;
  // Each name tried that is there but cannot be read (a folder, say) gets its reason.
  fatal_stop_hinted(unreadable_hint(name) + unreadable_hint(found.name),
                    "Couldn't find input index file %s nor %s.\n", printable(found.base_name),
                    printable(found.name));
}

// Tries each candidate of the style search in turn; the reasons why candidates that are
// there could not be read are added to hints.
static bool search_style_file(const std::optional<std::string>& indexstyle,
                              const std::optional<std::string>& shipped_styles,
                              const std::string& name, found_style& found, std::string& hints) {
  if (name.size() >= style_path_limit) {
    fatal_stop("Path %s... too long.\n", printable(std::string_view(name).substr(0, style_path_limit - 1)));
  }
  found = found_style{name, {}};
  auto tried = [&found, &hints] {
    if (read_whole_file(found.path, found.bytes)) return true;
    hints += unreadable_hint(found.path);
    return false;
  };
  if (tried()) return true;
  if (indexstyle.has_value()) {
    // Every element counts, an empty one too: ';' and ':' both separate them.
    std::string_view list = *indexstyle;
    std::size_t start = 0;
    for (;;) {
      std::size_t end = list.find_first_of(";:", start);
      std::string_view element =
          list.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
      found.path = std::string(element) + "/" + name;
      if (found.path.size() >= style_path_limit) {
        fatal_stop("Path %s... too long.\n",
                   std::string_view(found.path).substr(0, style_path_limit - 1));
      }
      if (tried()) return true;
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
  }
  // Last, the styles that ship with the program, by file name only.
  if (shipped_styles.has_value() && name.find_first_of("/\\") == std::string::npos) {
    found.path = *shipped_styles + "/" + name;
    if (tried()) return true;
  }
  return false;
}

found_style find_style_file(const std::optional<std::string>& indexstyle,
                            const std::optional<std::string>& shipped_styles,
                            const std::string& name) {
  found_style found;
  std::string hints;
  if (search_style_file(indexstyle, shipped_styles, name, found, hints)) return found;
  // A name given without its extension that the same search finds with ".yst".
  try {
    found_style with_extension;
    std::string ignored;
    if (search_style_file(indexstyle, shipped_styles, name + ".yst", with_extension, ignored)) {
      hints += format("Hint: did you mean -s %s.yst?\n", printable(name));
    }
  } catch (const fatal_error&) {
    // The longer name does not fit a path: no such file can be meant.
  }
  fatal_stop_hinted(hints, "Index style file %s not found.\n", printable(name));
}

}  // namespace idxfmt
