// Ranks of the entries' whole keys. The entries are grouped by their key texts (hash,
// then open addressing, every match checked byte for byte), one group per distinct key;
// the groups' first entries are sorted by the comparison of keys and numbered, equal
// keys alike.
#include "sort/key_ranks.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <string>

#include "sort/letter_walk.h"
#include "sort/order_prefix.h"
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

// What entries are grouped by: all their key texts, or their main sort key alone. A
// group's text is copied beside the others' when it can be, so that finding an entry's
// group reads no other record; otherwise the group's first entry is read.
struct whole_keys {
  static uint64_t hash(const index_entry& e) { return key_texts_hash(e); }
  static bool copy(const index_entry& e, std::string& out) {
    if (!e.short_texts()) return false;
    append_key_texts(e, out);
    return true;
  }
  static bool same_as_copy(const char* copy, const index_entry& e) {
    return e.short_texts() && same_key_texts_as(copy, e);
  }
  static bool same(const index_entry& a, const index_entry& b) { return same_key_texts(a, b); }
};

struct main_keys {
  static uint64_t hash(const index_entry& e) { return hash_bytes(e.sort_key(0)); }
  static bool copy(const index_entry& e, std::string& out) {
    const std::string_view t = e.sort_key(0);
    const auto n = static_cast<uint32_t>(t.size());
    out.append(reinterpret_cast<const char*>(&n), sizeof n);
    out.append(t);
    return true;
  }
  static bool same_as_copy(const char* copy, const index_entry& e) {
    const std::string_view t = e.sort_key(0);
    uint32_t n;
    std::memcpy(&n, copy, sizeof n);
    return n == t.size() && std::memcmp(copy + sizeof n, t.data(), n) == 0;
  }
  static bool same(const index_entry& a, const index_entry& b) { return a.sort_key(0) == b.sort_key(0); }
};

// The groups of one task: the entries whose hash falls in its range of hash heads.
template <class By>
struct task_groups {
  std::vector<uint32_t> first;       // each group's first entry
  std::vector<std::size_t> copy_at;  // where each group's copy begins, or npos
  std::string copies;
  std::vector<uint64_t> slots = std::vector<uint64_t>(64, 0);  // (group + 1) << 32 | hash tag

