// Hint lines for failed opens, unknown options and style files in another code page.
#include "cli/hints.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "base/format.h"
#include "input/reading_hint.h"

namespace idxfmt {

std::string reason_hint(std::string_view name, int err) {
  if (err == 0) return {};
  return format("Hint: %s: %s.\n", printable(name), std::strerror(err));
}

std::string unreadable_hint(const std::string& path, bool regular_only) {
  struct stat st;
  if (path.empty()) return {};
  if (::stat(path.c_str(), &st) != 0) {
    // Not there, a part of its path no directory, or a name no file can have: the
    // message names it already.
    if (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG) return {};
    return reason_hint(path, errno);
  }
  if (S_ISDIR(st.st_mode)) return reason_hint(path, EISDIR);
  if (regular_only && !S_ISREG(st.st_mode)) return {};
  if (::access(path.c_str(), R_OK) != 0) return reason_hint(path, errno);
  return {};
}

namespace {

// An option of ours that a misspelled word may have meant; value_name is what the help
// calls its value, for an option written --name=VALUE.
struct known_option {
  std::string_view name;
  std::string_view value_name;
};

constexpr known_option known_options[] = {
    {"-utf8", {}},        {"--licr", {}},     {"--threads", "N"}, {"--lang", "TAG"},
    {"--help", {}},       {"--version", {}},
};

// The number of single-letter insertions, deletions, substitutions and swaps of two
// neighbours that turn a into b.
std::size_t edit_distance(std::string_view a, std::string_view b) {
  const std::size_t n = b.size();
  std::vector<std::size_t> before(n + 1), previous(n + 1), current(n + 1);
  for (std::size_t j = 0; j <= n; ++j) previous[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= n; ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        current[j] = std::min(current[j], before[j - 2] + 1);
      }
    }
    before.swap(previous);
    previous.swap(current);
  }
  return previous[n];
}

// The letters of an option's name as people mistype it: without the dashes before it
// or inside it (-utf-8), in lower case (--LANG).
std::string name_letters(std::string_view name) {
  std::string letters;
  for (char c : name.substr(std::min(name.find_first_not_of('-'), name.size()))) {
    if (c == '-' || c == '_') continue;
    letters.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return letters;
}

// The option of ours a word (its name before any "=") was most likely meant to be: one
// within two edits of its letters, or one for a name of up to four letters; none when
// no option is. distance is set to the edits needed.
const known_option* closest_option(std::string_view name, std::size_t& distance) {
  const std::string letters = name_letters(name);
  const std::size_t limit = letters.size() <= 4 ? 1 : 2;
  const known_option* best = nullptr;
  distance = limit + 1;
  for (const known_option& option : known_options) {
    const std::size_t d = edit_distance(letters, name_letters(option.name));
    if (d < distance) {
      best = &option;
      distance = d;
    }
  }
  return best;
}

std::string help_pointer(std::string_view program_name) {
  return format("Hint: %s --help lists the options.\n", program_name);
}

// The option a word that is none was meant to be, as it would have been written (with
// the value the word or the next argument gives it); empty when none is near or the
// word is already that option's own form.
std::string option_meant(std::string_view arg, std::optional<std::string_view> next,
                         std::size_t& distance) {
  const std::size_t equals = arg.find('=');
  const std::string_view name = arg.substr(0, equals);
  const known_option* option = name.size() > 2 ? closest_option(name, distance) : nullptr;
  if (option == nullptr) return {};
  std::string meant(option->name);
  if (!option->value_name.empty()) {
    meant += '=';
    if (equals != std::string_view::npos) {
      meant += arg.substr(equals + 1);
    } else if (next && !next->empty() && (*next)[0] != '-') {
      meant += *next;
    } else {
      meant += option->value_name;
    }
  }
  return meant == arg ? std::string() : meant;
}

}  // namespace

std::string option_word_hint(std::string_view arg, std::optional<std::string_view> next) {
  std::size_t distance = 0;
  const std::string meant = option_meant(arg, next, distance);
  if (meant.empty()) return {};
  return format("Hint: %s is not an option; did you mean %s?\n", printable(arg), printable(meant));
}

std::string unknown_option_hint(std::string_view program_name, std::string_view arg, char letter,
                                std::optional<std::string_view> next) {
  std::string hint = option_word_hint(arg, next);
  if (!hint.empty()) return hint;
  // A word beginning "--" that is no option, or already an option's own form (one this
  // build does not have), gets the pointer to the list.
  if (arg.size() > 2 && arg.substr(0, 2) == "--") return help_pointer(program_name);
  if (letter == 'h') return help_pointer(program_name);
  return {};
}

std::string letter_group_hint(std::string_view arg) {
  std::size_t distance = 0;
  const std::string meant = option_meant(arg, std::nullopt, distance);
  if (meant.empty() || distance != 0 || arg.size() < 3 || arg[1] == '-') return {};
  std::string letters;
  for (std::size_t k = 1; k < arg.size(); ++k) {
    if (k > 1) letters += ' ';
    letters += '-';
    letters += arg[k];
  }
  return format("Hint: %s is read as %s; did you mean %s?\n", printable(arg), printable(letters),
                printable(meant));
}

std::string style_code_page_hint(const std::string& path, code_page written_in, code_page in_force,
                                 const std::optional<std::string>& shipped_styles) {
  // The shipped styles are named LANGUAGE-CODEPAGE.yst; one of the same language in the
  // run's code page is named when there is one.
  constexpr std::pair<code_page, std::string_view> suffixes[] = {
      {code_page::alt, "-cp866.yst"},
      {code_page::koi, "-koi8r.yst"},
      {code_page::win, "-cp1251.yst"},
      {code_page::utf8, "-utf8.yst"},
  };
  const std::size_t slash = path.find_last_of("/\\");
  const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string sibling;
  for (const auto& [cp, suffix] : suffixes) {
    if (cp != written_in || file.size() <= suffix.size() ||
        file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0) {
      continue;
    }
    const std::string language = file.substr(0, file.size() - suffix.size());
    for (const auto& [wanted, wanted_suffix] : suffixes) {
      if (wanted != in_force || !shipped_styles) continue;
      const std::string candidate = language + std::string(wanted_suffix);
      if (::access((*shipped_styles + "/" + candidate).c_str(), R_OK) == 0) sibling = candidate;
    }
  }
  std::string hint = format("Hint: %s looks like %s text; use a style written in %s", printable(path),
                            encoding_name(written_in), encoding_name(in_force));
  if (!sibling.empty()) hint += format(" (%s)", printable(sibling));
  hint += format(", or run with %s.\n", code_page_option(written_in));
  return hint;
}

std::string style_setting_bytes(std::string_view style_bytes) {
  std::string kept;
  kept.reserve(style_bytes.size());
  char quote = 0;  // the quote of the text or character being read, or 0
  for (std::size_t k = 0; k < style_bytes.size(); ++k) {
    const char c = style_bytes[k];
    if (quote == 0 && c == '%') {
      while (k < style_bytes.size() && style_bytes[k] != '\n') ++k;
      kept.push_back('\n');
      continue;
    }
    kept.push_back(c);
    if (quote != 0 && c == '\\' && k + 1 < style_bytes.size()) {
      kept.push_back(style_bytes[++k]);
    } else if (quote != 0 && c == quote) {
      quote = 0;
    } else if (quote == 0 && (c == '"' || c == '\'')) {
      quote = c;
    }
  }
  return kept;
}

}  // namespace idxfmt
