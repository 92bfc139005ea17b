// Fuzz target: a document log through the starting-page search and computation,
// each checked against a plain forward reading of the same rules.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/start_page.h"
#include "fuzz_common.h"

namespace {

using idxfmt::start_page_mode_t;
using idxfmt::fuzzing::check;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The digits after the last '[' that a digit follows, read front to back.
std::optional<std::string> last_marker(std::string_view log) {
  std::optional<std::size_t> found;
  for (std::size_t k = 0; k + 1 < log.size(); ++k) {
    if (log[k] == '[' && is_digit(log[k + 1])) found = k + 1;
  }
  if (!found) return std::nullopt;
  std::size_t end = *found;
  while (end < log.size() && is_digit(log[end])) ++end;
  return std::string(log.substr(*found, end - *found));
}

// One more than a decimal number written without leading zeros.
std::string plus_one(std::string digits) {
  std::size_t k = digits.size();
  while (k > 0 && digits[k - 1] == '9') digits[--k] = '0';
  if (k == 0) return "1" + digits;
  ++digits[k - 1];
  return digits;
}

// The page after the trailing digit run of text, in the given mode; the text before
// the run is kept.
std::string next_page(const std::string& text, start_page_mode_t mode) {
  std::size_t run = text.size();
  while (run > 0 && is_digit(text[run - 1])) --run;
  std::string digits = text.substr(run);
  digits.erase(0, digits.find_first_not_of('0'));
  if (digits.empty()) digits = "0";
  std::string n = plus_one(digits);
  bool odd = (n.back() - '0') % 2 == 1;
  if ((mode == start_page_mode_t::odd && !odd) || (mode == start_page_mode_t::even && odd)) {
    n = plus_one(n);
  }
  return text.substr(0, run) + n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace idxfmt;
  std::string_view log(reinterpret_cast<const char*>(data), size);
  std::optional<std::string> page = find_last_page(log);
  check(page == last_marker(log), "the log search found another marker");

  // The digits found, or (as the -p argument of a number) any text at all.
  const std::string text = page ? *page : std::string(log.substr(0, 64));
  for (start_page_mode_t mode : {start_page_mode_t::any, start_page_mode_t::odd,
                                 start_page_mode_t::even, start_page_mode_t::number}) {
    std::string value = start_page_value(mode, text);
    if (mode == start_page_mode_t::number) {
      check(value == text, "a page given as a number is not written as typed");
    } else {
      check(value == next_page(text, mode), "the starting page differs");
    }
  }
  return 0;
}
