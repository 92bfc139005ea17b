// Naming and finding files: base names, the ".idx" fallback, the style search.
#include "cli/file_names.h"

#include "base/fatal.h"
#include "cli/files.h"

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
    fatal_stop("Index file name %s too long (max %d).\n", base.substr(0, base_name_limit),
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
  if (has_extension(name)) fatal_stop("Input index file %s not found.\n", name);
  found.name = found.base_name + ".idx";
  if (try_input(found.name, bytes)) return found;
  fatal_stop("Couldn't find input index file %s nor %s.\n", found.base_name, found.name);
}

found_style find_style_file(const std::optional<std::string>& indexstyle,
                            const std::optional<std::string>& shipped_styles,
                            const std::string& name) {
  if (name.size() >= style_path_limit) {
    fatal_stop("Path %s... too long.\n", std::string_view(name).substr(0, style_path_limit - 1));
  }
  found_style found{name, {}};
  if (read_whole_file(found.path, found.bytes)) return found;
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
      if (read_whole_file(found.path, found.bytes)) return found;
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
  }
  // Last, the styles that ship with the program, by file name only.
  if (shipped_styles.has_value() && name.find_first_of("/\\") == std::string::npos) {
    found.path = *shipped_styles + "/" + name;
    if (read_whole_file(found.path, found.bytes)) return found;
  }
  fatal_stop("Index style file %s not found.\n", name);
}

}  // namespace idxfmt
