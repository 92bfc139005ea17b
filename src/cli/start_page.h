// The starting page: the last page marker of the document log, and the page the
// index starts on.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/options.h"

namespace idxfmt {

// The digits after the last '[' of the log that is directly followed by a digit.
std::optional<std::string> find_last_page(std::string_view log);

// The page text to write: as typed in the number mode; otherwise the trailing digit
// run of start_page_text replaced by the next (any), next odd or next even page.
std::string start_page_value(const run_options& options);

}  // namespace idxfmt
