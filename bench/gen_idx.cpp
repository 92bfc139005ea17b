// Deterministic generator of realistic raw index files for benchmarks and stress
// tests: a vocabulary of keys (Latin and Russian), sub-entries, encapsulators,
// explicit ranges, roman front-matter pages and composite chapter-page numbers.
//
//   idxfmt_gen [--entries N] [--keys K] [--sub PCT] [--encap PCT] [--range PCT]
//              [--roman PCT] [--composite PCT] [--cyrillic PCT] [--codepage alt|koi|win|utf8]
//              [--order random|sorted|reversed|one-key] [--seed S]
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct rng {
  uint64_t state;
  uint64_t next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint32_t below(uint32_t n) { return static_cast<uint32_t>(next() % n); }
  bool percent(int pct) { return below(100) < static_cast<uint32_t>(pct); }
};

// The Russian alphabet's lower-case letters in each code page, in alphabet order
// (а б в г д е ё ж з и й к л м н о п р с т у ф х ц ч ш щ ъ ы ь э ю я).
const unsigned char alt_lower[33] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xF1, 0xA6, 0xA7, 0xA8, 0xA9,
                                     0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF, 0xE0, 0xE1, 0xE2, 0xE3, 0xE4,
                                     0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF};
const unsigned char koi_lower[33] = {0xC1, 0xC2, 0xD7, 0xC7, 0xC4, 0xC5, 0xA3, 0xD6, 0xDA, 0xC9, 0xCA,
                                     0xCB, 0xCC, 0xCD, 0xCE, 0xCF, 0xD0, 0xD2, 0xD3, 0xD4, 0xD5, 0xC6,
                                     0xC8, 0xC3, 0xDE, 0xDB, 0xDD, 0xDF, 0xD9, 0xD8, 0xDC, 0xC0, 0xD1};

