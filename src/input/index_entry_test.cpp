// Entry records: the values of a new record, the entry list in input order, and the
// classification of keys as numbers, symbols and letter keys.
#include "input/index_entry.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace idxfmt {
namespace {

// One block holds the page and then the keys, whichever of the two is stored first and
// however often either is stored again: the usual order (keys, then the page) grows the
// keys' block in place, the others take a new block.
TEST(IndexEntry, TextBlocksKeepEveryFieldInAnyOrder) {
  enum step { keys, page, other_page, other_keys, unrelated };
  const std::vector<std::vector<step>> orders = {
      {keys, page},       {page, keys},          {keys, other_page, page},
      {keys, page, page}, {other_keys, page, keys}, {keys, unrelated, page},
      {keys},             {page}};
  const std::string long_text(300, 'k');
  for (bool long_keys : {false, true}) {
    const std::string_view first = long_keys ? std::string_view(long_text) : "apple";
    const std::string_view sort[key_levels] = {first, "", "x", "yy"};
    const std::string_view actual[key_levels] = {"", "Red", "", "Z"};
    const std::string_view other[key_levels] = {"zz", "", "", ""};
    page_number roman;
    roman.fields[0] = 3;
    roman.fields[1] = -7;
    roman.field_count = 2;
    roman.page_type = 1;
    page_number arabic;
    arabic.fields[0] = 12345;
    arabic.field_count = 1;
    arabic.page_type = 0;
    for (std::size_t o = 0; o < orders.size(); ++o) {
      entry_store store;
      index_entry e;
      bool has_keys = false;
      bool has_page = false;
      for (step s : orders[o]) {
        switch (s) {
          case keys: set_key_texts(store, e, sort, actual, "textbf"); has_keys = true; break;
          case other_keys: set_key_texts(store, e, other, other, ""); break;
          case page: set_page(store, e, "III-7", roman); has_page = true; break;
          case other_page: set_page(store, e, "12345", arabic); break;
          case unrelated: store.texts.copy("between"); break;
        }
      }
      const std::string where = "order " + std::to_string(o) + (long_keys ? " long" : " short");
      for (int level = 0; level < key_levels; ++level) {
        EXPECT_EQ(e.sort_key(level), has_keys ? sort[level] : "") << where;
        EXPECT_EQ(e.actual_key(level), has_keys ? actual[level] : "") << where;
      }
      EXPECT_EQ(e.encap_text(), has_keys ? "textbf" : "") << where;
      EXPECT_EQ(e.long_keys, has_keys && long_keys) << where;
      if (!has_page) continue;
      EXPECT_EQ(e.page_text(), "III-7") << where;
      ASSERT_EQ(e.field_count, 2) << where;
      EXPECT_EQ(e.page_fields()[0], 3) << where;
      EXPECT_EQ(e.page_fields()[1], -7) << where;
      EXPECT_EQ(e.page_type, 1) << where;
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(e.page_fields()) % alignof(int32_t), 0u) << where;
    }
  }
}

// A page stored where the arena's block ends: the keys' block cannot grow there, and the
// entry takes a block in the next one.
TEST(IndexEntry, PageAtTheEndOfAnArenaBlock) {
  const std::string_view sort[key_levels] = {"key", "", "", ""};
  const std::string_view actual[key_levels] = {"", "", "", ""};
  page_number page;
  page.fields[0] = 9;
  page.field_count = 1;
  for (std::size_t fill = 0; fill < 64; ++fill) {
    entry_store store;
    store.texts.copy("x");  // the first block
    // fill + 7 bytes are left in the block: room for the page or not, by fill.
    store.texts.allocate_bytes((std::size_t{16} << 10) - 1 - fill - 7);
    index_entry e;
    set_key_texts(store, e, sort, actual, "");
    set_page(store, e, "9", page);
    EXPECT_EQ(e.sort_key(0), "key") << fill;
    EXPECT_EQ(e.page_text(), "9") << fill;
    EXPECT_EQ(e.page_fields()[0], 9) << fill;
  }
}

// Key texts of every length up to past two words, the same or differing in one byte at
// each place, or the same bytes split into levels differently.
TEST(IndexEntry, SameKeyTextsAtEveryLengthAndPlace) {
  entry_store store;
  page_number page;
  page.field_count = 1;
  auto make = [&](const std::string& main, const std::string& sub) {
    index_entry e;
    set_page(store, e, "1", page);
    const std::string_view sort[key_levels] = {main, sub, "", ""};
    const std::string_view actual[key_levels] = {"", "", "", ""};
    set_key_texts(store, e, sort, actual, "");
    return e;
  };
  for (std::size_t n = 1; n <= 20; ++n) {
    std::string text;
    for (std::size_t k = 0; k < n; ++k) text += static_cast<char>('a' + k);
    const index_entry base = make(text, "");
    EXPECT_TRUE(same_key_texts(base, make(text, ""))) << n;
    for (std::size_t at = 0; at < n; ++at) {
      std::string other = text;
      other[at] = 'Z';
      EXPECT_FALSE(same_key_texts(base, make(other, ""))) << n << " at " << at;
    }
    if (n >= 2) {
      // The same bytes, the last one a subentry.
      EXPECT_FALSE(same_key_texts(base, make(text.substr(0, n - 1), text.substr(n - 1)))) << n;
    }
  }
}

