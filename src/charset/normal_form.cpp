// Compatibility and canonical forms of UTF-8 keys, by ICU's normalizer, with the
// default-ignorable characters passed over.
#include "charset/normal_form.h"

#include "base/bytes.h"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>

#include <array>
#include <cstring>

#include "charset/collation.h"
#include "charset/utf8.h"

namespace idxfmt {

namespace {

bool ignorable(uint32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT) != 0;
}

bool changing(uint32_t c) {
  if (c < 0x80 || c >= lone_byte_base) return false;
  const auto u = static_cast<UChar32>(c);
  return ignorable(c) || u_getCombiningClass(u) != 0 ||
         u_getIntPropertyValue(u, UCHAR_NFKC_QUICK_CHECK) != UNORM_YES ||
         u_getIntPropertyValue(u, UCHAR_NFC_QUICK_CHECK) != UNORM_YES;
}

// The characters below U+0800 (one and two bytes in UTF-8), looked up by value.
constexpr uint32_t table_size = 0x800;
const std::array<bool, table_size> two_byte_table = [] {
  std::array<bool, table_size> t{};
  for (uint32_t c = 0; c < table_size; ++c) t[c] = changing(c);
  return t;
}();

const icu::Normalizer2& normalizer(bool compatibility) {
  UErrorCode err = U_ZERO_ERROR;
  const icu::Normalizer2* n = compatibility ? icu::Normalizer2::getNFKCInstance(err)
                                            : icu::Normalizer2::getNFCInstance(err);
  // ICU's data is linked into the program: the instances are always there.
  return *n;
}

// Appends the well-formed characters of a run that are not default-ignorable.
void append_visible(std::string_view run, std::string& out) {
  for (std::size_t pos = 0; pos < run.size();) {
    const utf8_char ch = decode_utf8(run, pos);
    if (ch.value < 0x80 || !ignorable(ch.value)) out.append(run.substr(pos, ch.length));
    pos += ch.length;
  }
}

// The form of the text: each run of well-formed characters without its ignorable ones,
// normalized; a byte that begins no well-formed sequence stays between the runs.
bool form_of(std::string_view text, std::string& out, bool compatibility) {
  if (!needs_normal_form(text)) return false;
  const icu::Normalizer2& n = normalizer(false);
  const icu::Normalizer2& nfkc = normalizer(true);
  std::string result;
  std::string run;
  std::string normalized;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = pos;
    while (end < text.size() && decode_utf8(text, end).value < lone_byte_base) {
      end += decode_utf8(text, end).length;
    }
    run.clear();
    append_visible(text.substr(pos, end - pos), run);
    if (compatibility) {
      // Punctuation, symbols and spaces keep their own form (№ is no letter N, a
      // no-break space no blank): only letters, digits and marks are read as what they
      // stand for, and the whole is then put in its canonical form.
      std::string mapped;
      for (std::size_t k = 0; k < run.size();) {
        const utf8_char ch = decode_utf8(run, k);
        const std::string_view one = std::string_view(run).substr(k, ch.length);
        k += ch.length;
        if (ch.value < 0x80 || is_symbol_char(ch.value)) {
          mapped.append(one);
          continue;
        }
        icu::StringByteSink<std::string> sink(&mapped);
        UErrorCode err = U_ZERO_ERROR;
        nfkc.normalizeUTF8(0, icu::StringPiece(one.data(), static_cast<int32_t>(one.size())),
                           sink, nullptr, err);
        if (U_FAILURE(err)) mapped.append(one);
      }
      run = std::move(mapped);
    }
    normalized.clear();
    icu::StringByteSink<std::string> sink(&normalized);
    UErrorCode err = U_ZERO_ERROR;
    n.normalizeUTF8(0, icu::StringPiece(run.data(), static_cast<int32_t>(run.size())), sink,
                    nullptr, err);
    if (U_FAILURE(err)) normalized = run;
    // A compatibility mapping may give an ignorable character again (U+FFA0 gives U+3164).
    append_visible(normalized, result);
    if (end < text.size()) result.push_back(text[end++]);
    pos = end;
  }
  if (result.empty() || result == text) return false;
  out = std::move(result);
  return true;
}

}  // namespace

bool normal_form_char(uint32_t c) {
  if (c < table_size) return two_byte_table[c];
  return changing(c);
}

bool needs_normal_form(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t pos = 0;
  while (pos < n) {
    // Eight bytes at a time while they hold ASCII and Cyrillic letters only.
    if (n - pos >= 8 && only_cyrillic_leads(load_word(p + pos))) {
      pos += 8;
      continue;
    }
    const unsigned char b = p[pos];
    if (b < 0x80) {
      ++pos;
    } else if ((b & 0xFE) == 0xD0 && pos + 1 < n && (p[pos + 1] & 0xC0) == 0x80) {
      // U+0400..U+047F, the Cyrillic letters: none of them changes.
      pos += 2;
    } else if (b >= 0xC2 && b <= 0xDF && pos + 1 < n && (p[pos + 1] & 0xC0) == 0x80) {
      if (two_byte_table[((b & 0x1Fu) << 6) | (p[pos + 1] & 0x3Fu)]) return true;
      pos += 2;
    } else {
      const utf8_char ch = decode_utf8(text, pos);
      if (changing(ch.value)) return true;
      pos += ch.length;
    }
  }
  return false;
}

bool compatibility_form(std::string_view text, std::string& out) { return form_of(text, out, true); }

bool canonical_form(std::string_view text, std::string& out) { return form_of(text, out, false); }

uint32_t compose_pair(uint32_t base, uint32_t mark) {
  const UChar32 c = normalizer(false).composePair(static_cast<UChar32>(base), static_cast<UChar32>(mark));
  return c < 0 ? 0 : static_cast<uint32_t>(c);
}

bool is_mark_or_ignorable(uint32_t c) {
  return c < lone_byte_base &&
         ((U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_M_MASK) != 0 || ignorable(c));
}

}  // namespace idxfmt
