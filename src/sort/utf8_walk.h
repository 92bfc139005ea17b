// The -utf8 comparison walk over characters whose collation is a single element read
// from a table: ASCII and the two-byte characters (Latin with accents, Greek, Cyrillic,
// ...). The keys of most indexes are made of them only, and this walk orders two of
// them as the general walk over collation elements does, without decoding.
#pragma once

#include <cstdint>
#include <string_view>

#include "charset/code_page.h"

namespace idxfmt {

class utf8_walk_table {
 public:
  // The places of the set in force (after any -z swap).
  explicit utf8_walk_table(const code_page_tables& t);

  // compare_weighted over UTF-8 keys without letter_order: true, with the result's
  // sign in result, when the walk meets a differing place or the end of one key
  // before any character it does not know; false when the general walk must decide
  // (an unknown character, an accent, or both keys ending with equal places, which
  // the accent and case tie-breaks settle).
  bool compare(std::string_view x, std::string_view y, int& result) const;

 private:
  // The place of the character at i and where the next one begins; false when it is
  // not one this table knows, or an accent follows it.
  bool read(const unsigned char* p, std::size_t n, std::size_t& i, uint32_t& place) const;

  static constexpr uint32_t unknown = 0xFFFFFFFFu;
  uint32_t ascii_[0x80];
  // By the two bytes' payload, ((lead & 0x1F) << 6) | (second & 0x3F), for leads C2..DF.
  uint32_t two_byte_[0x800];
};

}  // namespace idxfmt
