// The starting page: the last page marker of the document log, and the page the
// index starts on.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace idxfmt {

// How -p gave the starting page: a page as typed, or after the last page of the log.
enum class start_page_mode_t : int { number = -1, any = 0, odd = 1, even = 2 };

// The digits after the last '[' of the log that is directly followed by a digit.
std::optional<std::string> find_last_page(std::string_view log);

// The page text to write: as typed in the number mode; otherwise the trailing digit
// run of text (the log's last page) replaced by the next (any), next odd or next even page.
std::string start_page_value(start_page_mode_t mode, const std::string& text);

}  // namespace idxfmt
