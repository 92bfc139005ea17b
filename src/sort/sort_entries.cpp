// The sort of the entry table: the slots laid over the table's storage, the shortcuts
// the run uses, and the prescribed sort on one thread or several.
#include "sort/sort_entries.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "base/task_pool.h"
#include "input/key_forms.h"
#include "sort/entry_identity.h"
#include "sort/key_ranks.h"
#include "sort/language_keys.h"
#include "sort/order_prefix.h"
#include "sort/sort_table.h"
#include "sort/threaded_sort.h"

namespace idxfmt {

namespace {

// Progress dots while sorting: one for every 1500 comparisons.
inline constexpr int32_t sort_progress_period = 1500;

}  // namespace

// What a sort slot's prefix holds: the start of the main key's order (order_prefixes);
// the rank of the whole key and, below it, the first page field (equal prefixes: equal
// keys), also in the language's order under --lang; or, with letter_order, the rank of
// the main key's walk (equal prefixes: main keys that only the tie-break orders).
enum class slot_prefix { main_key, whole_key_rank, language_rank, main_walk_rank };

// The shortcut that answers a comparison by the slots' prefixes, as the checking build
// names it.
const char* prefix_shortcut(slot_prefix kind) {
  switch (kind) {
    case slot_prefix::main_key:
      return "the slot prefixes";
    case slot_prefix::whole_key_rank:
      return "the ranks of the whole keys";
    case slot_prefix::language_rank:
      return "the ranks in the language's order";
    case slot_prefix::main_walk_rank:
      return "the ranks of the main keys' walks";
  }
  return "";
}

// A table element: the entry and a prefix of its main key's order, computed once, so
// that most comparisons are decided without touching the record. The prefix never
// changes a result; it only finds it sooner (see order_prefix.h).
//
// The slot's second word is the entry's address with the entry's identity class (see
// entry_identity.h) in its top 16 bits, which addresses of user memory leave clear: two
// slots with equal prefixes and the same class other than identity_none are duplicates
// without a look at their records. Where an address uses those bits, no class is kept.
struct sort_slot {
  uint64_t prefix;
  uintptr_t tagged;

  static constexpr int class_shift = 48;
  static constexpr uintptr_t address_mask = (uintptr_t{1} << class_shift) - 1;
  index_entry* entry() const { return reinterpret_cast<index_entry*>(tagged & address_mask); }
  uint32_t identity() const { return static_cast<uint32_t>(tagged >> class_shift); }
  static uintptr_t tag(index_entry* e, uint32_t identity) {
    return reinterpret_cast<uintptr_t>(e) | static_cast<uintptr_t>(identity) << class_shift;
  }
};
static_assert(sizeof(uintptr_t) == 8, "a slot keeps an identity class beside a 48-bit address");

namespace {

// Smaller tables are sorted without ranking their keys first.
inline constexpr std::size_t key_ranks_min = 64;
// The sample of main keys that tells whether ranking them pays, and how many entries
// alike in their first letters an entry must have on average.
inline constexpr std::size_t key_ranks_samples = 4096;
inline constexpr double key_ranks_shared_min = 40;
// Beyond this many distinct keys the grouping's tables outgrow the processor's cache,
// and finding each entry's group costs more than the sort saves (measured: 800,000
// distinct keys in 4,000,000 entries, one thread 1.28 times as long with ranks).
inline constexpr std::size_t key_ranks_distinct_max = 150000;
// The larger sample that estimates how many distinct keys a table holds.
inline constexpr std::size_t key_ranks_distinct_samples = 65536;

// How many slots ahead of a comparison's operands the sort asks for their records.
inline constexpr std::ptrdiff_t slot_lookahead = 8;

// The slots of a table, laid over the entry table's own storage: slot_lookahead spare
// slots, the slots, and slot_lookahead spare slots again. The spares are never sorted;
// the one-thread comparator reads the slot slot_lookahead away from an operand without
// checking where the table ends.
class slot_table {
 public:
  // Storage for count slots and the spares around them.
  static std::size_t bytes_for(std::size_t count) {
    return (count + 2 * slot_lookahead) * sizeof(sort_slot);
  }
  slot_table(void* storage, std::size_t count)
      : slots_(static_cast<sort_slot*>(storage) + slot_lookahead), count_(count) {}
  sort_slot* data() { return slots_; }
  std::size_t size() const { return count_; }
  sort_slot& operator[](std::size_t k) { return slots_[k]; }
  // The spares hold the first entry, so that every slot names a record.
  void fill_spares() {
    const sort_slot spare{0, count_ > 0 ? sort_slot::tag(slots_[0].entry(), identity_none) : 0};
    std::fill(slots_ - slot_lookahead, slots_, spare);
    std::fill(slots_ + count_, slots_ + count_ + slot_lookahead, spare);
  }