// Page texts of every length a record holds, stored first on a new entry, with one
// field and with several.
TEST(IndexEntry, PageTextsOfEveryLength) {
  const std::string digits = "0123456789abcdef";
  for (int16_t fields : {1, 3}) {
    for (std::size_t n = 0; n <= page_text_max; ++n) {
      entry_store store;
      page_number page;
      for (int16_t k = 0; k < fields; ++k) page.fields[k] = 100 + k;
      page.field_count = fields;
      index_entry e;
      set_page(store, e, std::string_view(digits).substr(0, n), page);
      EXPECT_EQ(e.page_text(), digits.substr(0, n)) << n;
      ASSERT_EQ(e.field_count, fields);
      for (int16_t k = 0; k < fields; ++k) EXPECT_EQ(e.page_fields()[k], 100 + k) << n;
    }
  }
}

TEST(IndexEntry, LongTextsKeepTheirWholeLength) {
  entry_store store;
  for (std::size_t length : {254u, 255u, 256u, 1023u}) {
    index_entry e;
    std::string long_text(length, 'k');
    const std::string_view sort[key_levels] = {"a", long_text, "b", ""};
    const std::string_view actual[key_levels] = {"", "", long_text, "z"};
    set_key_texts(store, e, sort, actual, long_text);
    for (int level = 0; level < key_levels; ++level) {
      EXPECT_EQ(e.sort_key(level), sort[level]) << length;
      EXPECT_EQ(e.actual_key(level), actual[level]) << length;
    }
    EXPECT_EQ(e.encap_text(), long_text);
  }
}

// A record keeps its input line in 40 bits: exact up to 2^40 - 1 (more than a terabyte
// of line ends), that value beyond, without touching the fields beside it.
TEST(EntryList, InputLinesPastThirtyTwoBits) {
  const int64_t top = (int64_t{1} << 40) - 1;
  const int64_t cases[][2] = {
      {1, 1},
      {INT32_MAX, INT32_MAX},
      {int64_t{1} << 31, int64_t{1} << 31},
      {(int64_t{1} << 32) + 7, (int64_t{1} << 32) + 7},
      {top, top},
      {top + 1, top},
      {INT64_MAX, top},
  };
  entry_store store;
  uint16_t name = keep_input_name(store, "big.idx");
  for (const auto& c : cases) {
    index_entry e;
    e.field_count = 3;
    e.page_type = 2;
    e.key_offset = 3 * 4 + 15;
    e.long_keys = true;
    const index_entry& kept = append_entry(store, e, name, c[0]);
    EXPECT_EQ(kept.input_line(), c[1]) << c[0];
    EXPECT_EQ(kept.field_count, 3);
    EXPECT_EQ(kept.page_type, 2);
    EXPECT_EQ(kept.page_length(), 15u);
    EXPECT_TRUE(kept.long_keys);
    EXPECT_EQ(kept.input_index, name);
  }
}

TEST(EntryList, AppendsInInputOrderAndRecordsStayPut) {
  entry_store store;
  uint16_t first_name = keep_input_name(store, "one.idx");
  uint16_t second_name = keep_input_name(store, "two.idx");
  index_entry e;
  e.set_input_line(99);  // replaced on appending
  const index_entry* first = &append_entry(store, e, first_name, 4);
  // Enough records for the arena to take several blocks: earlier records must not move.
  for (int k = 0; k < 40000; ++k) append_entry(store, e, first_name, 5 + k);
  const index_entry* last = &append_entry(store, e, second_name, 1);

  EXPECT_EQ(store.list.size(), 40002);
  EXPECT_EQ(&store.list[0], first);
  EXPECT_EQ(&store.list[40001], last);
  EXPECT_EQ(store.list[0].input_line(), 4);
  EXPECT_EQ(store.list[20000].input_line(), 20004);
  EXPECT_EQ(input_file(store, store.list[0]), "one.idx");
  EXPECT_EQ(input_file(store, *last), "two.idx");
  // The records of one input share one name text.
  EXPECT_EQ(input_file(store, store.list[0]).data(), input_file(store, store.list[1]).data());
}

TEST(KeyClass, ClassifiesByDigitsAndFirstByte) {
  struct {
    std::string key;
    int32_t expected;
  } cases[] = {
      {"0", 0},
      {"42", 42},
      {"0042", 42},
      {"2147483647", INT32_MAX},
      {"-5", key_class_symbol},
      {"_x", key_class_symbol},
      {"1a", key_class_symbol},
      {"3.5", key_class_symbol},
      {"!", key_class_symbol},
      {"@home", key_class_symbol},
      {"[", key_class_symbol},
      {"`", key_class_symbol},
      {"{", key_class_symbol},
      {"~", key_class_symbol},
      {"\\alpha", key_class_symbol},
      {"A", key_class_letter},
      {"z", key_class_letter},
      {" x", key_class_letter},
      {"\x7f", key_class_letter},
      {"\x1f", key_class_letter},
      {"\x80", key_class_letter},
      {"\xE0\xA0", key_class_letter},
      {"\xFF", key_class_letter},
      {std::string("\0a", 2), key_class_letter},
  };
  for (const auto& c : cases) EXPECT_EQ(key_class(c.key), c.expected) << c.key;
}

TEST(KeyClass, LongDigitRunsStayNumbers) {
  EXPECT_EQ(key_class("2147483648"), INT32_MAX);
  EXPECT_EQ(key_class(std::string(40, '9')), INT32_MAX);
  EXPECT_EQ(key_class(std::string(30, '0') + "7"), 7);
}

TEST(CompareNumberKeys, ExactValueIgnoringLeadingZeros) {
  EXPECT_EQ(compare_number_keys("42", "0042"), 0);
  EXPECT_LT(compare_number_keys("9", "10"), 0);
  EXPECT_GT(compare_number_keys("100000000000000000001", "100000000000000000000"), 0);
  EXPECT_LT(compare_number_keys("0", "00000000000000000000001"), 0);
  EXPECT_EQ(compare_number_keys("0", "000"), 0);
}

}  // namespace
}  // namespace idxfmt
