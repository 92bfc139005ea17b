// Hints for an input read the wrong way. UTF-8 is recognised by its form; an 8-bit
// code page by how Russian the bytes from 0x80 up read in it (a letter-frequency
// score); LaTeX's letter forms by their names.
#include "input/reading_hint.h"

#include <cmath>

#include "base/bytes.h"
#include "base/format.h"
#include "input/licr.h"

namespace idxfmt {

namespace {

// How often each Russian letter occurs in Russian text, in per cent, in alphabet order
// (а б в г д е ё ж з и й к л м н о п р с т у ф х ц ч ш щ ъ ы ь э ю я): the letter
// frequencies of the Russian National Corpus (O. N. Lyashevskaya, S. A. Sharov,
// "Frequency dictionary of modern Russian", 2009).
constexpr double russian_letter_percent[33] = {
    8.01, 1.59, 4.54, 1.70, 2.98, 8.45, 0.04, 0.94, 1.65, 7.35, 1.21,
    3.49, 4.40, 3.21, 6.70, 10.97, 2.81, 4.73, 5.47, 6.26, 2.62, 0.26,
    0.97, 0.48, 1.44, 0.73, 0.36, 0.04, 1.90, 1.74, 0.32, 0.64, 2.01,
};

// The Cyrillic letters of a code page that are not Russian (Ukrainian and Belarusian
// ones) count as rarer letters, so that a Ukrainian text reads as text too.
constexpr double other_letter_percent = 1.0;
// A byte that is no letter in a code page: punctuation, box drawing, and whatever
// another code page's letters become.
constexpr double non_letter_percent = 0.01;
// Index keys often begin with a capital: one letter in five is taken as upper case.
constexpr double upper_case_share = 0.2;

// The decision, from indexes of real Russian documents in CP866, KOI8-R and CP1251:
// read in its own code page, their text scores about -3.4 per byte (natural log); read
// in either wrong 8-bit code page it scores at least 1.8 less, and UTF-8 Russian text
// scores -6.5 or less in every 8-bit code page. A code page is suggested when the text
// scores at least min_score in it and, when an 8-bit code page is in force, at least
// min_lead more than in that one: half the smallest lead of a right reading, so that
// right readings stay far from a hint and wrong ones clearly get it.
constexpr double min_score = -4.5;
constexpr double min_lead = 0.9;
// Russian words are runs of several letters; a Western text in an 8-bit code page has
// an accented letter here and there between ASCII letters (runs of one byte).
constexpr double min_mean_run = 3.0;

constexpr uint8_t cp1251_other_upper[] = {0xA1, 0xA5, 0xAA, 0xAF, 0xB2};  // Ў Ґ Є Ї І
constexpr uint8_t cp1251_other_lower[] = {0xA2, 0xB3, 0xB4, 0xBA, 0xBF};  // ў і ґ є ї
constexpr uint8_t cp866_other_upper[] = {0xF2, 0xF4, 0xF6};               // Є Ї Ў
constexpr uint8_t cp866_other_lower[] = {0xF3, 0xF5, 0xF7};               // є ї ў

constexpr code_page eight_bit_sets[] = {code_page::alt, code_page::koi, code_page::win};

// The characters beyond ASCII counted in well-formed UTF-8 text once a Cyrillic letter is
// among them.
constexpr uint64_t cyrillic_characters_counted = 16;

bool contains(const uint8_t* first, std::size_t count, uint8_t b) {
  for (std::size_t k = 0; k < count; ++k) {
    if (first[k] == b) return true;
  }
  return false;
}

// The log-likelihood of byte b (0x80 and up) as a character of Russian text in cp.
double byte_score(code_page cp, uint8_t b) {
  const code_page_tables& t = builtin_tables(cp);
  const double upper = std::log(upper_case_share);
  const double lower = std::log(1.0 - upper_case_share);
  const int32_t weight = t.sort_weights[b];
  if (weight >= 401 && weight <= 433) {
    return std::log(russian_letter_percent[weight - 401] / 100.0) +
           (t.letter_flags[b] != 0 ? upper : lower);
  }
  const double other = std::log(other_letter_percent / 100.0);
  if (cp == code_page::win) {
    if (contains(cp1251_other_upper, sizeof cp1251_other_upper, b)) return other + upper;
    if (contains(cp1251_other_lower, sizeof cp1251_other_lower, b)) return other + lower;
  } else if (cp == code_page::alt) {
    if (contains(cp866_other_upper, sizeof cp866_other_upper, b)) return other + upper;
    if (contains(cp866_other_lower, sizeof cp866_other_lower, b)) return other + lower;
  }
  return std::log(non_letter_percent / 100.0);
}

// Whether every byte from 0x80 up counted in counts is a letter in cp: a Russian letter
// or one of the other Cyrillic letters it holds.
bool all_letters(code_page cp, const uint64_t* counts) {
  const code_page_tables& t = builtin_tables(cp);
  for (int b = 0; b < 128; ++b) {
    if (counts[b] == 0) continue;
    const auto byte = static_cast<uint8_t>(0x80 + b);
    const int32_t weight = t.sort_weights[byte];
    if (weight >= 401 && weight <= 433) continue;
    if (cp == code_page::win &&
        (contains(cp1251_other_upper, sizeof cp1251_other_upper, byte) ||
         contains(cp1251_other_lower, sizeof cp1251_other_lower, byte))) {
      continue;
    }
    if (cp == code_page::alt &&
        (contains(cp866_other_upper, sizeof cp866_other_upper, byte) ||
         contains(cp866_other_lower, sizeof cp866_other_lower, byte))) {
      continue;
    }
    return false;
  }
  return true;
}

// A Cyrillic letter in Unicode: the Cyrillic block without its signs and combining marks.
bool cyrillic_letter(uint32_t c) { return c >= 0x400 && c <= 0x4FF && !(c >= 0x482 && c <= 0x489); }

}  // namespace

const char* encoding_name(code_page cp) {
  switch (cp) {
    case code_page::alt: return "CP866";
    case code_page::koi: return "KOI8-R";
    case code_page::win: return "CP1251";
    case code_page::utf8: break;
  }
  return "UTF-8";
}

const char* code_page_option(code_page cp) {
  switch (cp) {
    case code_page::alt: return "-alt";
    case code_page::koi: return "-koi";
    case code_page::win: return "-win";
    case code_page::utf8: break;
  }
  return "-utf8";
}

void reading_survey::count_high_bytes_before(std::size_t pos) {
  utf8_valid_ = false;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes_.data());
  high_total_ = 0;
  high_runs_ = 0;
  bool previous_high = false;
  for (std::size_t k = 0; k < pos; ++k) {
    const bool high = data[k] >= 0x80;
    if (high) {
      ++high_counts_[data[k] - 0x80];
      ++high_total_;
      if (!previous_high) ++high_runs_;
    }
    previous_high = high;
  }
  // The byte at pos, from 0x80 up, begins a run or goes on with one.
  if (!previous_high) ++high_runs_;
}

