// LaTeX sources named as inputs by mistake.
#include "cli/latex_sources.h"

namespace idxfmt {

bool latex_source_name(std::string_view name) {
  static constexpr std::string_view extensions[] = {".tex", ".ltx", ".dtx", ".sty", ".cls", ".bib", ".aux"};
  if (name.size() < 5) return false;
  const std::string_view ending = name.substr(name.size() - 4);
  for (std::string_view extension : extensions) {
    bool same = true;
    for (std::size_t k = 0; k < 4 && same; ++k) {
      char c = ending[k];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      same = c == extension[k];
    }
    // A name that is only the extension (".tex") is a hidden file, not a source.
    const char before = name[name.size() - 5];
    if (same && before != '/' && before != '\\') return true;
  }
  return false;
}

bool holds_entry_line(std::string_view bytes, std::string_view keyword) {
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t at = start;
    while (at < bytes.size() && (bytes[at] == ' ' || bytes[at] == '\t')) ++at;
    if (bytes.substr(at, keyword.size()) == keyword) return true;
    const std::size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return false;
}

}  // namespace idxfmt
