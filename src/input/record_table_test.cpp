// The entry table's storage: addresses survive every growth, whether by adding them or
// by the sort asking for room, and giving the spare room back.
#include "input/record_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace idxfmt {
namespace {

index_entry* fake(std::size_t k) { return reinterpret_cast<index_entry*>((k + 1) * 8); }

void expect_addresses(const record_table& t, std::size_t count, const char* when) {
  ASSERT_EQ(t.size(), count) << when;
  for (std::size_t k = 0; k < count; ++k) ASSERT_EQ(t[k], fake(k)) << when << " at " << k;
}

TEST(RecordTable, AddressesSurviveGrowthRoomAndGivingBack) {
  // Past several doublings and the size from which huge pages are asked for.
  for (std::size_t count : {0u, 1u, 511u, 512u, 513u, 300000u}) {
    record_table t;
    for (std::size_t k = 0; k < count; ++k) t.push_back(fake(k));
    expect_addresses(t, count, "pushed");
    // The sort's room: twice the addresses and more, the addresses where they were.
    auto* bytes = static_cast<char*>(t.reserve_bytes(2 * count * sizeof(index_entry*) + 256));
    expect_addresses(t, count, "room");
    std::memset(bytes + count * sizeof(index_entry*), 0xAB, count * sizeof(index_entry*) + 256);
    t.release_unused();
    expect_addresses(t, count, "given back");
    record_table moved = std::move(t);
    expect_addresses(moved, count, "moved");
    EXPECT_TRUE(t.empty());
    // Appending another table's addresses behind them.
    std::vector<index_entry*> more;
    for (std::size_t k = count; k < count + 1000; ++k) more.push_back(fake(k));
    moved.append(more.data(), more.size());
    expect_addresses(moved, count + 1000, "appended");
  }
}

// A table planned for an input holds that input's records and the sort's slots over
// them where the plan put it: neither the records nor the slots move the storage.
TEST(RecordTable, PlannedForAnInputItDoesNotMove) {
  for (std::size_t input_bytes : {std::size_t{100}, std::size_t{3} << 20, std::size_t{40} << 20}) {
    record_table t;
    t.push_back(fake(0));
    t.plan_for_input(input_bytes);
    const void* planned = t.data();
    // As many records as lines of 18 bytes the input can hold.
    const std::size_t count = input_bytes / 18;
    for (std::size_t k = 1; k < count; ++k) t.push_back(fake(k));
    EXPECT_EQ(t.data(), planned) << input_bytes;
    t.reserve_bytes(2 * count * sizeof(index_entry*));
    EXPECT_EQ(t.data(), planned) << input_bytes;
    expect_addresses(t, std::max<std::size_t>(count, 1), "planned");
    // Past the plan the table grows as before.
    for (std::size_t k = std::max<std::size_t>(count, 1); k < 2 * count + 4096; ++k) t.push_back(fake(k));
    expect_addresses(t, 2 * count + 4096, "past the plan");
  }
}

}  // namespace
}  // namespace idxfmt