 private:
  sort_slot* slots_;
  std::size_t count_;
};

// Where the k-th address and the k-th slot lie in the shared storage, in bytes. A slot
// lies above every address it is made from or made into: the slot of entry k covers the
// addresses 2k + 16 and 2k + 17 (slot_lookahead spares of 16 bytes come first), so the
// slots are made from the top down and the addresses from the bottom up, each element
// read before anything is written over it.
inline constexpr std::size_t spare_bytes = slot_lookahead * sizeof(sort_slot);
static_assert(sizeof(sort_slot) == 2 * sizeof(index_entry*), "slots are two addresses wide");
inline std::size_t address_at(std::size_t k) { return k * sizeof(index_entry*); }
inline std::size_t slot_at(std::size_t k) { return spare_bytes + k * sizeof(sort_slot); }

// The sort's comparator on slots, one copy per thread: it counts its own calls.
struct slot_comparator {
  const order_context* ctx = nullptr;
  const sort_slot* first = nullptr;
  const sort_slot* last = nullptr;
  // What the prefixes hold.
  slot_prefix kind = slot_prefix::main_key;
  int64_t count = 0;

  int order(const sort_slot& p, const sort_slot& q, bool& duplicate) const {
    if (p.prefix != q.prefix) return decided(p, q, p.prefix < q.prefix ? -1 : 1, duplicate, prefix_shortcut(kind));
    if (p.identity() == q.identity() && p.identity() != identity_none) {
      duplicate = true;
      return decided(p, q, 0, duplicate, "the identity classes");
    }
    if (kind == slot_prefix::whole_key_rank || kind == slot_prefix::language_rank) {
      const int r = order_pages(*ctx, p.entry(), q.entry(), duplicate);
      return decided(p, q, r, duplicate, prefix_shortcut(kind));
    }
    if (kind == slot_prefix::main_walk_rank) {
      const int r = order_same_main_walk(*ctx, p.entry(), q.entry(), duplicate);
      return decided(p, q, r, duplicate, prefix_shortcut(kind));
    }
    return entry_order(*ctx, p.entry(), q.entry(), duplicate);
  }
  // A comparison answered by a shortcut: r and duplicate. The checking build compares
  // the answer with the plain comparator's.
  int decided(const sort_slot& p, const sort_slot& q, int r, bool duplicate, const char* shortcut) const {
    if constexpr (checking_order) check_shortcut(*ctx, p.entry(), q.entry(), r, duplicate, shortcut);
    return r;
  }
  // The comparison with its duplicate mark, without the count.
  int decide(const sort_slot& p, const sort_slot& q) const {
    bool duplicate = false;
    const int r = order(p, q, duplicate);
    if (duplicate) mark_duplicate(p.entry(), q.entry());
    return r;
  }
  int operator()(const sort_slot& p, const sort_slot& q) {
    ++count;
    // The partition sweeps forward with its first operand and backward with its
    // second: ask for the records a few slots ahead, which equal prefixes will need.
    const std::ptrdiff_t p_at = &p - first;
    const std::ptrdiff_t q_at = &q - first;
    if (last - first - p_at > slot_lookahead) prefetch_entry(first[p_at + slot_lookahead].entry());
    if (q_at >= slot_lookahead) prefetch_entry(first[q_at - slot_lookahead].entry());
    return decide(p, q);
  }
  // Slots whose prefixes differ are ordered by them alone (see keyed_comparator); the
  // checking build makes each such comparison, to check it.
#if !IDXFMT_CHECK_ORDER
  static uint64_t key(const sort_slot& x) { return x.prefix; }
#endif
  void skip(std::ptrdiff_t n) { count += n; }
  void ahead_up(const sort_slot& x) const {
    if (last - &x > slot_lookahead) prefetch_entry((&x)[slot_lookahead].entry());
  }
  void ahead_down(const sort_slot& x) const {
    if (&x - first >= slot_lookahead) prefetch_entry((&x)[-slot_lookahead].entry());
  }
  static bool marked(const sort_slot& x) { return x.entry()->page_type == duplicate_type; }
  static int16_t mark(const sort_slot& x) {
    const int16_t previous = x.entry()->page_type;
    x.entry()->page_type = duplicate_type;
    return previous;
  }
  static void unmark(const sort_slot& x, int16_t previous) { x.entry()->page_type = previous; }
  static bool same(const sort_slot& x, const sort_slot& y) { return x.entry() == y.entry(); }
  void limit(const sort_slot* from, const sort_slot* to) {
    first = from;
    last = to;
  }
};

// The one-thread sort's comparator: it writes each progress dot when it is due, at the
// 1st, 1501st, ... comparison, as progress_tick would write it, and counts by the
// comparisons left until the next dot. The records slot_lookahead slots away are asked
// for as in slot_comparator, here without the range checks: the spare slots around the
// table keep those reads inside it.
struct live_dot_comparator {
  diagnostics& d;
  const slot_comparator& cmp;
  int64_t due = 1;   // the comparison at which the next dot is due
  int64_t left = 1;  // comparisons until then, that one included