  bool same(std::size_t group, const index_entry& e, index_entry* const* entries) const {
    const std::size_t at = copy_at[group];
    if (at == std::string::npos) return By::same(*entries[first[group]], e);
    return By::same_as_copy(copies.data() + at, e);
  }
  void add(uint32_t k, const index_entry& e) {
    first.push_back(k);
    const std::size_t at = copies.size();
    copy_at.push_back(By::copy(e, copies) ? at : std::string::npos);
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

// The entries of a table in groups, one group for each distinct text (as By reads
// entries). Each task groups the entries whose hash head (top byte) falls in its range,
// taking them in entry order, so the groups do not depend on the threads; on several
// threads each task's entries (their places and hash tags) are first laid out together.
template <class By>
class entry_groups {
 public:
  // Gives up (complete() is false) once the groups outnumber group_limit.
  entry_groups(index_entry* const* entries, std::size_t count, task_pool* pool,
               std::size_t group_limit)
      : tasks_(pool != nullptr ? static_cast<std::size_t>(pool->threads()) * 2 : 1),
        places_(count), task_start_(tasks_ + 1, 0), groups_(tasks_), group_of_(count),
        task_base_(tasks_ + 1, 0),
        task_limit_(group_limit == SIZE_MAX ? SIZE_MAX : group_limit / tasks_ + 1) {
    std::array<uint8_t, 256> task_of_head{};
    for (std::size_t t = 0; t < tasks_; ++t) {
      for (std::size_t b = 256 * t / tasks_; b < 256 * (t + 1) / tasks_; ++b) {
        task_of_head[b] = static_cast<uint8_t>(t);
      }
    }
    if (tasks_ == 1) {
      // The places are hashed as the grouping reaches them (group_task), so that giving
      // up early leaves the rest unread.
      task_start_[1] = count;
    } else {
      lay_out_by_task(entries, count, pool, task_of_head);
    }
    auto group = [&](std::size_t t) { group_task(entries, t); };
    if (tasks_ == 1) {
      group(0);
    } else {
      for (std::size_t t = 0; t < tasks_; ++t) pool->submit([&group, t] { group(t); });
      pool->wait();
    }
    // A group's number among all is its task's base plus its number in the task.
    for (std::size_t t = 0; t < tasks_; ++t) {
      task_base_[t + 1] = task_base_[t] + groups_[t].first.size();
    }
  }

  bool complete() const { return !given_up_.load(std::memory_order_relaxed); }
  std::size_t distinct() const { return task_base_[tasks_]; }
  // work(number, first entry's place) for every group, on the pool.
  template <class Work>
  void each_group(task_pool* pool, const Work& work) const {
    in_pieces(pool, tasks_, [&](std::size_t from, std::size_t to) {
      for (std::size_t t = from; t < to; ++t) {
        for (std::size_t g = 0; g < groups_[t].first.size(); ++g) work(task_base_[t] + g, groups_[t].first[g]);
      }
    });
  }
  // Each entry's value, given each group's.
  std::vector<uint32_t> per_entry(task_pool* pool, const std::vector<uint32_t>& of_group) const {
    std::vector<uint32_t> values(group_of_.size());
    in_pieces(pool, tasks_, [&](std::size_t from, std::size_t to) {
      for (std::size_t t = from; t < to; ++t) {
        for (std::size_t j = task_start_[t]; j < task_start_[t + 1]; ++j) {
          const uint32_t k = places_[j].k;
          values[k] = of_group[task_base_[t] + group_of_[k]];
        }
      }
    });
    return values;
  }

 private:
  struct tagged_place {
    uint32_t tag;
    uint32_t k;
  };

  void lay_out_by_task(index_entry* const* entries, std::size_t count, task_pool* pool,
                       const std::array<uint8_t, 256>& task_of_head) {
    const std::size_t pieces = tasks_ * 2;
    std::vector<uint64_t> hashes(count);
    std::vector<std::vector<std::size_t>> at(pieces, std::vector<std::size_t>(tasks_, 0));
    auto each_piece = [&](auto&& work) {
      for (std::size_t p = 0; p < pieces; ++p) {
        pool->submit([&work, p, pieces, count] { work(p, count * p / pieces, count * (p + 1) / pieces); });
      }
      pool->wait();
    };
    each_piece([&](std::size_t p, std::size_t from, std::size_t to) {
      for (std::size_t k = from; k < to; ++k) {
        hashes[k] = By::hash(*entries[k]);
        ++at[p][task_of_head[hashes[k] >> 56]];
      }
    });
    // Each piece's entries of a task go after those of the pieces before.
    std::size_t next = 0;
    for (std::size_t t = 0; t < tasks_; ++t) {
      task_start_[t] = next;
      for (std::size_t p = 0; p < pieces; ++p) {
        const std::size_t n = at[p][t];
        at[p][t] = next;
        next += n;
      }
    }
    task_start_[tasks_] = next;
    each_piece([&](std::size_t p, std::size_t from, std::size_t to) {
      for (std::size_t k = from; k < to; ++k) {
        places_[at[p][task_of_head[hashes[k] >> 56]]++] = {static_cast<uint32_t>(hashes[k]),
                                                           static_cast<uint32_t>(k)};
      }
    });
  }

  void group_task(index_entry* const* entries, std::size_t t) {
    task_groups<By>& g = groups_[t];
    const std::size_t last = task_start_[t + 1];
    // One thread: the places hashed so far (a block and the lookahead beyond it).
    std::size_t hashed = 0;
    for (std::size_t j = task_start_[t]; j < last; ++j) {
      if (j % hash_block == 0) {
        if (given_up_.load(std::memory_order_relaxed)) return;
        if (tasks_ == 1) {
          for (const std::size_t to = std::min(last, j + hash_block + group_lookahead); hashed < to; ++hashed) {
            places_[hashed] = {static_cast<uint32_t>(By::hash(*entries[hashed])),
                               static_cast<uint32_t>(hashed)};
          }
        }
      }
      if (g.first.size() >= task_limit_) {
        given_up_.store(true, std::memory_order_relaxed);
        return;
      }
      if ((g.first.size() + 1) * 2 > g.slots.size()) g.grow();
      const std::size_t mask = g.slots.size() - 1;
      // The slot of an entry a little further on is asked for now.
      if (j + group_lookahead < last) prefetch(&g.slots[home_of(places_[j + group_lookahead].tag, mask)]);
      const uint64_t tag = places_[j].tag;
      const uint32_t k = places_[j].k;
      const index_entry& e = *entries[k];
      for (std::size_t i = home_of(tag, mask);; i = (i + 1) & mask) {
        const uint64_t slot = g.slots[i];
        if (slot == 0) {
          g.add(k, e);
          g.slots[i] = uint64_t{g.first.size()} << 32 | tag;
          group_of_[k] = static_cast<uint32_t>(g.first.size() - 1);
          break;
        }
        const auto number = static_cast<uint32_t>((slot >> 32) - 1);
        if ((slot & 0xFFFFFFFFu) == tag && g.same(number, e, entries)) {
          group_of_[k] = number;
          break;
        }
      }
    }
  }

  std::size_t tasks_;
  std::vector<tagged_place> places_;
  std::vector<std::size_t> task_start_;
  std::vector<task_groups<By>> groups_;
  std::vector<uint32_t> group_of_;  // each entry's group, numbered in its task
  std::vector<std::size_t> task_base_;
  std::size_t task_limit_;
  std::atomic<bool> given_up_{false};
  // One thread hashes the places this many at a time.
  static constexpr std::size_t hash_block = 4096;
};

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
                                      std::size_t count, task_pool* pool, std::size_t distinct_max,
                                      bool use_prefixes) {
  const entry_groups<whole_keys> groups(entries, count, pool, distinct_max);
  if (!groups.complete()) return {};
  const std::size_t distinct = groups.distinct();
  const order_prefixes prefixes(ctx, use_prefixes);
  std::vector<key_item> items(distinct);
  groups.each_group(pool, [&](std::size_t number, uint32_t k) {
    const index_entry* e = entries[k];
    items[number] = {prefixes.of(e->sort_key(0), e->key_class), e, static_cast<uint32_t>(number)};
  });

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

  std::vector<uint32_t> ranks = groups.per_entry(pool, group_rank);
  return ranks;
}

namespace {

// letter_order: the steps of the comparison walk over one key, which depend on that key
// alone (one blank passed before each character): the weight or place of each character
// compared, then how the key ended (walk_stop): at its end, or by the blank just passed.
// Two keys whose walks differ are ordered by the first difference (a key that ends comes
// first, at its end before one that ends by a blank); two keys with the same walk are
// left to the tie-break.
void letter_order_walk(const order_context& ctx, std::string_view x, std::vector<int64_t>& walk) {
  walk.clear();
  // A character's step holds its weight or place above the marks of the ends.
  auto walk_through = [&walk](auto& cursor, const auto& value_of_next) {
    int stop;
    while ((stop = walk_step(cursor)) == walk_character) walk.push_back(walk_character + value_of_next());
    walk.push_back(stop);
  };
  if (ctx.tables.utf8) {
    element_cursor a(x);
    walk_through(a, [&] { return int64_t{a.next_place(ctx.tables)}; });
  } else {
    const auto& lower = ctx.tables.lower_map;
    const auto& weights = ctx.tables.sort_weights;
    byte_walk a{x};
    // Weights may be below zero: raised above the ends' marks.
    walk_through(a, [&] {
      return (int64_t{1} << 32) + weights[lower[static_cast<unsigned char>(x[a.at++])]];
    });
  }
}

// A distinct main key while they are sorted by their walks.
struct walk_item {
  uint64_t klass;  // the order of its class (order_prefixes::class_byte)
  bool number;
  std::string_view text;
  std::vector<int64_t> walk;
  uint32_t group;
};

bool walk_less(const walk_item& a, const walk_item& b) {
  if (a.klass != b.klass) return a.klass < b.klass;
  if (a.number) return compare_number_keys(a.text, b.text) < 0;
  return a.walk < b.walk;
}

bool same_walk(const walk_item& a, const walk_item& b) {
  if (a.klass != b.klass) return false;
  if (a.number) return compare_number_keys(a.text, b.text) == 0;
  return a.walk == b.walk;
}

}  // namespace

std::vector<uint32_t> rank_main_walks(const order_context& ctx, index_entry* const* entries,
                                      std::size_t count, task_pool* pool, std::size_t distinct_max) {
  const entry_groups<main_keys> groups(entries, count, pool, distinct_max);
  if (!groups.complete()) return {};
  const std::size_t distinct = groups.distinct();
  const order_prefixes prefixes(ctx);
  std::vector<walk_item> items(distinct);
  groups.each_group(pool, [&](std::size_t number, uint32_t k) {
    const index_entry* e = entries[k];
    const std::string_view text = e->sort_key(0);
    walk_item& item = items[number];
    item.klass = text.empty() ? 0 : prefixes.class_byte(text, e->key_class);
    item.number = !text.empty() && e->key_class >= 0;
    item.text = text;
    if (!item.number) letter_order_walk(ctx, text, item.walk);
    item.group = static_cast<uint32_t>(number);
  });
  sort_in_pieces(
      pool, items, 65536, [](walk_item* first, walk_item* last) { std::sort(first, last, walk_less); },
      walk_less);
  std::vector<uint32_t> group_rank(distinct);
  uint32_t rank = 0;
  for (std::size_t k = 0; k < distinct; ++k) {
    if (k == 0 || !same_walk(items[k - 1], items[k])) ++rank;
    group_rank[items[k].group] = rank;
  }
  items = std::vector<walk_item>();
  return groups.per_entry(pool, group_rank);
}

}  // namespace idxfmt
