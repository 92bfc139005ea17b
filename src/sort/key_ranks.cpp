// Ranks of the entries' whole keys. The entries are grouped by their key texts (hash,
// then open addressing, every match checked byte for byte), one group per distinct key;
// the groups' first entries are sorted by the comparison of keys and numbered, equal
// keys alike.
#include "sort/key_ranks.h"

#include <algorithm>
#include <array>
#include <string>

#include "sort/piece_sort.h"
#include "sort/sort_table.h"

namespace idxfmt {

bool keys_rank_consistently(const order_context& ctx) {
  if (ctx.letter_order) return false;
  // Under UTF-8 the case tie-break reads each key's elements: keys equal in places and
  // accents differ in the case of some element, or are ordered by their bytes.
  if (ctx.tables.utf8) return true;
  // In an 8-bit set two texts that fold alike are ordered by the case of the first
  // operand's byte where they first differ. That is one order only when the bytes of
  // each weight hold at most one upper-case and one other byte.
  std::array<uint8_t, 256> upper{}, other{};
  for (int b = 0; b < 256; ++b) {
    const int32_t w = ctx.tables.sort_weights[ctx.tables.lower_map[b]];
    const uint8_t slot = static_cast<uint8_t>(std::find(ctx.tables.sort_weights.begin(),
                                                        ctx.tables.sort_weights.end(), w) -
                                              ctx.tables.sort_weights.begin());
    uint8_t& seen = ctx.tables.letter_flags[b] != 0 ? upper[slot] : other[slot];
    if (++seen > 1) return false;
  }
  return true;
}

namespace {

// The slot a hash is looked for from; it depends on the hash's tag alone, so that a
// table grows without the hashes.
inline std::size_t home_of(uint64_t slot_or_tag, std::size_t mask) {
  return ((slot_or_tag & 0xFFFFFFFFu) * 0x9E3779B97F4A7C15ull >> 40) & mask;
}

// The groups of one task: the entries whose hash falls in its range of hash heads. A
// group's key texts are copied beside the others' (after their eight lengths), so that
// finding an entry's group reads no other record; a record that does not hold the
// lengths of its texts is compared with the group's first entry instead.
struct task_groups {
  std::vector<uint32_t> first;  // each group's first entry
  std::vector<std::size_t> copy_at;  // where each group's copy begins, or npos
  std::string copies;
  std::vector<uint64_t> slots = std::vector<uint64_t>(64, 0);  // (group + 1) << 32 | hash tag

  bool same_key(std::size_t group, const index_entry& e, index_entry* const* entries) const {
    const std::size_t at = copy_at[group];
    if (at == std::string::npos || !e.short_texts()) {
      return at == std::string::npos && same_key_texts(*entries[first[group]], e);
    }
    return same_key_texts_as(copies.data() + at, e);
  }
  void add(uint32_t k, const index_entry& e) {
    first.push_back(k);
    if (!e.short_texts()) {
      copy_at.push_back(std::string::npos);
      return;
    }
    copy_at.push_back(copies.size());
    append_key_texts(e, copies);
  }