  int operator()(const sort_slot& p, const sort_slot& q) {
    if (--left == 0) dot_due();
    prefetch_entry((&p)[slot_lookahead].entry());
    prefetch_entry((&q)[-slot_lookahead].entry());
    return cmp.decide(p, q);
  }
  // n comparisons decided by the prefixes alone, each counted as a call would count it.
  void skip(std::ptrdiff_t n) {
    if (n < left) {
      left -= n;
      return;
    }
    skip_past_dots(n);
  }
#if !IDXFMT_CHECK_ORDER
  static uint64_t key(const sort_slot& x) { return x.prefix; }
#endif
  static void ahead_up(const sort_slot& x) { prefetch_entry((&x)[slot_lookahead].entry()); }
  static void ahead_down(const sort_slot& x) { prefetch_entry((&x)[-slot_lookahead].entry()); }
  int64_t count() const { return due - left; }

 private:
  // The comparison at due is being made: its dot is written.
  void dot_due() {
    progress_ticks(d, sort_progress_period, due - d.counters.comparisons);
    d.counters.comparisons = due;
    due += sort_progress_period;
    left = sort_progress_period;
  }
  // n comparisons, at least left of them: the dots they reach are written.
  [[gnu::noinline]] void skip_past_dots(std::ptrdiff_t n) {
    while (n >= left) {
      n -= left;
      dot_due();
    }
    left -= n;
  }
};

// The threads the sort of count entries uses: 1 for a small table.
int sort_threads(const run_options& options, std::size_t count) {
  const int threads = run_threads(options);
  return count >= std::max<std::size_t>(options.tuning.min_entries, 2) ? threads : 1;
}

// Sorts the slots with the counting comparator and reports the count. On one thread
// the dots appear as the comparisons are made; on several they are written when the
// sort ends, the same dots for the same count.
void sort_slots(diagnostics& d, order_context& ctx, const run_options& options,
                slot_table& slots, slot_prefix kind, task_pool* pool) {
  d.progress_count = 0;
  d.counters.comparisons = 0;
  slot_comparator cmp{&ctx, slots.data(), slots.data() + slots.size(), kind};
  if (pool != nullptr) {
    const int threads = pool->threads();
    const thread_tuning& t = options.tuning;
    const auto per_thread = static_cast<std::ptrdiff_t>(slots.size()) / threads;
    sort_cuts cuts;
    cuts.task_min = t.task_min > 0 ? static_cast<std::ptrdiff_t>(t.task_min)
                                   : std::max<std::ptrdiff_t>(4096, per_thread / 16);
    cuts.chunk_min = t.chunk_min > 0 ? static_cast<std::ptrdiff_t>(t.chunk_min)
                                     : std::max<std::ptrdiff_t>(4096, per_thread / 4);
    cuts.cut_anywhere = t.cut_anywhere;
    const int64_t comparisons = sort_table_threaded(slots.data(), slots.size(), cmp, *pool, cuts);
    d.counters.comparisons = comparisons;
    progress_ticks(d, sort_progress_period, comparisons);
  } else {
    live_dot_comparator live{d, cmp};
    sort_table(slots.data(), slots.size(), live);
    const int64_t count = live.count();
    progress_ticks(d, sort_progress_period, count - d.counters.comparisons);
    d.counters.comparisons = count;
  }
  mirror_printf(d, "done (%ld comparisons).\n", d.counters.comparisons);
}

// Tests only: the slot of the entry at place k is put after every other by its prefix,
// whatever its key, and its class dropped: a shortcut that answers wrongly.
void plant_fault(slot_table& slots, std::size_t k) {
  slots[k].prefix = UINT64_MAX;
  slots[k].tagged = sort_slot::tag(slots[k].entry(), identity_none);
}

// The low half of a ranked prefix: 0 for an entry without a page field, else the first
// field's place above the table's lowest first field, plus one.
struct first_fields {
  bool used = false;
  int64_t base = 0;
  uint32_t bits(const index_entry& e) const {
    if (!used || e.field_count == 0) return 0;
    return static_cast<uint32_t>(e.page_fields()[0] - base + 1);
  }
};

// Rounds of at least this many elements are worth handing to the pool.
inline constexpr std::size_t round_min_on_pool = 16384;

// What a table's slots are made from: the kind of prefix, whether the main key's prefix
// is used (main_key), the ranks of the entries (whole_key_rank, main_walk_rank) or the
// language's (language_rank), and the first page fields below the ranks of whole keys.
struct slot_source {
  slot_prefix kind;
  bool prefixes;
  const std::vector<uint32_t>* ranks;
  const language_ranking* language;
  first_fields fields;
};

// Makes the slots over the table's storage, from the top down. A round takes the
// addresses [low, high) whose slots all lie above address high, so that its pieces
// may run at once; the rounds halve, and the small last ones run on this thread.
// classes: the identity class of each entry, or empty for none.
void make_slots(const order_context& ctx, char* storage, std::size_t count,
                const std::vector<uint16_t>& classes, const slot_source& source, task_pool* pool) {
  const order_prefixes prefixes(ctx, source.prefixes);
  const first_fields& fields = source.fields;
  auto make = [&](std::size_t from, std::size_t to) {
    for (std::size_t k = to; k-- > from;) {
      index_entry* e;
      std::memcpy(&e, storage + address_at(k), sizeof e);
      const uint32_t identity = classes.empty() ? identity_none : classes[k];
      // A rank of the whole key decides every key comparison, and the first page
      // field below it most comparisons of entries with equal keys.
      uint64_t prefix;
      if (source.kind == slot_prefix::language_rank) {
        prefix = uint64_t{source.language->entry_rank(k)} << 32 | fields.bits(*e);
      } else if (source.kind == slot_prefix::whole_key_rank) {
        prefix = uint64_t{(*source.ranks)[k]} << 32 | fields.bits(*e);
      } else if (source.kind == slot_prefix::main_walk_rank) {
        prefix = uint64_t{(*source.ranks)[k]} << 32;
      } else {
        prefix = prefixes.of(e->sort_key(0), e->key_class);
      }
      const sort_slot slot{prefix, sort_slot::tag(e, identity)};
      std::memcpy(storage + slot_at(k), &slot, sizeof slot);
    }
  };
  std::size_t high = count;
  while (pool != nullptr && high > 2 * slot_lookahead) {
    // address_at(high) <= slot_at(low)
    const std::size_t low = (high - 2 * slot_lookahead + 1) / 2;
    if (high - low < round_min_on_pool) break;
    in_pieces(pool, high - low, [&](std::size_t from, std::size_t to) { make(low + from, low + to); });
    high = low;
  }
  make(0, high);
}

// The first page fields of a table, as the low half of a ranked prefix: the entries
// without a field first, then by the first field's value. Equal halves decide nothing.
first_fields first_fields_of(index_entry* const* entries, std::size_t count, task_pool* pool) {
  const std::size_t pieces = pool != nullptr ? static_cast<std::size_t>(pool->threads()) * 4 : 1;
  std::vector<std::pair<int64_t, int64_t>> spans(pieces, {INT64_MAX, INT64_MIN});
  auto span = [&](std::size_t p) {
    auto& [low, high] = spans[p];
    for (std::size_t k = count * p / pieces; k < count * (p + 1) / pieces; ++k) {
      const index_entry* e = entries[k];
      if (e->field_count == 0) continue;
      low = std::min<int64_t>(low, e->page_fields()[0]);
      high = std::max<int64_t>(high, e->page_fields()[0]);
    }
  };
  if (pieces == 1) {
    span(0);
  } else {
    for (std::size_t p = 0; p < pieces; ++p) pool->submit([&span, p] { span(p); });
    pool->wait();
  }
  int64_t low = INT64_MAX, high = INT64_MIN;
  for (const auto& [l, h] : spans) {
    low = std::min(low, l);
    high = std::max(high, h);
  }
  first_fields fields;
  // A value's place above the lowest, plus one, must fit the half.
  if (low <= high && high - low < int64_t{0xFFFFFFFF}) {
    fields.used = true;
    fields.base = low;
  }
  return fields;
}

// Lays the sorted entries' addresses back at the bottom of the storage, from the bottom
// up; a round takes the slots [low, high) whose addresses all lie below slot low.
void take_back_addresses(char* storage, std::size_t count, task_pool* pool) {
  auto back = [storage](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to; ++k) {
      sort_slot slot;
      std::memcpy(&slot, storage + slot_at(k), sizeof slot);
      index_entry* const e = slot.entry();
      std::memcpy(storage + address_at(k), &e, sizeof e);
    }
  };
  std::size_t low = 0;
  while (low < count) {
    // address_at(high) <= slot_at(low)
    const std::size_t high = std::min(count, 2 * low + 2 * slot_lookahead);
    if (pool != nullptr && high - low >= round_min_on_pool) {
      in_pieces(pool, high - low, [&](std::size_t from, std::size_t to) { back(low + from, low + to); });
    } else {
      back(low, high);
    }
    low = high;
  }
}

// The runs of equal values in a sorted sample: the pairs of equal values, the distinct
// values, and those met once and twice.
struct sample_runs {
  double pairs = 0, distinct = 0, once = 0, twice = 0;
};
sample_runs runs_of(const std::vector<uint64_t>& sorted) {
  sample_runs r;
  for (std::size_t k = 0; k < sorted.size();) {
    std::size_t run = 1;
    while (k + run < sorted.size() && sorted[k + run] == sorted[k]) ++run;
    r.pairs += static_cast<double>(run) * static_cast<double>(run - 1) / 2;
    r.distinct += 1;
    if (run == 1) r.once += 1;
    if (run == 2) r.twice += 1;
    k += run;
  }
  return r;
}

// Whether ranking the keys pays: an even sample of the main keys' prefixes tells how
// many entries share their prefix with others, which the sort compares past it. reason
// says what the sample found.
bool shared_prefixes_pay(const order_context& ctx, const record_table& table, std::size_t count,
                         const char*& reason) {
  const order_prefixes prefixes(ctx);
  // The runs of the main keys' prefixes in an even sample of the given size.
  auto sample_of = [&](std::size_t size) {
    std::vector<uint64_t> sample(size);
    for (std::size_t k = 0; k < size; ++k) {
      const index_entry* e = table[k * count / size];
      sample[k] = prefixes.of(e->sort_key(0), e->key_class);
    }
    std::sort(sample.begin(), sample.end());
    return runs_of(sample);
  };
  const std::size_t samples = std::min<std::size_t>(count, key_ranks_samples);
  const sample_runs runs = sample_of(samples);
  const double s = static_cast<double>(samples);
  const double n = static_cast<double>(count);
  // How many entries share an entry's prefix, on average over the entries.
  if (2 * runs.pairs * n / (s * s) < key_ranks_shared_min) {
    reason = "a sample finds few entries sharing the start of their main key";
    return false;
  }
  // How many distinct prefixes the table holds, at least (a larger sample's, and an
  // estimate of those it missed from how many it met once and twice): a table of more
  // than the ranking takes is left to the prefixes at once.
  reason = "a sample finds many entries sharing the start of their main key";
  if (count <= key_ranks_distinct_samples) return true;
  const sample_runs more = sample_of(key_ranks_distinct_samples);
  const double distinct = more.distinct + more.once * more.once / (2 * std::max(more.twice, 1.0));
  if (distinct <= static_cast<double>(key_ranks_distinct_max)) return true;
  reason = "a sample estimates more distinct keys than the ranking keeps in the cache";
  return false;
}

bool addresses_fit_slots(const record_table& table) {
  uintptr_t all = 0;
  for (const index_entry* e : table) all |= reinterpret_cast<uintptr_t>(e);
  return (all & ~sort_slot::address_mask) == 0;
}

// The sort on the records' addresses with the plain comparator, its dots written when
// it ends.
void sort_addresses(diagnostics& d, order_context& ctx, record_table& table) {
  d.progress_count = 0;
  int64_t count = 0;
  sort_table(table.data(), table.size(), [&](index_entry* p, index_entry* q) {
    ++count;
    return order_entries(ctx, p, q);
  });
  d.counters.comparisons = count;
  progress_ticks(d, sort_progress_period, count);
  mirror_printf(d, "done (%ld comparisons).\n", d.counters.comparisons);
}

}  // namespace