std::size_t reading_survey::walk_utf8_text(std::size_t pos, std::size_t end) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes_.data());
  while (pos < end) {
    // ASCII and two-byte characters in long stretches, any other character by the
    // decoder.
    pos += ascii_and_two_byte_utf8_prefix_length(data + pos, data + end);
    if (pos >= end) break;
    const utf8_char ch = decode_utf8(bytes_, pos);
    if (ch.value >= lone_byte_base) {
      count_high_bytes_before(pos);
      break;
    }
    pos += ch.length;
  }
  return pos;
}

void reading_survey::advance(std::size_t end) {
  if (end > bytes_.size()) end = bytes_.size();
  const auto* data = reinterpret_cast<const unsigned char*>(bytes_.data());
  // The place and the flags are kept in locals while the bytes are walked.
  std::size_t pos = pos_;
  bool previous_high = previous_high_;
  bool utf8_cyrillic = utf8_cyrillic_;
  uint64_t utf8_characters = utf8_characters_;
  // Once a Cyrillic letter and a few characters beyond ASCII have been met, nothing
  // more is counted: their bytes already show whether they are letters of an 8-bit
  // code page (Cyrillic in UTF-8 never is, but for a word or two).
  auto done_counting = [&] { return utf8_cyrillic && utf8_characters >= cyrillic_characters_counted; };
  // Once a Cyrillic letter has been met in well-formed UTF-8, only whether the text stays
  // well-formed is looked at.
  auto walk_utf8 = [&] {
    pos = walk_utf8_text(pos, end);
    // Stopped at a broken sequence: the run of bytes from 0x80 up that it lies in has
    // been counted.
    if (!utf8_valid_) previous_high = true;
  };
  if (utf8_valid_ && done_counting()) walk_utf8();
  while (pos < end) {
    // A run of plain ASCII at once.
    const std::size_t ascii = ascii_prefix_length(data + pos, data + end);
    if (ascii != 0) previous_high = false;
    pos += ascii;
    if (pos >= end) break;
    if (!previous_high) ++high_runs_;
    previous_high = true;
    // While the text is well-formed UTF-8 the byte counts are not needed; they are
    // made, for the bytes read so far, when the first broken sequence shows up.
    if (utf8_valid_) {
      // No Cyrillic letter yet (walk_utf8 takes the text from the first one on): a run
      // of two-byte characters (most alphabets) without the full decoder, one by one,
      // counting the bytes, which the verdict reads if no Cyrillic letter comes.
      const std::size_t run_start = pos;
      while (pos < end && pos + 1 < bytes_.size() && two_byte_utf8_at(data + pos)) {
        if (!done_counting()) {
          if (cyrillic_letter(((data[pos] & 0x1Fu) << 6) | (data[pos + 1] & 0x3Fu))) {
            utf8_cyrillic = true;
          }
          ++utf8_counts_[data[pos] - 0x80];
          ++utf8_counts_[data[pos + 1] - 0x80];
          ++utf8_characters;
        }
        pos += 2;
      }
      if (pos != run_start) {
        high_total_ += pos - run_start;
        if (done_counting()) walk_utf8();
        continue;
      }
      const utf8_char ch = decode_utf8(bytes_, pos);
      if (ch.value < lone_byte_base) {
        if (!done_counting()) {
          for (std::size_t k = pos; k < pos + ch.length; ++k) ++utf8_counts_[data[k] - 0x80];
          ++utf8_characters;
          if (cyrillic_letter(ch.value)) utf8_cyrillic = true;
        }
        high_total_ += ch.length;
        pos += ch.length;
        if (done_counting()) walk_utf8();
        continue;
      }
      count_high_bytes_before(pos);
    }
    // The rest of the run, counted byte by byte.
    const std::size_t run_start = pos;
    const std::size_t run = high_prefix_length(data + pos, data + end);
    for (std::size_t k = pos; k < pos + run; ++k) ++high_counts_[data[k] - 0x80];
    pos += run;
    high_total_ += pos - run_start;
  }
  pos_ = pos;
  previous_high_ = previous_high;
  utf8_cyrillic_ = utf8_cyrillic;
  utf8_characters_ = utf8_characters;
  // Letter forms: a backslash with a known letter name after it.
  // A form begins \cyr, \CYR, \IeC or \' (what licr_form_at looks at first): most
  // backslashes (the keyword's, a command's) are passed over without a call.
  static constexpr unsigned char form_starts[4] = {'c', 'C', 'I', '\''};
  while (!licr_found_ && licr_pos_ < end) {
    const unsigned char* hit = find_byte_followed_by(data + licr_pos_, data + end,
                                                     data + bytes_.size(), '\\', form_starts);
    if (hit == data + end) {
      licr_pos_ = end;
      break;
    }
    const auto at = static_cast<std::size_t>(hit - data);
    licr_found_ = licr_form_at(bytes_, at);
    licr_pos_ = at + 1;
  }
}