  void grow() {
    std::vector<uint64_t> bigger(slots.size() * 2, 0);
    const std::size_t mask = bigger.size() - 1;
    for (uint64_t slot : slots) {
      if (slot == 0) continue;
      std::size_t i = home_of(slot, mask);
      while (bigger[i] != 0) i = (i + 1) & mask;
      bigger[i] = slot;
    }
    slots = std::move(bigger);
  }
};

// How many entries ahead the grouping asks for a table slot.
inline constexpr std::size_t group_lookahead = 8;

// A distinct key while the distinct keys are sorted: the prefix of its main key, its
// group's first entry and the group's number.
struct key_item {
  uint64_t prefix;
  const index_entry* entry;
  uint32_t group;
};

struct key_comparator {
  const order_context& ctx;
  int operator()(const key_item& a, const key_item& b) const {
    if (a.prefix != b.prefix) return a.prefix < b.prefix ? -1 : 1;
    return order_keys(ctx, a.entry, b.entry);
  }
  static uint64_t key(const key_item& x) { return x.prefix; }
  static void skip(std::ptrdiff_t) {}
  static void ahead_up(const key_item&) {}
  static void ahead_down(const key_item&) {}
};

}  // namespace

std::vector<uint32_t> rank_entry_keys(const order_context& ctx, index_entry* const* entries,
                                      std::size_t count, task_pool* pool) {
  // Each task groups the entries whose hash head (top byte) falls in its range, taking
  // them in entry order: the groups do not depend on the threads. On several threads
  // each task's entries (their places and hash tags) are first laid out together.
  const std::size_t tasks = pool != nullptr ? static_cast<std::size_t>(pool->threads()) * 2 : 1;
  std::array<uint8_t, 256> task_of_head{};
  for (std::size_t t = 0; t < tasks; ++t) {
    for (std::size_t b = 256 * t / tasks; b < 256 * (t + 1) / tasks; ++b) {
      task_of_head[b] = static_cast<uint8_t>(t);
    }
  }
  struct tagged_place {
    uint32_t tag;
    uint32_t k;
  };
  std::vector<tagged_place> places(count);
  std::vector<std::size_t> task_start(tasks + 1, 0);
  if (tasks == 1) {
    for (std::size_t k = 0; k < count; ++k) {
      places[k] = {static_cast<uint32_t>(key_texts_hash(*entries[k])), static_cast<uint32_t>(k)};
    }
    task_start[1] = count;
  } else {
    const std::size_t pieces = tasks * 2;
    std::vector<uint64_t> hashes(count);
    std::vector<std::vector<std::size_t>> at(pieces, std::vector<std::size_t>(tasks, 0));
    auto each_piece = [&](auto&& work) {
      for (std::size_t p = 0; p < pieces; ++p) {
        pool->submit([&work, p, pieces, count] { work(p, count * p / pieces, count * (p + 1) / pieces); });
      }
      pool->wait();
    };
    each_piece([&](std::size_t p, std::size_t from, std::size_t to) {
      for (std::size_t k = from; k < to; ++k) {
        hashes[k] = key_texts_hash(*entries[k]);
        ++at[p][task_of_head[hashes[k] >> 56]];
      }
    });
    // Each piece's entries of a task go after those of the pieces before.
    std::size_t next = 0;
    for (std::size_t t = 0; t < tasks; ++t) {
      task_start[t] = next;
      for (std::size_t p = 0; p < pieces; ++p) {
        const std::size_t n = at[p][t];
        at[p][t] = next;
        next += n;
      }
    }
    task_start[tasks] = next;
    each_piece([&](std::size_t p, std::size_t from, std::size_t to) {
      for (std::size_t k = from; k < to; ++k) {
        places[at[p][task_of_head[hashes[k] >> 56]]++] = {static_cast<uint32_t>(hashes[k]),
                                                          static_cast<uint32_t>(k)};
      }
    });
  }
  std::vector<task_groups> groups(tasks);
  // Each entry's group, numbered in its task.
  std::vector<uint32_t> group_of(count);
  auto group = [&](std::size_t t) {
    task_groups& g = groups[t];
    const std::size_t last = task_start[t + 1];
    for (std::size_t j = task_start[t]; j < last; ++j) {
      if ((g.first.size() + 1) * 2 > g.slots.size()) g.grow();
      const std::size_t mask = g.slots.size() - 1;
      // The slot of an entry a little further on is asked for now.
      if (j + group_lookahead < last) prefetch(&g.slots[home_of(places[j + group_lookahead].tag, mask)]);
      const uint64_t tag = places[j].tag;
      const uint32_t k = places[j].k;
      const index_entry& e = *entries[k];
      for (std::size_t i = home_of(tag, mask);; i = (i + 1) & mask) {
        const uint64_t slot = g.slots[i];
        if (slot == 0) {
          g.add(k, e);
          g.slots[i] = uint64_t{g.first.size()} << 32 | tag;
          group_of[k] = static_cast<uint32_t>(g.first.size() - 1);
          break;
        }
        const auto number = static_cast<uint32_t>((slot >> 32) - 1);
        if ((slot & 0xFFFFFFFFu) == tag && g.same_key(number, e, entries)) {
          group_of[k] = number;
          break;
        }
      }
    }
  };
  if (tasks == 1) {
    group(0);
  } else {
    for (std::size_t t = 0; t < tasks; ++t) pool->submit([&group, t] { group(t); });
    pool->wait();
  }

  // The distinct keys, task by task: a group's number among all is its task's base plus
  // its number in the task.
  std::vector<std::size_t> task_base(tasks + 1, 0);
  for (std::size_t t = 0; t < tasks; ++t) task_base[t + 1] = task_base[t] + groups[t].first.size();
  const std::size_t distinct = task_base[tasks];
  const order_prefixes prefixes(ctx);
  std::vector<key_item> items(distinct);
  in_pieces(pool, tasks, [&](std::size_t from, std::size_t to) {
    for (std::size_t t = from; t < to; ++t) {
      for (std::size_t g = 0; g < groups[t].first.size(); ++g) {
        const index_entry* e = entries[groups[t].first[g]];
        const std::size_t number = task_base[t] + g;
        items[number] = {prefixes.of(e->sort_key(0), e->key_class), e, static_cast<uint32_t>(number)};
      }
    }
  });
  groups = std::vector<task_groups>();

  // Sorted in pieces by the program's own sort, which stays within its range whatever
  // the comparisons answer, and the pieces merged.
  const key_comparator cmp{ctx};
  sort_in_pieces(
      pool, items, 65536,
      [&ctx](key_item* first, key_item* last) {
        key_comparator piece_cmp{ctx};
        sort_table(first, static_cast<std::size_t>(last - first), piece_cmp);
      },
      [&cmp](const key_item& a, const key_item& b) { return cmp(a, b) < 0; });

  // Numbered in order, equal keys alike. Neighbours must compare as their places say,
  // both ways round; where they do not, the comparison is no order and no rank is given.
  std::vector<uint32_t> group_rank(distinct);
  uint32_t rank = 0;
  for (std::size_t k = 0; k < distinct; ++k) {
    if (k > 0) {
      const int forward = cmp(items[k - 1], items[k]);
      const int backward = cmp(items[k], items[k - 1]);
      if (forward > 0 || (forward < 0) != (backward > 0) || (forward == 0) != (backward == 0)) {
        return {};
      }
      if (forward < 0) ++rank;
    } else {
      rank = 1;
    }
    group_rank[items[k].group] = rank;
  }
  items = std::vector<key_item>();

  std::vector<uint32_t> ranks(count);
  in_pieces(pool, tasks, [&](std::size_t from, std::size_t to) {
    for (std::size_t t = from; t < to; ++t) {
      for (std::size_t j = task_start[t]; j < task_start[t + 1]; ++j) {
        const uint32_t k = places[j].k;
        ranks[k] = group_rank[task_base[t] + group_of[k]];
      }
    }
  });
  return ranks;
}

}  // namespace idxfmt
