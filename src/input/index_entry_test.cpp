// Entry records: the values of a new record, the entry list in input order, and the
// classification of keys as numbers, symbols and letter keys.
#include "input/index_entry.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace idxfmt {
namespace {

TEST(IndexEntry, NewRecordHasInitialValues) {
  entry_store store;
  index_entry* e = new_index_entry(store);
  ASSERT_NE(e, nullptr);
  for (int level = 0; level < key_levels; ++level) {
    EXPECT_TRUE(e->sort_key[level].empty());
    EXPECT_TRUE(e->actual_key[level].empty());
  }
  EXPECT_TRUE(e->page_text.empty());
  EXPECT_TRUE(e->encap_text.empty());
  EXPECT_EQ(e->field_count, 0);
  EXPECT_EQ(e->page_type, -9999);
  EXPECT_EQ(e->next, nullptr);
  EXPECT_NE(new_index_entry(store), e);
}

TEST(EntryList, AppendsAtTailInInputOrder) {
  entry_store store;
  std::string first_name = "one.idx";
  std::string second_name = "two.idx";
  index_entry* a = new_index_entry(store);
  index_entry* b = new_index_entry(store);
  index_entry* c = new_index_entry(store);
  b->next = a;  // a stale link is cleared on appending

  append_entry(store.list, a, first_name, 4);
  EXPECT_EQ(store.list.head, a);
  EXPECT_EQ(store.list.tail, a);
  append_entry(store.list, b, first_name, 9);
  append_entry(store.list, c, second_name, 1);

  EXPECT_EQ(store.list.size, 3);
  EXPECT_EQ(store.list.head, a);
  EXPECT_EQ(store.list.tail, c);
  EXPECT_EQ(a->next, b);
  EXPECT_EQ(b->next, c);
  EXPECT_EQ(c->next, nullptr);
  EXPECT_EQ(a->input_line, 4);
  EXPECT_EQ(b->input_line, 9);
  EXPECT_EQ(c->input_line, 1);
  // The records share the caller's name text rather than copying it.
  EXPECT_EQ(a->input_file.data(), first_name.data());
  EXPECT_EQ(c->input_file, "two.idx");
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
