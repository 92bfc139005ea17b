// Fuzz target: a document log through the starting-page search and computation.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "driver/start_page.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace idxfmt;
  std::string_view log(reinterpret_cast<const char*>(data), size);
  std::optional<std::string> page = find_last_page(log);
  for (start_page_mode_t mode : {start_page_mode_t::any, start_page_mode_t::odd,
                                 start_page_mode_t::even, start_page_mode_t::number}) {
    run_options o;
    o.start_page = true;
    o.start_page_mode = mode;
    o.start_page_text = page ? *page : std::string(log.substr(0, 40));
    std::string value = start_page_value(o);
    if (page && mode != start_page_mode_t::number) {
      // The next page has no leading zero and at least one digit.
      if (value.empty() || value[0] == '0') __builtin_trap();
    }
  }
  return 0;
}
