// Whole runs with -utf8 against runs of the same indexes in the 8-bit sets. An index and
// style file in ASCII give the same bytes with -utf8 as with the default set (every
// end-to-end case, and the shared corpus when it is there); a Russian index in CP1251,
// KOI8-R or CP866 gives, once its output is converted to UTF-8, exactly what its UTF-8
// twin gives with -utf8, in every mode. The corpus lives beside the repository
// (../shared/corpus) and is never copied into it; without it those tests are skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/test_support.h"

#ifndef IDXFMT_SOURCE_DIR
#error "IDXFMT_SOURCE_DIR must name the source tree"
#endif

namespace idxfmt {
namespace {

namespace fs = std::filesystem;
using testing_support::run_in_process;
using testing_support::scratch_dir;

const fs::path source_dir = IDXFMT_SOURCE_DIR;
const fs::path cases_dir = source_dir / "tests" / "cases";
const fs::path twins_dir = source_dir / "tests" / "code-pages";
const fs::path corpus_dir = source_dir / ".." / "shared" / "corpus";

using file_map = std::map<std::string, std::string>;

std::string read_file(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Every file below a directory, by its path relative to it.
file_map files_below(const fs::path& dir) {
  file_map files;
  if (!fs::is_directory(dir)) return files;
  for (const auto& item : fs::recursive_directory_iterator(dir)) {
    if (item.is_regular_file()) {
      files[fs::relative(item.path(), dir).generic_string()] = read_file(item.path());
    }
  }
  return files;
}

// What a run gives: exit status, standard output and error, the files it created.
struct outcome {
  int status = 0;
  std::string out;
  std::string err;
  file_map created;
};

// Runs the program in a fresh directory holding the given files.
outcome run_with_files(const file_map& files, const std::vector<std::string>& args,
                       const std::string& stdin_bytes = "", const char* indexstyle = nullptr) {
  scratch_dir dir;
  for (const auto& [name, bytes] : files) {
    const fs::path parent = fs::path(name).parent_path();
    if (!parent.empty()) fs::create_directories(parent);
    dir.write(name, bytes);
  }
  const file_map before = files_below(".");
  const testing_support::run_result r = run_in_process(args, stdin_bytes, indexstyle);
  outcome o{r.status, r.out, r.err, {}};
  for (const auto& [name, bytes] : files_below(".")) {
    if (before.count(name) == 0) o.created[name] = bytes;
  }
  return o;
}

void expect_same(const outcome& got, const outcome& expected, const std::string& what) {
  EXPECT_EQ(got.status, expected.status) << what;
  EXPECT_EQ(got.out, expected.out) << what;
  EXPECT_EQ(got.err, expected.err) << what;
  std::set<std::string> names;
  for (const auto& [name, bytes] : got.created) names.insert(name);
  for (const auto& [name, bytes] : expected.created) names.insert(name);
  for (const std::string& name : names) {
    auto g = got.created.find(name);
    auto e = expected.created.find(name);
    if (g == got.created.end()) {
      ADD_FAILURE() << what << ": " << name << " was not created";
    } else if (e == expected.created.end()) {
      ADD_FAILURE() << what << ": " << name << " was created, but not expected";
    } else {
      EXPECT_EQ(g->second, e->second) << what << ": " << name;
    }
  }
}

// ---- Code page conversion for the tests -----------------------------------------------
//
// The upper halves of the three code pages, as far as the test files use them: the
// Russian letters, and CP1251's em dash (found in the corpus). Any other byte from 0x80
// up is reported, so a conversion never passes a byte through unnoticed.

enum class eight_bit { cp1251, koi8r, cp866 };

// Splits a text of two-byte UTF-8 letters into its letters.
std::vector<std::string> letters_of(std::string_view text) {
  std::vector<std::string> letters;
  for (std::size_t k = 0; k + 1 < text.size(); k += 2) letters.emplace_back(text.substr(k, 2));
  return letters;
}

std::vector<std::string> high_half(eight_bit cp) {
  std::vector<std::string> table(128);
  auto place = [&table](int first, std::string_view letters) {
    for (const std::string& letter : letters_of(letters)) table[first++ - 0x80] = letter;
  };
  switch (cp) {
    case eight_bit::cp1251:
      place(0xC0, "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюя");
      place(0xA8, "Ё");
      place(0xB8, "ё");
      table[0x97 - 0x80] = "\xE2\x80\x94";
      break;
    case eight_bit::koi8r:
      place(0xC0, "юабцдефгхийклмнопярстужвьызшэщчъЮАБЦДЕФГХИЙКЛМНОПЯРСТУЖВЬЫЗШЭЩЧЪ");
      place(0xA3, "ё");
      place(0xB3, "Ё");
      break;
    case eight_bit::cp866:
      place(0x80, "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмноп");
      place(0xE0, "рстуфхцчшщъыьэюяЁё");
      break;
  }
  return table;
}

std::string to_utf8(std::string_view text, eight_bit cp) {
  const std::vector<std::string> table = high_half(cp);
  std::string out;
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out.push_back(c);
    } else if (table[b - 0x80].empty()) {
      ADD_FAILURE() << "no conversion for byte 0x" << std::hex << static_cast<int>(b);
      out.push_back(c);
    } else {
      out += table[b - 0x80];
    }
  }
  return out;
}

outcome to_utf8(const outcome& o, eight_bit cp) {
  outcome converted{o.status, to_utf8(o.out, cp), to_utf8(o.err, cp), {}};
  for (const auto& [name, bytes] : o.created) converted.created[name] = to_utf8(bytes, cp);
  return converted;
}

struct code_page_option {
  eight_bit cp;
  const char* name;    // in the fixture file names
  const char* option;  // the command-line option
};

const code_page_option eight_bit_sets[] = {
    {eight_bit::cp1251, "cp1251", "-win"},
    {eight_bit::koi8r, "koi8r", "-koi"},
    {eight_bit::cp866, "cp866", "-alt"},
};

// ---- End-to-end cases ----------------------------------------------------------------

struct e2e_case {
  std::string name;
  std::vector<std::string> args;
  std::string stdin_bytes;
  bool has_indexstyle = false;
  std::string indexstyle;
  bool other_environment = false;
  // The case needs what only the case runner gives: a starting folder of its own, or
  // the folder of the shipped styles beside the built program.
  bool runner_only = false;
  // The case's run gives a hint, which is about the code page its bytes are read in.
  bool gives_hint = false;
  file_map input;
  outcome expected;
};

std::vector<e2e_case> read_cases() {
  std::vector<e2e_case> cases;
  for (const auto& item : fs::directory_iterator(cases_dir)) {
    if (!item.is_directory()) continue;
    const fs::path dir = item.path();
    e2e_case c;
    c.name = dir.filename().string();
    c.args = testing_support::split_lines(read_file(dir / "args"));
    c.stdin_bytes = read_file(dir / "stdin");
    for (const std::string& line : testing_support::split_lines(read_file(dir / "env"))) {
      if (line.rfind("INDEXSTYLE=", 0) == 0) {
        c.has_indexstyle = true;
        c.indexstyle = line.substr(11);
      } else if (!line.empty()) {
        c.other_environment = true;
      }
    }
    c.input = files_below(dir / "input");
    const std::string status = read_file(dir / "expected" / "status");
    c.expected.status = status.empty() ? 0 : std::stoi(status);
    c.expected.out = read_file(dir / "expected" / "stdout");
    c.expected.err = read_file(dir / "expected" / "stderr");
    c.expected.created = files_below(dir / "expected" / "files");
    std::vector<const std::string*> texts = {&c.expected.out, &c.expected.err};
    for (const auto& [name, bytes] : c.expected.created) texts.push_back(&bytes);
    c.runner_only = fs::exists(dir / "cwd");
    for (const std::string* text : texts) {
      if (text->find("@SHIPPED_STYLES@") != std::string::npos) c.runner_only = true;
      if (text->find("\nHint: ") != std::string::npos) c.gives_hint = true;
    }
    if (c.runner_only) continue;
    cases.push_back(c);
  }
  std::sort(cases.begin(), cases.end(),
            [](const e2e_case& a, const e2e_case& b) { return a.name < b.name; });
  return cases;
}

bool case_is_ascii(const e2e_case& c) {
  if (!is_ascii(c.stdin_bytes)) return false;
  for (const std::string& a : c.args) {
    if (!is_ascii(a)) return false;
  }
  for (const auto& [name, bytes] : c.input) {
    if (!is_ascii(name) || !is_ascii(bytes)) return false;
  }
  // ASCII out as well: with --licr an ASCII index gains Russian letters in its headings.
  for (const auto& [name, bytes] : c.expected.created) {
    if (!is_ascii(bytes)) return false;
  }
  return true;
}

// The case's arguments with every code page option made -utf8, or -utf8 put first.
std::vector<std::string> with_utf8(const std::vector<std::string>& args) {
  std::vector<std::string> changed;
  bool replaced = false;
  for (const std::string& a : args) {
    if (a == "-alt" || a == "-koi" || a == "-win") {
      changed.push_back("-utf8");
      replaced = true;
    } else {
      changed.push_back(a);
    }
  }
  if (!replaced) changed.insert(changed.begin(), "-utf8");
  return changed;
}

outcome run_case(const e2e_case& c, const std::vector<std::string>& args, const file_map& input,
                 const std::string& stdin_bytes) {
  return run_with_files(input, args, stdin_bytes,
                        c.has_indexstyle ? c.indexstyle.c_str() : nullptr);
}

TEST(Utf8Runs, AsciiCasesGiveTheSameBytesWithUtf8) {
  const std::vector<e2e_case> cases = read_cases();
  ASSERT_FALSE(cases.empty()) << "no end-to-end cases under " << cases_dir;
  int ran = 0;
  for (const e2e_case& c : cases) {
    if (!case_is_ascii(c) || c.other_environment) continue;
    const std::vector<std::string> args = with_utf8(c.args);
    expect_same(run_case(c, args, c.input, c.stdin_bytes), c.expected, c.name);
    ++ran;
  }
  EXPECT_GT(ran, 0) << "no ASCII end-to-end cases under " << cases_dir;
}

// The cases written in CP1251, converted to UTF-8 and run with -utf8 for -win.
TEST(Utf8Runs, Cp1251CasesConvertedToUtf8) {
  int ran = 0;
  for (const e2e_case& c : read_cases()) {
    if (case_is_ascii(c) || c.gives_hint ||
        std::find(c.args.begin(), c.args.end(), "-win") == c.args.end()) {
      continue;
    }
    file_map input;
    for (const auto& [name, bytes] : c.input) input[name] = to_utf8(bytes, eight_bit::cp1251);
    const outcome got =
        run_case(c, with_utf8(c.args), input, to_utf8(c.stdin_bytes, eight_bit::cp1251));
    expect_same(got, to_utf8(c.expected, eight_bit::cp1251), c.name);
    ++ran;
  }
  EXPECT_GT(ran, 0) << "no CP1251 end-to-end cases under " << cases_dir;
}

// ---- Russian twins -------------------------------------------------------------------

struct mode {
  const char* name;
  std::vector<std::string> options;
  const char* style;  // fixture style, or null
};

const mode modes[] = {
    {"plain", {}, nullptr},
    {"-z", {"-z"}, nullptr},
    {"-zz", {"-zz"}, nullptr},
    {"-l", {"-l"}, nullptr},
    {"-c -l", {"-c", "-l"}, nullptr},
    {"-g", {"-g"}, "german"},
    {"-g -z", {"-g", "-z"}, "german"},
    {"headings 1", {}, "heads-up"},
    {"headings 1 -z", {"-z"}, "heads-up"},
    {"headings -1", {}, "heads-down"},
    {"headings -1 -l", {"-l"}, "heads-down"},
};

// Runs doc.idx (and doc.yst) once in an 8-bit set and once, as UTF-8, with -utf8.
// The files of one twin run: the raw index and, for a mode with a style, its fixture
// style in the 8-bit set and in UTF-8.
void twin_files(const code_page_option& set, const std::string& index,
                const std::string& utf8_index, const mode& m, file_map& eight, file_map& utf8) {
  eight = {{"doc.idx", index}};
  utf8 = {{"doc.idx", utf8_index}};
  if (m.style == nullptr) return;
  const std::string base = std::string(m.style) + ".";
  eight["doc.yst"] = read_file(twins_dir / (base + set.name + ".yst"));
  utf8["doc.yst"] = read_file(twins_dir / (base + "utf8.yst"));
}

void expect_twins_agree(const code_page_option& set, const file_map& eight_bit_files,
                        const file_map& utf8_files, const mode& m, const std::string& what) {
  std::vector<std::string> eight_args{"-q", set.option};
  std::vector<std::string> utf8_args{"-q", "-utf8"};
  for (const std::string& o : m.options) {
    eight_args.push_back(o);
    utf8_args.push_back(o);
  }
  eight_args.push_back("doc");
  utf8_args.push_back("doc");
  const outcome eight = run_with_files(eight_bit_files, eight_args);
  const outcome utf8 = run_with_files(utf8_files, utf8_args);
  EXPECT_EQ(eight.status, 0) << what << eight.err;
  EXPECT_EQ(eight.created.count("doc.ind"), 1u) << what;
  expect_same(utf8, to_utf8(eight, set.cp), what + " " + m.name);
}

TEST(Utf8Runs, RussianTwinsAgreeInEveryMode) {
  const std::string utf8_index = read_file(twins_dir / "terms.utf8.idx");
  ASSERT_FALSE(utf8_index.empty()) << "no fixture under " << twins_dir;
  for (const code_page_option& set : eight_bit_sets) {
    const std::string index = read_file(twins_dir / ("terms." + std::string(set.name) + ".idx"));
    // The committed twins were made with iconv; the conversion here must agree.
    ASSERT_EQ(to_utf8(index, set.cp), utf8_index) << set.name;
    for (const mode& m : modes) {
      file_map eight, utf8;
      twin_files(set, index, utf8_index, m, eight, utf8);
      if (m.style != nullptr) {
        const std::string base = std::string(m.style) + ".";
        ASSERT_FALSE(eight["doc.yst"].empty()) << base << set.name;
        ASSERT_EQ(to_utf8(eight["doc.yst"], set.cp), utf8["doc.yst"]) << base << set.name;
      }
      expect_twins_agree(set, eight, utf8, m, std::string(set.name) + " " + m.name);
    }
  }
}

// ---- The shared corpus ---------------------------------------------------------------

bool corpus_present() { return fs::is_directory(corpus_dir / "idx"); }

std::vector<fs::path> corpus_files(const fs::path& dir, std::string_view extension) {
  std::vector<fs::path> paths;
  if (!fs::is_directory(dir)) return paths;
  for (const auto& item : fs::directory_iterator(dir)) {
    if (item.is_regular_file() && item.path().extension() == extension) {
      paths.push_back(item.path());
    }
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

TEST(Utf8Runs, CorpusAsciiFilesGiveTheSameBytesWithUtf8) {
  if (!corpus_present()) GTEST_SKIP() << "../shared/corpus not found";
  std::vector<fs::path> ascii_indexes;
  for (const fs::path& idx : corpus_files(corpus_dir / "idx", ".idx")) {
    const std::string bytes = read_file(idx);
    if (!is_ascii(bytes)) continue;
    ascii_indexes.push_back(idx);
    const file_map files{{"doc.idx", bytes}};
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, {"-z"}, {"-l"}, {"-c"}}) {
      std::vector<std::string> args = options;
      args.push_back("doc");
      const outcome plain = run_with_files(files, args);
      args.insert(args.begin(), "-utf8");
      expect_same(run_with_files(files, args), plain, idx.filename().string());
    }
  }
  // Documents with their own style file, picked up as doc.yst.
  if (fs::is_directory(corpus_dir / "pairs")) {
    for (const auto& item : fs::directory_iterator(corpus_dir / "pairs")) {
      const file_map files = files_below(item.path());
      if (files.count("doc.idx") == 0) continue;
      if (!std::all_of(files.begin(), files.end(),
                       [](const auto& file) { return is_ascii(file.second); })) {
        continue;
      }
      expect_same(run_with_files(files, {"-utf8", "doc"}), run_with_files(files, {"doc"}),
                  "pairs/" + item.path().filename().string());
    }
  }
  // The style files from packages and documents, each with two of the indexes.
  ASSERT_FALSE(ascii_indexes.empty());
  for (const fs::path& style : corpus_files(corpus_dir / "styles", ".yst")) {
    const std::string style_bytes = read_file(style);
    if (!is_ascii(style_bytes)) continue;
    for (std::size_t k = 0; k < ascii_indexes.size() && k < 2; ++k) {
      const file_map files{{"doc.idx", read_file(ascii_indexes[k])}, {"s.yst", style_bytes}};
      for (const char* g : {"-q", "-g"}) {
        expect_same(run_with_files(files, {"-utf8", g, "-s", "s.yst", "doc"}),
                    run_with_files(files, {g, "-s", "s.yst", "doc"}),
                    style.filename().string() + " " + g + " " +
                        ascii_indexes[k].filename().string());
      }
    }
  }
}

// The corpus's Russian indexes in each 8-bit code page against their UTF-8 conversion.
TEST(Utf8Runs, CorpusRussianIndexesAgreeWithTheirUtf8Twins) {
  if (!corpus_present()) GTEST_SKIP() << "../shared/corpus not found";
  int found = 0;
  for (const fs::path& idx : corpus_files(corpus_dir / "idx", ".idx")) {
    const std::string name = idx.stem().string();
    for (const code_page_option& set : eight_bit_sets) {
      const std::string suffix = std::string("-") + set.name;
      if (!name.ends_with(suffix)) continue;
      ++found;
      const std::string index = read_file(idx);
      const std::string utf8_index = to_utf8(index, set.cp);
      // Where the corpus has the UTF-8 twin itself, it is the same text.
      const fs::path twin =
          corpus_dir / "idx" / (name.substr(0, name.size() - suffix.size()) + "-utf8.idx");
      if (set.cp == eight_bit::cp1251 && fs::exists(twin)) {
        EXPECT_EQ(utf8_index, read_file(twin)) << twin;
      }
      for (const mode& m : modes) {
        file_map eight, utf8;
        twin_files(set, index, utf8_index, m, eight, utf8);
        expect_twins_agree(set, eight, utf8, m, name + " " + m.name);
      }
    }
  }
  EXPECT_GT(found, 0) << "no Russian indexes in 8-bit code pages in the corpus";
}

// Every corpus index, whatever its encoding (UTF-8 in many languages, CJK, LICR), runs
// to its end with -utf8 and writes its index and transcript.
TEST(Utf8Runs, EveryCorpusIndexRunsWithUtf8) {
  if (!corpus_present()) GTEST_SKIP() << "../shared/corpus not found";
  for (const fs::path& idx : corpus_files(corpus_dir / "idx", ".idx")) {
    for (const char* z : {"-q", "-z"}) {
      const outcome o = run_with_files({{"doc.idx", read_file(idx)}}, {"-q", "-utf8", z, "doc"});
      EXPECT_EQ(o.status, 0) << idx << " " << z << o.err;
      EXPECT_EQ(o.err, "") << idx;
      const auto ilg = o.created.find("doc.ilg");
      ASSERT_NE(ilg, o.created.end()) << idx;
      EXPECT_NE(ilg->second.find("Transcript written in doc.ilg.\n"), std::string::npos) << idx;
    }
  }
}

}  // namespace
}  // namespace idxfmt
