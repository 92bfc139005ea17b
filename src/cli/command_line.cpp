// Command-line scanning: every option, the letters that take the next unused
// argument in turn, "-" ending the scan, and the check of each input name.
#include "cli/command_line.h"

#include "base/fatal.h"
#include "charset/language_tags.h"
#include "cli/file_names.h"
#include "cli/hints.h"

namespace idxfmt {

// The scan checks this count before it adds a name, so 1024 input names pass and the 1025th stops
// the run.
static constexpr std::size_t input_files_max = 1024;

#ifndef IDXFMT_VERSION
#error "IDXFMT_VERSION is set by the build from the project's version"
#endif

// The banner line comes first, with the program name as invoked; the second line holds the build's
// IDXFMT_VERSION and the ICU version text.
std::string version_text(std::string_view program_name) {
  return format("This is %s, %s.\nidxfmt %s (ICU %s)\n", program_name, program_version,
                std::string_view(IDXFMT_VERSION), icu_version_text());
}

// The help names every option in its usage line; the usage line after a fatal message
// stays the short one.
std::string help_text(std::string_view program_name) {
  // The usage line here is the long one; each option line after it begins with two blanks.
  std::string text = format(
      "Usage: %s [-win|-koi|-alt|-utf8] [-ilqrcgz] [--licr] [--threads=n] [-s sty] [-o ind] "
      "[-t log] [-p num] [idx0 idx1 ...]\n",
      program_name);
  text +=
      "  -alt       keys are in code page CP866 (the default)\n"
      "  -koi       keys are in code page KOI8-R\n"
      "  -win       keys are in code page CP1251\n"
      "  -utf8      keys are in UTF-8 (the letters of every alphabet)\n"
      "  -i         read standard input too, after the named files\n"
      "  -l         letter order: a blank in a key is passed over when comparing\n"
      "  -q         quiet: no progress on standard error (the transcript is kept)\n"
      "  -r         no implicit page ranges\n"
      "  -c         compress blanks in keys\n"
      "  -g         German order (the quote character must not be the double quote)\n"
      "  -z         Cyrillic before Latin, in the code page chosen so far\n"
      "  -s sty     read the style file sty (searched along INDEXSTYLE, then shipped)\n"
      "  -o ind     write the index to ind\n"
      "  -t log     write the transcript to log\n"
      "  -p num     start on page num; any, odd or even: after the log's last page\n"
      "  -          ignore this and every following argument\n"
      "  --licr     read LaTeX letter forms in sort keys as letters (\\IeC {\\cyra }, \\'e, \\ss)\n"
      "  --lang=tag   order and head the index as language tag does (cs, sv, de-u-co-phonebk);\n"
      "               the keys are in UTF-8 unless -win, -koi or -alt is given\n"
      "  --threads=n  work on n threads, 1 to 64 (default: the processors, at most 8)\n"
      "  --help     show this help and exit\n"
      "  --version  show the version and exit\n";
  return text;
}

// The path and bytes are moved out of found, so found is empty afterwards.
void use_style_file(run& r, found_style found) {
  r.cmd.style_path = std::move(found.path);
  r.cmd.style_bytes = std::move(found.bytes);
  r.cmd.style_named = true;
}

// Keeps the text after the last slash or backslash, so "bin/idxfmt" gives "idxfmt". A word with no
// separator is kept whole, and one ending in a separator gives "".
static std::string program_name_of(const std::string& word) {
  std::size_t slash = word.find_last_of("/\\");
  return slash == std::string::npos ? word : word.substr(slash + 1);
}

// Only the letters o, t, s and p reach this function. The style file is searched for as soon as -s
// is met, so a missing one stops the run before later arguments are checked.
static void take_argument(run& r, char letter, const std::string& value) {
  switch (letter) {
    case 'o':
      r.cmd.output_name = value;
      r.cmd.output_given = true;
      break;
    case 't':
      r.cmd.transcript_name = value;
      r.cmd.transcript_given = true;
      break;
    case 's':
      use_style_file(r, find_style_file(r.io.indexstyle, r.io.shipped_styles, value));
      break;
    case 'p':
      r.cmd.start_page_text = value;
      r.cmd.start_page = true;
      // The text is always kept, but the mode changes only for the three words. A number such as
      // "12" leaves start_page_mode as it was.
      if (value == "even" || value == "odd" || value == "any") {
        r.cmd.start_page_mode = value == "even"  ? start_page_mode_t::even
                                : value == "odd" ? start_page_mode_t::odd
                                                 : start_page_mode_t::any;
      }
      break;
    default:
      break;
  }
}

// The value of --threads=: a decimal count from 1 to threads_max.
static int thread_count_of(const std::string& value) {
  constexpr int threads_max = 64;
  int n = 0;
  // The limit of two characters rejects long values such as "100000000000000000008" before n can
  // overflow.
  bool valid = !value.empty() && value.size() <= 2;
  for (std::size_t k = 0; valid && k < value.size(); ++k) {
    // After a bad character n still takes that character in, but valid is false, so the loop ends
    // and the run stops. For example, "4x" gives n = 4, then 'x' fails.
    if (value[k] < '0' || value[k] > '9') valid = false;
    n = n * 10 + (value[k] - '0');
  }
  // The empty, zero and too large cases end here: "" fails the size test, "0" gives n = 0, and
  // "65" gives n = 65, which is above 64.
  if (!valid || n < 1 || n > threads_max) {
    fatal_stop("Invalid thread count %s (1 to 64).\n", printable(value));
  }
  return n;
}

static const char* missing_argument_message(char letter) {
  switch (letter) {
    case 'o':
      return "Expected -o <ind>\n";
    case 'p':
      return "Expected -p <num>\n";
    case 's':
      return "Expected -s <stylefile>\n";
    default:
      // Only 't' can reach this default, because the caller passes just o, p, s or t.
      return "Expected -t <logfile>\n";
  }
}

// k starts at 1 to pass over the program name. Lettered options in one group take args[next++] in
// turn, and k jumps to next, so in "-st a b" a is the style file and b the transcript.
std::optional<int> scan_command_line(run& r, const std::vector<std::string>& args) {
  if (!args.empty()) r.diag.program_name = program_name_of(args[0]);
  std::size_t k = 1;
  while (k < args.size()) {
    const std::string& arg = args[k];
    std::size_t next = k + 1;  // the next argument not yet taken
    // Every argument after a lone "-" is left unscanned, even unknown options.
    if (arg == "-") break;
    // Only the whole argument names a code page. "-utf" and "-utf8x" fall through to the letter
    // group and fail on 'u'.
    if (arg == "-alt" || arg == "-koi" || arg == "-win" || arg == "-utf8") {
      r.cmd.code_page_named = true;
      select_code_page(r.builder.charsets(), arg == "-alt"   ? code_page::alt
                                   : arg == "-koi" ? code_page::koi
                                   : arg == "-win" ? code_page::win
                                                   : code_page::utf8);
    } else if (arg == "--help") {
      // The run ends with status 0. Options before --help have already taken effect, and the ones
      // after it are never read.
      r.io.std_out.write(help_text(r.diag.program_name));
      return 0;
    } else if (arg == "--licr") {
      r.cmd.licr_requested = true;
    } else if (arg.rfind("--lang=", 0) == 0) {
      r.builder.use_language(std::string_view(arg).substr(7));
    } else if (arg.rfind("--threads=", 0) == 0) {
      r.builder.options().threads = thread_count_of(arg.substr(10));
    } else if (arg == "--version") {
      r.io.std_out.write(version_text(r.diag.program_name));
      return 0;
    } else if (!arg.empty() && arg[0] == '-') {
      for (std::size_t j = 1; j < arg.size(); ++j) {
        char letter = arg[j];
        switch (letter) {
          case 'c':
            r.builder.options().compress_blanks = true;
            break;
          case 'g':
            r.builder.options().german_sort = true;
            break;
          case 'i':
            r.cmd.read_stdin = true;
            break;
          case 'l':
            r.builder.options().letter_order = true;
            break;
          case 'q':
            r.diag.verbose = false;
            break;
          case 'r':
            r.builder.options().implicit_ranges = false;
            break;
          case 'z':
            swap_letter_order(r.builder.charsets());
            ++r.cmd.letter_order_swaps;
            break;
          case 'o':
          case 'p':
          case 's':
          case 't':
            // A group such as "-so" takes one argument per letter, so "-so sty" runs out at 'o'.
            if (next >= args.size()) {
              fatal_stop_hinted(option_word_hint(arg, std::nullopt), missing_argument_message(letter));
            }
            take_argument(r, letter, args[next++]);
            break;
          default:
            // The hint is given the argument after the whole group (args[k + 1]), not the next
            // unused one.
            fatal_stop_hinted(unknown_option_hint(r.diag.program_name, arg, letter,
                                                  k + 1 < args.size()
                                                      ? std::optional<std::string_view>(args[k + 1])
                                                      : std::nullopt),
                              "Unknown option -%s.\n", printable(std::string_view(&letter, 1)));
        }
      }
      // The letters were all options, but together they may spell one of ours.
      r.cmd.option_hints += letter_group_hint(arg);
    } else {
      if (r.cmd.input_files.size() >= input_files_max) {
        fatal_stop("Too many input files (max %d).\n", static_cast<int>(input_files_max));
      }
      // The name is checked here, so a missing input stops the scan. The result is dropped and the
      // name is stored as typed.
      find_input(arg, nullptr);
      r.cmd.input_files.push_back(arg);
    }
    k = next;
  }
  // This comes after the whole scan, so a -q anywhere on the line keeps the hints off standard
  // error.
  if (r.diag.verbose) r.diag.err->write(r.cmd.option_hints);
  // This runs after the scan, so a code page option given after --lang still counts.
  read_language_keys_as_utf8(r);
  return std::nullopt;
}

void read_language_keys_as_utf8(run& r) {
  invocation& cmd = r.cmd;
  charset_state& charsets = r.builder.charsets();
  // It does nothing without a language, after an explicit code page option, or when UTF-8 is
  // already selected.
  if (r.builder.options().language == nullptr || cmd.code_page_named ||
      charsets.selected == code_page::utf8) {
    return;
  }
  // Every -z went to the default set; the UTF-8 set gets them instead.
  select_code_page(charsets, code_page::utf8);
  // The counted -z options are replayed on the UTF-8 set in the same number, so that set gets the
  // same swaps.
  for (int k = 0; k < cmd.letter_order_swaps; ++k) swap_letter_order(charsets);
  // --licr's letters are those of the set in force.
  if (r.builder.options().licr != nullptr) r.builder.use_licr_letters();
}

}  // namespace idxfmt