namespace {

constexpr plan_choice on(const char* reason) { return {true, reason}; }
constexpr plan_choice off(const char* reason) { return {false, reason}; }

// The common part of every switch: never turns the shortcut off, always on (where the
// caller has found that it can stand for the comparator), automatic leaves it to the
// judgement.
template <class Judge>
plan_choice by_switch(shortcut_use use, const Judge& judge) {
  if (use == shortcut_use::never) return off("switched off");
  if (use == shortcut_use::always) return on("switched on");
  return judge();
}

}  // namespace

sort_plan plan_sort(const order_context& ctx, const run_options& options, const record_table& table,
                    const language_ranking* language_ranks) {
  const sort_switches& want = options.tuning.sort;
  const std::size_t count = table.size();
  const bool language = ctx.language != nullptr;
  sort_plan plan;
  plan.planted_fault = want.planted_fault;
  plan.threads = sort_threads(options, count);
  plan.threads_reason = plan.threads > 1 ? "a large table and threads to spare"
                                         : run_threads(options) > 1 ? "a small table" : "one thread";

  // A slot keeps the address in 48 bits; an address beyond them (not met in user memory
  // of today's systems) leaves the sort to the records alone, without any shortcut.
  if (!addresses_fit_slots(table)) {
    plan.slots = off("an entry's address does not fit a slot");
    for (plan_choice* c : {&plan.prefixes, &plan.identity_classes, &plan.key_ranks, &plan.walk_ranks,
                           &plan.language_ranks}) {
      *c = off("no slots");
    }
    plan.threads = 1;
    plan.threads_reason = "no slots";
  } else {
    plan.slots = on("every entry's address fits a slot");
    if (language) {
      plan.prefixes = off("--lang: the language's order has no prefix of the key's bytes");
    } else if (ctx.letter_order && ctx.tables.utf8) {
      plan.prefixes = off("-l under -utf8: no prefix of the walk is kept");
    } else {
      plan.prefixes = by_switch(want.prefixes, [] { return on("the main key's first characters"); });
    }

    // Entries alike in everything the order reads share a class, when there are many.
    if (count < 2 || count > UINT32_MAX - 1) {
      plan.identity_classes = off("too few entries, or too many to number");
    } else {
      plan.identity_classes = by_switch(want.identity_classes, [&] {
        return identity_classes_pay(table.data(), count, ctx.range_open, ctx.range_close)
                   ? on("a sample finds many entries alike")
                   : off("a sample finds few entries alike");
      });
    }

    // --lang: the ranks the run found in the language's order stand for the keys.
    if (!language) {
      plan.language_ranks = off("no --lang");
    } else if (language_ranks == nullptr) {
      plan.language_ranks = off("the run found no ranks");
    } else {
      plan.language_ranks = by_switch(want.language_ranks, [] { return on("the keys are ranked in the language's order"); });
    }

    // Every entry's whole key ranked, where ranks can stand for the keys; with
    // letter_order, the main keys' walks. Ranks and entries' places are kept in 32 bits.
    const char* small = "a small table";
    if (language) {
      plan.key_ranks = off("--lang: the language's order");
      plan.walk_ranks = off("--lang: the language's order");
    } else if (count >= UINT32_MAX) {
      plan.key_ranks = off("too many entries for ranks of 32 bits");
      plan.walk_ranks = off("too many entries for ranks of 32 bits");
    } else if (!ctx.letter_order) {
      plan.walk_ranks = off("no -l");
      if (want.key_ranks == shortcut_use::never) {
        plan.key_ranks = off("switched off");
      } else if (want.key_ranks == shortcut_use::automatic && count < key_ranks_min) {
        plan.key_ranks = off(small);
      } else if (!keys_rank_consistently(ctx)) {
        plan.key_ranks = off("the code page holds a folded letter of two forms in one case");
      } else {
        plan.key_ranks = by_switch(want.key_ranks, [&] {
          const char* reason = "";
          const bool pays = shared_prefixes_pay(ctx, table, count, reason);
          return plan_choice{pays, reason};
        });
      }
    } else {
      plan.key_ranks = off("-l: keys of one walk are left to the tie-break");
      plan.walk_ranks = by_switch(want.walk_ranks, [&] {
        if (count < key_ranks_min) return off(small);
        if (ctx.tables.utf8) return on("-l under -utf8: no prefix tells the keys apart");
        const char* reason = "";
        const bool pays = shared_prefixes_pay(ctx, table, count, reason);
        return plan_choice{pays, reason};
      });
    }
    // By default the ranking gives up on a table of very many distinct keys, where it
    // would cost more than it saves; under UTF-8 with letter_order there is no prefix to
    // fall back on.
    const bool forced = plan.key_ranks.used ? want.key_ranks == shortcut_use::always
                                            : want.walk_ranks == shortcut_use::always;
    plan.ranks_distinct_max =
        forced || (plan.walk_ranks.used && ctx.tables.utf8) ? SIZE_MAX : key_ranks_distinct_max;
  }

  // -utf8: the table walk decides most comparisons of two keys, which only the
  // comparison of keys without --lang and -l makes.
  if (!ctx.tables.utf8) {
    plan.utf8_walk = off("the keys are not UTF-8");
  } else if (language) {
    plan.utf8_walk = off("--lang: the keys are collated");
  } else if (ctx.letter_order) {
    plan.utf8_walk = off("-l: the walk passes blanks");
  } else if (count < 2) {
    plan.utf8_walk = off("nothing to compare");
  } else {
    plan.utf8_walk = by_switch(want.utf8_walk, [] { return on("most characters are read from a table"); });
  }
  return plan;
}