namespace {

// The best 8-bit reading of bytes from 0x80 up counted in counts (total of them, in
// runs runs): the code page that reads them as the most Russian text, if any reads
// them as text at all, with its score and the score of each code page.
struct eight_bit_reading {
  std::optional<code_page> best;
  double score[code_page_count] = {};
};

eight_bit_reading read_as_eight_bit(const uint64_t* counts, uint64_t total, uint64_t runs) {
  eight_bit_reading reading;
  const double mean_run = static_cast<double>(total) / static_cast<double>(runs);
  if (mean_run < min_mean_run) return reading;
  for (code_page cp : eight_bit_sets) {
    double sum = 0;
    for (int b = 0; b < 128; ++b) {
      if (counts[b] != 0) {
        sum += static_cast<double>(counts[b]) * byte_score(cp, static_cast<uint8_t>(0x80 + b));
      }
    }
    reading.score[static_cast<int>(cp)] = sum / static_cast<double>(total);
  }
  code_page best = code_page::alt;
  for (code_page cp : eight_bit_sets) {
    if (reading.score[static_cast<int>(cp)] > reading.score[static_cast<int>(best)]) best = cp;
  }
  if (reading.score[static_cast<int>(best)] >= min_score) reading.best = best;
  return reading;
}

}  // namespace

