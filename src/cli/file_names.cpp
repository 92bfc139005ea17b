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

std::string find_input(run& r, const std::string& name, input_bytes* bytes) {
  r.base_name = base_name_of(name);
  if (try_input(name, bytes)) return name;
  if (has_extension(name)) fatal_stop("Input index file %s not found.\n", name);
  std::string fallback = r.base_name + ".idx";
  if (try_input(fallback, bytes)) return fallback;
  fatal_stop("Couldn't find input index file %s nor %s.\n", r.base_name, fallback);
}

static bool try_style(run& r, const std::string& path) {
  r.diag.style_path = path;
  return read_whole_file(path, r.style_bytes);
}

void find_style_file(run& r, const std::string& name) {
  if (name.size() >= style_path_limit) {
    fatal_stop("Path %s... too long.\n", std::string_view(name).substr(0, style_path_limit - 1));
  }
  if (try_style(r, name)) return;
  if (r.indexstyle.has_value()) {
    // Every element counts, an empty one too: ';' and ':' both separate them.
    std::string_view list = *r.indexstyle;
    std::size_t start = 0;
    for (;;) {
      std::size_t end = list.find_first_of(";:", start);
      std::string_view element =
          list.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
      std::string candidate = std::string(element) + "/" + name;
      if (candidate.size() >= style_path_limit) {
        fatal_stop("Path %s... too long.\n",
                   std::string_view(candidate).substr(0, style_path_limit - 1));
      }
      if (try_style(r, candidate)) return;
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
  }
  fatal_stop("Index style file %s not found.\n", name);
}

}  // namespace idxfmt