std::string sort_plan::describe() const {
  std::string text;
  auto line = [&text](const char* name, bool used, const char* reason) {
    text += name;
    text += used ? ": yes (" : ": no (";
    text += reason;
    text += ")\n";
  };
  line("slots", slots.used, slots.reason);
  line("prefixes", prefixes.used, prefixes.reason);
  line("identity classes", identity_classes.used, identity_classes.reason);
  line("key ranks", key_ranks.used, key_ranks.reason);
  line("walk ranks", walk_ranks.used, walk_ranks.reason);
  line("language ranks", language_ranks.used, language_ranks.reason);
  line("utf8 walk", utf8_walk.used, utf8_walk.reason);
  text += "threads: " + std::to_string(threads) + " (" + threads_reason + ")\n";
  return text;
}

void sort_entries(diagnostics& d, const style_params& style, const run_options& options,
                  const code_page_tables& tables, record_table& table,
                  const language_ranking* language_ranks) {
  mirror_write(d, "Sorting entries...");
  order_context ctx = make_order_context(d, style, options, tables);
  std::unique_ptr<language_collators> collators;
  if (ctx.language != nullptr) {
    collators = std::make_unique<language_collators>(*ctx.language);
    ctx.collators = collators.get();
    ctx.group_places = language_ranks;
  }
  const sort_plan plan = plan_sort(ctx, options, table, language_ranks);
  std::unique_ptr<utf8_walk_table> walk;
  if (plan.utf8_walk.used) {
    walk = std::make_unique<utf8_walk_table>(tables);
    ctx.utf8_walk = walk.get();
  }
  if (!plan.slots.used) {
    sort_addresses(d, ctx, table);
    return;
  }
  // A large table is sorted on several threads, which also make the slots and lay the
  // addresses back.
  std::unique_ptr<task_pool> pool;
  const std::size_t count = table.size();
  if (plan.threads > 1) pool = std::make_unique<task_pool>(plan.threads);
  const std::vector<uint16_t> classes =
      plan.identity_classes.used
          ? identity_classes(table.data(), count, style.range_open, style.range_close)
          : std::vector<uint16_t>();
  // What the slots' prefixes hold: ranks where the plan has them and they are found,
  // else the start of the main key.
  std::vector<uint32_t> ranks;
  slot_prefix kind = slot_prefix::main_key;
  if (plan.language_ranks.used) {
    kind = slot_prefix::language_rank;
  } else if (plan.key_ranks.used) {
    ranks = rank_entry_keys(ctx, table.data(), count, pool.get(), plan.ranks_distinct_max,
                            plan.prefixes.used);
    if (!ranks.empty()) kind = slot_prefix::whole_key_rank;
  } else if (plan.walk_ranks.used) {
    ranks = rank_main_walks(ctx, table.data(), count, pool.get(), plan.ranks_distinct_max);
    if (!ranks.empty()) kind = slot_prefix::main_walk_rank;
  }
  const first_fields fields = kind == slot_prefix::whole_key_rank || kind == slot_prefix::language_rank
                                  ? first_fields_of(table.data(), count, pool.get())
                                  : first_fields{};
  // The slots take the place of the addresses in the table's own storage, twice as
  // wide; the storage grows in place to hold them.
  auto* storage = static_cast<char*>(table.reserve_bytes(slot_table::bytes_for(count)));
  const slot_source source{kind, plan.prefixes.used, &ranks, language_ranks, fields};
  make_slots(ctx, storage, count, classes, source, pool.get());
  ranks = std::vector<uint32_t>();
  slot_table slots(storage, count);
  if (plan.planted_fault < count) plant_fault(slots, plan.planted_fault);
  slots.fill_spares();
  sort_slots(d, ctx, options, slots, kind, pool.get());
  take_back_addresses(storage, count, pool.get());
  table.release_unused();
}
}  // namespace idxfmt