reading_hints reading_survey::verdict(code_page in_force, bool licr_on) const {
  reading_hints hints;
  hints.licr_forms = licr_found_ && !licr_on;
  if (byte_order_mark_ && in_force != code_page::utf8) {
    hints.text_code_page = code_page::utf8;
    return hints;
  }
  if (high_total_ == 0) return hints;
  const uint64_t* counts = high_counts_;
  if (utf8_valid_) {
    // Well-formed UTF-8 with bytes from 0x80 up is UTF-8 text, whatever its script,
    // unless it reads as 8-bit text. Short words of Russian letters can be well-formed
    // UTF-8 by chance (ЁйУй in CP866 is one four-byte character, её in KOI8-R is ţ and
    // пё is У), but they are letters of their own code page; one accented letter of a
    // Western index (É, C3 89) is letters in none. So text with a Cyrillic letter in
    // UTF-8, and a single character, are UTF-8 text unless they are letters of the code
    // page in force (and the character does not read as Russian in another one); two
    // characters or more of other scripts are UTF-8 text unless they read as Russian
    // or are letters of KOI8-R or CP1251 in force.
    if (in_force == code_page::utf8) return hints;
    counts = utf8_counts_;
    bool utf8_text = false;
    if (utf8_cyrillic_) {
      utf8_text = !all_letters(in_force, counts);
    } else if (utf8_characters_ >= 2) {
      // Letters of KOI8-R or CP1251 are seldom UTF-8's continuation bytes (0x80 to
      // 0xBF), so that text of their letters that is well-formed UTF-8 is theirs; most
      // of CP866's letters are such bytes.
      utf8_text = !read_as_eight_bit(counts, high_total_, high_runs_).best &&
                  !(in_force != code_page::alt && all_letters(in_force, counts));
    } else if (utf8_characters_ == 1) {
      utf8_text = !all_letters(in_force, counts) && !read_as_eight_bit(counts, high_total_, high_runs_).best;
    }
    if (utf8_text) {
      hints.text_code_page = code_page::utf8;
      return hints;
    }
  }
  const eight_bit_reading reading = read_as_eight_bit(counts, high_total_, high_runs_);
  if (!reading.best || *reading.best == in_force) return hints;
  const code_page best = *reading.best;
  if (in_force != code_page::utf8 &&
      reading.score[static_cast<int>(best)] - reading.score[static_cast<int>(in_force)] < min_lead) {
    return hints;
  }
  hints.text_code_page = best;
  return hints;
}

reading_hints find_reading_hints(std::string_view bytes, code_page in_force, bool licr_on) {
  reading_survey survey(bytes);
  survey.advance(bytes.size());
  return survey.verdict(in_force, licr_on);
}

std::string reading_hint_lines(std::string_view name, const reading_hints& hints) {
  const std::string file_name = printable_text(name);
  std::string lines;
  if (hints.text_code_page) {
    lines.append("Hint: ").append(file_name).append(" looks like ");
    lines.append(encoding_name(*hints.text_code_page)).append(" text; run with ");
    lines.append(code_page_option(*hints.text_code_page)).append(".\n");
  }
  if (hints.licr_forms) {
    lines.append("Hint: ").append(file_name);
    lines.append(" holds LaTeX letter forms such as \\cyra; run with --licr.\n");
  }
  return lines;
}

}  // namespace idxfmt
