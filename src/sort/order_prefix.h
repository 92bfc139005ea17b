// Prefixes of keys' places in the order: 64 bits that decide most comparisons of main
// keys before the keys are read.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "charset/code_page.h"
#include "sort/order.h"

namespace idxfmt {

// A 64-bit prefix of a main key's place in the order: when the prefixes of two keys
// differ, they order the two keys as compare_keys does; equal prefixes decide nothing.
// With letter_order the prefix holds the characters the walk meets (one blank before
// each passed over); under UTF-8 with letter_order every prefix is zero.
class order_prefixes {
 public:
  // Without enabled every prefix is zero, and decides nothing.
  explicit order_prefixes(const order_context& ctx, bool enabled = true);
  uint64_t of(std::string_view key) const {
    return key.empty() ? 0 : of(key, key_class(key, utf8_));
  }
  // The same for a key whose class (key_class(key, utf8)) is known, as a record keeps
  // that of its main key.
  uint64_t of(std::string_view key, int32_t klass) const;
  // The order of a non-empty key's class (key_class(key, utf8) is klass): symbols (those
  // beginning with a digit last), numbers and letter keys, numbers last with german_sort.
  uint64_t class_byte(std::string_view key, int32_t klass) const;
  // --lang: the same from the key's class and its collation key.
  uint64_t of_collated(std::string_view key, int32_t klass, std::string_view collation_key) const;

 private:
  void build_utf8_ranks();
  uint8_t utf8_rank(uint32_t place, bool& gap) const;
  uint64_t utf8_ranks(std::string_view key) const;
  uint64_t letter_order_ranks(std::string_view key) const;

  // UTF-8: the sub-place at which the gap of a slot's unknown places begins.
  static constexpr uint32_t utf8_gap_sub = 0x80;
  // UTF-8: the two-byte sequences with a lead byte D0 or D1 (U+0400..U+047F).
  static constexpr uint32_t cyrillic_fast_size = 0x200;

  static uint64_t number_rest(std::string_view key);

  bool german_sort_;
  bool letter_order_;
  bool enabled_;
  bool utf8_;
  const code_page_tables& tables_;
  uint8_t rank_[256];
  // UTF-8: the known places and gap starts in order, with their ranks (from 1), and the
  // ranks of U+0400..U+047F by lead byte bit and second byte (0: take the general way).
  std::vector<uint32_t> utf8_places_;
  std::vector<uint8_t> utf8_place_ranks_;
  uint8_t cyrillic_rank_[cyrillic_fast_size] = {};
};

}  // namespace idxfmt
