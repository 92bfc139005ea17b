// The starting page: the document log is searched backwards for its last page
// marker, and the index starts on the next (odd, even) page, computed in decimal.
#include "cli/start_page.h"

namespace idxfmt {

static bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::optional<std::string> find_last_page(std::string_view log) {
  // The last '[' that is directly followed by a digit; a '[' as the very last byte
  // has no follower and does not count.
  for (std::size_t k = log.size(); k-- > 1;) {
    if (is_digit(log[k]) && log[k - 1] == '[') {
      std::size_t end = k;
      while (end < log.size() && is_digit(log[end])) ++end;
      return std::string(log.substr(k, end - k));
    }
  }
  return std::nullopt;
}

// Adds a small amount to a run of decimal digits without leading zeros.
static std::string add_to_decimal(std::string digits, int amount) {
  int carry = amount;
  for (std::size_t k = digits.size(); k-- > 0 && carry > 0;) {
    int v = (digits[k] - '0') + carry;
    digits[k] = static_cast<char>('0' + v % 10);
    carry = v / 10;
  }
  if (carry > 0) return std::string(1, static_cast<char>('0' + carry)) + digits;
  return digits;
}

std::string start_page_value(start_page_mode_t mode, const std::string& text) {
  if (mode == start_page_mode_t::number) return text;

  std::size_t run_start = text.size();
  while (run_start > 0 && is_digit(text[run_start - 1])) --run_start;
  std::string_view run = std::string_view(text).substr(run_start);
  std::size_t first = 0;
  while (first < run.size() && run[first] == '0') ++first;
  std::string value = first < run.size() ? std::string(run.substr(first)) : std::string(1, '0');

  bool value_is_odd = ((value.back() - '0') % 2) == 1;
  int step = 1;
  // The next page is value + 1; odd and even modes step once more when its parity
  // is the wrong one.
  if (mode == start_page_mode_t::odd && value_is_odd) step = 2;
  if (mode == start_page_mode_t::even && !value_is_odd) step = 2;
  return text.substr(0, run_start) + add_to_decimal(value, step);
}

}  // namespace idxfmt
