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

}  // namespace
}  // namespace idxfmt