std::string russian_letter(const std::string& codepage, int k, bool upper) {
  if (codepage == "utf8") {
    unsigned cp = k == 6 ? 0x451 : (k < 6 ? 0x430 + k : 0x430 + k - 1);
    if (upper) cp = k == 6 ? 0x401 : cp - 0x20;
    return {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
  }
  unsigned char c;
  if (codepage == "koi") {
    c = koi_lower[k];
    if (upper) c = k == 6 ? 0xB3 : static_cast<unsigned char>(c + 0x20);
  } else if (codepage == "win") {
    c = k == 6 ? 0xB8 : static_cast<unsigned char>(0xE0 + (k < 6 ? k : k - 1));
    if (upper) c = k == 6 ? 0xA8 : static_cast<unsigned char>(c - 0x20);
  } else {
    c = alt_lower[k];
    if (upper) {
      if (k == 6) c = 0xF0;
      else c = static_cast<unsigned char>(0x80 + (k < 6 ? k : k - 1));
    }
  }
  return std::string(1, static_cast<char>(c));
}

// The first n letters of a word: in UTF-8 a Russian letter takes two bytes, so the
// UTF-8 twin of an index cuts its words where the 8-bit one does.
std::string first_letters(const std::string& w, std::size_t n, const std::string& codepage) {
  if (codepage != "utf8") return w.substr(0, n);
  std::size_t end = 0;
  for (std::size_t letters = 0; end < w.size() && letters < n; ++letters) {
    end += (static_cast<unsigned char>(w[end]) >= 0xC0) ? 2 : 1;
  }
  return w.substr(0, end);
}

std::string word(rng& r, bool cyrillic, const std::string& codepage) {
  static const char* syllables[] = {"al", "be", "co", "da", "en", "fi", "go", "ha", "in", "jo",
                                    "ka", "li", "mo", "nu", "or", "pa", "qu", "re", "si", "to",
                                    "un", "ve", "wa", "xe", "yo", "ze", "st", "th", "ch", "gr"};
  std::string w;
  int length = 2 + static_cast<int>(r.below(4));
  bool capital = r.percent(15);
  for (int k = 0; k < length; ++k) {
    if (cyrillic) {
      w += russian_letter(codepage, static_cast<int>(r.below(33)), capital && k == 0);
      w += russian_letter(codepage, static_cast<int>(r.below(33)), false);
    } else {
      std::string s = syllables[r.below(30)];
      if (capital && k == 0) s[0] = static_cast<char>(s[0] - 'a' + 'A');
      w += s;
    }
  }
  if (r.percent(10)) w += " " + first_letters(word(r, cyrillic, codepage), 4, codepage);
  return w;
}

std::string roman(int n) {
  static const std::pair<int, const char*> parts[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"},
                                                      {100, "c"},  {90, "xc"},  {50, "l"},  {40, "xl"},
                                                      {10, "x"},   {9, "ix"},   {5, "v"},   {4, "iv"},
                                                      {1, "i"}};
  std::string s;
  for (auto [v, t] : parts)
    while (n >= v) {
      s += t;
      n -= v;
    }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  long entries = 100000, keys = 20000;
  int sub = 30, encap = 5, range = 2, roman_pct = 3, composite = 5, cyrillic = 30;
  std::string codepage = "alt", order = "random";
  uint64_t seed = 1;
  for (int k = 1; k + 1 < argc; k += 2) {
    std::string opt = argv[k], val = argv[k + 1];
    if (opt == "--entries") entries = std::atol(val.c_str());
    else if (opt == "--keys") keys = std::max(1L, std::atol(val.c_str()));
    else if (opt == "--sub") sub = std::atoi(val.c_str());
    else if (opt == "--encap") encap = std::atoi(val.c_str());
    else if (opt == "--range") range = std::atoi(val.c_str());
    else if (opt == "--roman") roman_pct = std::atoi(val.c_str());
    else if (opt == "--composite") composite = std::atoi(val.c_str());
    else if (opt == "--cyrillic") cyrillic = std::atoi(val.c_str());
    else if (opt == "--codepage") codepage = val;
    else if (opt == "--order") order = val;
    else if (opt == "--seed") seed = std::strtoull(val.c_str(), nullptr, 10);
    else {
      std::fprintf(stderr, "unknown option %s\n", opt.c_str());
      return 2;
    }
  }
  rng r{seed};
  std::vector<std::string> vocabulary;
  vocabulary.reserve(static_cast<std::size_t>(keys));
  for (long k = 0; k < keys; ++k) {
    bool cyr = r.percent(cyrillic);
    std::string key = word(r, cyr, codepage);
    if (r.percent(sub)) key += "!" + word(r, cyr, codepage);
    if (r.percent(sub / 4)) key += "!" + word(r, cyr, codepage);
    vocabulary.push_back(key);
  }
  if (order == "sorted" || order == "reversed") {
    std::sort(vocabulary.begin(), vocabulary.end());
    if (order == "reversed") std::reverse(vocabulary.begin(), vocabulary.end());
  }
  static const char* encaps[] = {"textbf", "emph", "see{other}", "textit"};
  std::string line;
  for (long n = 0; n < entries; ++n) {
    std::size_t which;
    if (order == "one-key") which = 0;
    else if (order == "random") which = r.below(static_cast<uint32_t>(vocabulary.size()));
    else which = static_cast<std::size_t>(n * static_cast<long>(vocabulary.size()) / std::max(1L, entries));
    line = "\\indexentry{";
    line += vocabulary[which];
    if (r.percent(range)) {
      line += r.percent(50) ? "|(" : "|)";
    } else if (r.percent(encap)) {
      line += "|";
      line += encaps[r.below(4)];
    }
    line += "}{";
    if (r.percent(roman_pct)) {
      line += roman(1 + static_cast<int>(r.below(30)));
    } else if (r.percent(composite)) {
      line += std::to_string(1 + r.below(20)) + "-" + std::to_string(1 + r.below(60));
    } else {
      line += std::to_string(1 + r.below(2000));
    }
    line += "}\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
  return 0;
}
