// Fuzz target: a style file through the reader, then a small index through the
// scanner, the sort and the writer under the style it produced.
#include "fuzz_common.h"
#include "style/style_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace idxfmt;
  fuzzing::pipeline p;
  p.d.style_path = "fuzz.yst";
  read_style_file(p.d, p.style, p.charsets.tables(),
                  std::string_view(reinterpret_cast<const char*>(data), size));
  static const char raw[] =
      "\\indexentry{alpha|(}{1}\n\\indexentry{alpha!beta@Beta}{2}\n\\indexentry{alpha|)}{4}\n"
      "\\indexentry{3}{iv}\n\\indexentry{!x|textbf}{2-3}\n\\indexentry{Zeta}{B}\n"
      "\\indexentry{zeta}{7}\n\\indexentry{zeta}{8}\n\\indexentry{zeta}{9}\n"
      "\\indexentry{a!b!c!d}{10}\n";
  p.index(raw);
  // The same lines in the raw format characters the style file may have chosen.
  std::string own;
  for (const char* line : {"k1", "k2!s", "k3|e", "k3|(", "k3|)"}) {
    own += p.style.keyword;
    own += p.style.arg_open;
    for (const char* c = line; *c != 0; ++c) {
      char ch = *c;
      if (ch == '!') ch = p.style.level;
      if (ch == '|') ch = p.style.encap;
      if (ch == '(') ch = p.style.range_open;
      if (ch == ')') ch = p.style.range_close;
      own += ch;
    }
    own += p.style.arg_close;
    own += p.style.arg_open;
    own += "12";
    own += p.style.arg_close;
    own += '\n';
  }
  fuzzing::pipeline q;
  q.style = p.style;
  q.index(own);
  return 0;
}
