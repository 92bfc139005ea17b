// The arena: storage that stays where it was handed out, and an input planned for whose
// records and texts fill one block.
#include "input/arena.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace idxfmt {
namespace {

// Records and texts of what an input stores, in pieces of 40 and 24 bytes.
std::vector<char*> fill(arena& a, std::size_t bytes) {
  std::vector<char*> pieces;
  for (std::size_t used = 0; used + 64 <= bytes; used += 64) {
    auto* text = static_cast<char*>(a.allocate_bytes(24));
    std::memset(text, 't', 24);
    auto* record = static_cast<char*>(a.allocate(40, 8));
    std::memset(record, static_cast<char>(pieces.size()), 40);
    pieces.push_back(record);
  }
  return pieces;
}

TEST(Arena, AnInputPlannedForFillsOneBlock) {
  for (std::size_t input : {std::size_t{1000}, std::size_t{3} << 20, std::size_t{20} << 20}) {
    arena a;
    a.plan_for_input(input);
    // What the input stores: at most twice its bytes.
    const std::vector<char*> pieces = fill(a, 2 * input);
    EXPECT_EQ(a.bytes_reserved(), std::max<std::size_t>(2 * input, 16 << 10)) << input;
    // Each record is where it was put, with what was written into it.
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      ASSERT_EQ(pieces[k][39], static_cast<char>(k)) << input << " at " << k;
      ASSERT_EQ(reinterpret_cast<std::uintptr_t>(pieces[k]) % 8, 0u);
    }
    // Past the plan the arena grows as before.
    fill(a, std::size_t{1} << 20);
    EXPECT_GT(a.bytes_reserved(), 2 * input);
  }
}

// A large block in small pages is opened a stretch at a time: allocations that need
// padding and a text that grows in place go on across the stretches as within one.
TEST(Arena, StretchesOfABlockServeAsOne) {
  arena a;
  const std::size_t input = std::size_t{3} << 20;
  a.plan_for_input(input);
  std::vector<char*> records;
  for (std::size_t used = 0; used + 128 <= input; used += 104) {
    // 20 + 40 + 43 bytes a round: each text leaves the next record unaligned.
    auto* text = static_cast<char*>(a.allocate_bytes(20));
    std::memset(text, 't', 20);
    auto* record = static_cast<char*>(a.allocate(40, 8));
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(record) % 8, 0u) << used;
    std::memset(record, static_cast<char>(records.size()), 40);
    records.push_back(record);
    // A text right after the record, lengthened in place.
    char* grown = static_cast<char*>(a.allocate_bytes(3));
    ASSERT_TRUE(a.extend(grown + 3, 40)) << used;
    std::memset(grown, 'g', 43);
  }
  EXPECT_EQ(a.bytes_reserved(), 2 * input);
  for (std::size_t k = 0; k < records.size(); ++k) {
    ASSERT_EQ(records[k][0], static_cast<char>(k)) << k;
    ASSERT_EQ(records[k][39], static_cast<char>(k)) << k;
  }
}

// Arenas filled at once take shares of one stretch set aside in another: what each
// stores lies in the stretch, where no other's does, until the shares are all taken,
// and then in blocks of its own.
TEST(Arena, SharesOfAStretchSetAside) {
  arena whole;
  whole.plan_for_input(std::size_t{20} << 20);
  EXPECT_TRUE(whole.plans_huge_pages());
  constexpr std::size_t share = 4096;
  constexpr std::size_t aside = 64 * share;
  char* const stretch = static_cast<char*>(whole.set_aside(aside));
  ASSERT_EQ(reinterpret_cast<std::uintptr_t>(stretch) % alignof(std::max_align_t), 0u);
  // The arena itself goes on after the stretch.
  char* const after = static_cast<char*>(whole.allocate_bytes(1));
  EXPECT_TRUE(after >= stretch + aside || after + 1 <= stretch);

  arena_shares shares(stretch, aside, share);
  arena one;
  arena two;
  one.take_shares_from(&shares);
  two.take_shares_from(&shares);
  std::vector<char*> of_one;
  std::vector<char*> of_two;
  for (int round = 0; round < 3000; ++round) {
    // 40 + 24 + 40 bytes a round each, with a text lengthened in place now and then.
    for (arena* a : {&one, &two}) {
      auto* record = static_cast<char*>(a->allocate(40, 8));
      ASSERT_EQ(reinterpret_cast<std::uintptr_t>(record) % 8, 0u);
      std::memset(record, a == &one ? 'a' : 'b', 40);
      (a == &one ? of_one : of_two).push_back(record);
      char* text = static_cast<char*>(a->allocate_bytes(24));
      std::memset(text, 't', 24);
      if (a->extend(text + 24, 40)) std::memset(text + 24, 't', 40);
    }
  }
  auto in_stretch = [&](const char* p) { return p >= stretch && p + 40 <= stretch + aside; };
  std::size_t inside = 0;
  for (const auto* records : {&of_one, &of_two}) {
    const char mark = records == &of_one ? 'a' : 'b';
    for (const char* record : *records) {
      ASSERT_EQ(record[0], mark);
      ASSERT_EQ(record[39], mark);
      inside += in_stretch(record);
    }
  }
  // Both drew on the stretch, and went on in blocks of their own once it was used up.
  EXPECT_TRUE(in_stretch(of_one.front()) && in_stretch(of_two.front()));
  EXPECT_FALSE(in_stretch(of_one.back()) || in_stretch(of_two.back()));
  EXPECT_GT(inside, aside / 104 * 9 / 10);
  EXPECT_EQ(shares.take(), nullptr);
}

}  // namespace
}  // namespace idxfmt
