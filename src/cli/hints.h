// The "Hint:" lines that say what to do about a failed run or a run that went wrong:
// the system's reason for a failed open, the option meant by a misspelled one, the
// style file meant by a name without ".yst", and a style file in another code page.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "charset/code_page.h"

namespace idxfmt {

// "Hint: NAME: REASON.\n" with the system's text for error number err; empty for 0.
std::string reason_hint(std::string_view name, int err);

// The reason hint for a file that could not be read: empty when the file is simply not
// there (the message says so already) or when nothing is wrong with it any more.
// regular_only: the run reads it only as a regular file (a device or a FIFO counts as
// not there, as the message says).
std::string unreadable_hint(const std::string& path, bool regular_only = false);

// "Hint: ARG is not an option; did you mean OPTION?" for a word that is no option of
// ours but comes close to one, compared without letter case and without the dashes
// before and inside its name (-utf-8, -UTF8, -lang=cs, --LANG=cs, --thread=4); next,
// when given, is the argument after it, taken as the value an option that needs one
// was meant to have. Empty when no option is near.
std::string option_word_hint(std::string_view arg, std::optional<std::string_view> next);

// The hint after "Unknown option -L." for the argument arg that holds the letter: the
// option arg comes closest to, as option_word_hint gives it; else, for a word beginning
// "--" or for -h, a pointer to --help; for any other letter nothing.
std::string unknown_option_hint(std::string_view program_name, std::string_view arg, char letter,
                                std::optional<std::string_view> next);

// For a group of option letters that spells an option of ours (-licr: -l -i -c -r),
// "Hint: -licr is read as -l -i -c -r; did you mean --licr?"; else empty.
std::string letter_group_hint(std::string_view arg);

// The hint for a style file whose text reads as written_in while the run reads in_force.
// path is the style file as found; shipped_styles, when known, is searched for a
// shipped style of the same language in the run's code page, which the hint then names.
std::string style_code_page_hint(const std::string& path, code_page written_in, code_page in_force,
                                 const std::optional<std::string>& shipped_styles);

// The bytes of a style file that its settings are made of: everything but comments (a
// "%" outside quotes, to the end of its line), so that a comment's text never decides
// what the style's text is written in.
std::string style_setting_bytes(std::string_view style_bytes);

}  // namespace idxfmt
