// Command-line scanning: every option, the letters that take the next unused
// argument in turn, "-" ending the scan, and the check of each input name.
#include "cli/command_line.h"

#include "base/fatal.h"
#include "cli/file_names.h"

namespace idxfmt {

static constexpr std::size_t input_files_max = 1024;

std::string help_text(std::string_view program_name) {
  std::string text = usage_line(program_name);
  text +=
      "  -alt       keys are in code page CP866 (the default)\n"
      "  -koi       keys are in code page KOI8-R\n"
      "  -win       keys are in code page CP1251\n"
      "  -utf8      keys are in UTF-8 (the letters: Latin and Russian)\n"
      "  -i         read standard input too, after the named files\n"
      "  -l         letter order: a blank in a key is passed over when comparing\n"
      "  -q         quiet: no progress on standard error (the transcript is kept)\n"
      "  -r         no implicit page ranges\n"
      "  -c         compress blanks in keys\n"
      "  -g         German order (the quote character must not be the double quote)\n"
      "  -z         Cyrillic before Latin, in the code page chosen so far\n"
      "  -s sty     read the style file sty (searched along INDEXSTYLE)\n"
      "  -o ind     write the index to ind\n"
      "  -t log     write the transcript to log\n"
      "  -p num     start on page num; any, odd or even: after the log's last page\n"
      "  -          ignore this and every following argument\n"
      "  --licr     read \\cyra .. \\CYRYA (also in \\IeC {..}) in sort keys as letters\n"
      "  --help     show this help and exit\n"
      "  --version  show the version and exit\n";
  return text;
}

static std::string program_name_of(const std::string& word) {
  std::size_t slash = word.find_last_of("/\\");
  return slash == std::string::npos ? word : word.substr(slash + 1);
}

static void take_argument(run& r, char letter, const std::string& value) {
  switch (letter) {
    case 'o':
      r.output_name = value;
      r.output_given = true;
      break;
    case 't':
      r.transcript_name = value;
      r.transcript_given = true;
      break;
    case 's':
      find_style_file(r, value);
      r.style_named = true;
      break;
    case 'p':
      r.options.start_page_text = value;
      r.options.start_page = true;
      if (value == "even" || value == "odd" || value == "any") {
        r.options.start_page_mode = value == "even"  ? start_page_mode_t::even
                                    : value == "odd" ? start_page_mode_t::odd
                                                     : start_page_mode_t::any;
        r.log_needed = true;
      }
      break;
    default:
      break;
  }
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
      return "Expected -t <logfile>\n";
  }
}

std::optional<int> scan_command_line(run& r, const std::vector<std::string>& args) {
  if (!args.empty()) r.diag.program_name = program_name_of(args[0]);
  std::size_t k = 1;
  while (k < args.size()) {
    const std::string& arg = args[k];
    std::size_t next = k + 1;  // the next argument not yet taken
    if (arg == "-") break;
    if (arg == "-alt" || arg == "-koi" || arg == "-win" || arg == "-utf8") {
      select_code_page(r.charsets, arg == "-alt"   ? code_page::alt
                                   : arg == "-koi" ? code_page::koi
                                   : arg == "-win" ? code_page::win
                                                   : code_page::utf8);
    } else if (arg == "--help") {
      r.std_out.write(help_text(r.diag.program_name));
      return 0;
    } else if (arg == "--licr") {
      r.licr_requested = true;
    } else if (arg == "--version") {
      r.std_out.write(format("This is %s, portable version 2.12/cyrillic-alt [19-Jul-2002].\n",
                             r.diag.program_name));
      return 0;
    } else if (!arg.empty() && arg[0] == '-') {
      for (std::size_t j = 1; j < arg.size(); ++j) {
        char letter = arg[j];
        switch (letter) {
          case 'c':
            r.options.compress_blanks = true;
            break;
          case 'g':
            r.options.german_sort = true;
            break;
          case 'i':
            r.options.read_stdin = true;
            break;
          case 'l':
            r.options.letter_order = true;
            break;
          case 'q':
            r.diag.verbose = false;
            break;
          case 'r':
            r.options.implicit_ranges = false;
            break;
          case 'z':
            swap_letter_order(r.charsets);
            break;
          case 'o':
          case 'p':
          case 's':
          case 't':
            if (next >= args.size()) fatal_stop(missing_argument_message(letter));
            take_argument(r, letter, args[next++]);
            break;
          default:
            fatal_stop("Unknown option -%c.\n", letter);
        }
      }
    } else {
      if (r.input_files.size() >= input_files_max) {
        fatal_stop("Too many input files (max %d).\n", static_cast<int>(input_files_max));
      }
      find_input(r, arg, nullptr);
      r.input_files.push_back(arg);
    }
    k = next;
  }
  return std::nullopt;
}

}  // namespace idxfmt
