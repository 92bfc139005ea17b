// Index order: entries compare level by level by sort key and print key, then by page,
// encapsulator and input line. Two entries equal in all of that are duplicates, and the
// second operand of the comparison that finds them is marked for the writer to skip.
#include "sort/entry_order.h"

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
#include "sort/sort_table.h"
#include "sort/threaded_sort.h"

namespace idxfmt {

namespace {

// Progress dots while sorting: one for every 1500 comparisons.
inline constexpr int32_t sort_progress_period = 1500;

bool begins_with_digit(std::string_view text) {
  return !text.empty() && text[0] >= '0' && text[0] <= '9';
}

// Whether the first seven bytes of a key (all of a shorter one) are ASCII.
bool ascii_head(std::string_view key) {
  const std::size_t n = std::min<std::size_t>(key.size(), 7);
  for (std::size_t k = 0; k < n; ++k) {
    if (static_cast<unsigned char>(key[k]) >= 0x80) return false;
  }
  return true;
}

// The sign of a difference of two 32-bit values, without the risk of overflow.
int sign_of_difference(int64_t a, int64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

}  // namespace

// What a sort slot's prefix holds: the start of the main key's order (order_prefixes);
// the rank of the whole key and, below it, the first page field (equal prefixes: equal
// keys); or, with letter_order, the rank of the main key's walk (equal prefixes: main
// keys that only the tie-break orders).
enum class slot_prefix { main_key, whole_key_rank, main_walk_rank };

// A table element: the entry and a prefix of its main key's order, computed once, so
// that most comparisons are decided without touching the record. The prefix never
// changes a result; it only finds it sooner (see order_prefix).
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
    if (p.prefix != q.prefix) return p.prefix < q.prefix ? -1 : 1;
    if (p.identity() == q.identity() && p.identity() != identity_none) {
      duplicate = true;
      return 0;
    }
    if (kind == slot_prefix::whole_key_rank) return order_pages(*ctx, p.entry(), q.entry(), duplicate);
    if (kind == slot_prefix::main_walk_rank) return order_same_main_walk(*ctx, p.entry(), q.entry(), duplicate);
    return entry_order(*ctx, p.entry(), q.entry(), duplicate);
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
  // Slots whose prefixes differ are ordered by them alone (see keyed_comparator).
  static uint64_t key(const sort_slot& x) { return x.prefix; }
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
  static uint64_t key(const sort_slot& x) { return x.prefix; }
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

// Makes the slots over the table's storage, from the top down. A round takes the
// addresses [low, high) whose slots all lie above address high, so that its pieces
// may run at once; the rounds halve, and the small last ones run on this thread.
// classes: the identity class of each entry, or empty for none. ranks: the rank of each
// entry's whole key or main walk (kind), under --lang the language's ranks.
void make_slots(const order_context& ctx, char* storage, std::size_t count,
                const std::vector<uint16_t>& classes, slot_prefix kind,
                const std::vector<uint32_t>& ranks, const first_fields& fields, task_pool* pool) {
  const order_prefixes prefixes(ctx);
  auto make = [&](std::size_t from, std::size_t to) {
    for (std::size_t k = to; k-- > from;) {
      index_entry* e;
      std::memcpy(&e, storage + address_at(k), sizeof e);
      const uint32_t identity = classes.empty() ? identity_none : classes[k];
      // A rank of the whole key decides every key comparison, and the first page
      // field below it most comparisons of entries with equal keys.
      uint64_t prefix;
      if (ctx.language_ranks != nullptr) {
        prefix = uint64_t{ctx.language_ranks->entry_rank(k)} << 32 | fields.bits(*e);
      } else if (kind == slot_prefix::whole_key_rank) {
        prefix = uint64_t{ranks[k]} << 32 | fields.bits(*e);
      } else if (kind == slot_prefix::main_walk_rank) {
        prefix = uint64_t{ranks[k]} << 32;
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
// many entries share their prefix with others, which the sort compares past it.
bool shared_prefixes_pay(const order_context& ctx, const record_table& table, std::size_t count) {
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
  if (2 * runs.pairs * n / (s * s) < key_ranks_shared_min) return false;
  // How many distinct prefixes the table holds, at least (a larger sample's, and an
  // estimate of those it missed from how many it met once and twice): a table of more
  // than the ranking takes is left to the prefixes at once.
  if (count <= key_ranks_distinct_samples) return true;
  const sample_runs more = sample_of(key_ranks_distinct_samples);
  const double distinct = more.distinct + more.once * more.once / (2 * std::max(more.twice, 1.0));
  return distinct <= static_cast<double>(key_ranks_distinct_max);
}

// Whether the sort ranks the keys before it begins: when the tuning asks for it, or
// by default for any table but the smallest, wherever ranks can stand for the keys.
bool rank_keys(const run_options& options, const order_context& ctx, const record_table& table, std::size_t count) {
  const int want = options.tuning.key_ranks;
  // Ranks and entries' places are kept in 32 bits.
  if (want == 0 || count >= UINT32_MAX) return false;
  if (want < 0 && count < key_ranks_min) return false;
  if (!keys_rank_consistently(ctx)) return false;
  if (want > 0) return true;
  return shared_prefixes_pay(ctx, table, count);
}

// letter_order: whether the sort ranks the main keys' walks first. Under UTF-8, where no
// prefix tells keys apart, for any table but the smallest; in an 8-bit set, as for
// whole keys, when a sample shows many entries sharing their first letters.
bool rank_walks(const run_options& options, const order_context& ctx, const record_table& table,
                std::size_t count) {
  const int want = options.tuning.key_ranks;
  if (!ctx.letter_order || want == 0 || count >= UINT32_MAX) return false;
  if (want > 0) return true;
  if (count < key_ranks_min) return false;
  return ctx.tables.utf8 || shared_prefixes_pay(ctx, table, count);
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

void sort_entries(diagnostics& d, const style_params& style, const run_options& options,
                  const code_page_tables& tables, record_table& table) {
  mirror_write(d, "Sorting entries...");
  order_context ctx = make_order_context(d, style, options, tables);
  std::unique_ptr<utf8_walk_table> walk;
  if (tables.utf8 && !ctx.letter_order && table.size() > 1) {
    walk = std::make_unique<utf8_walk_table>(tables);
    ctx.utf8_walk = walk.get();
  }
  // A large table is sorted on several threads, which also make the slots and lay the
  // addresses back.
  std::unique_ptr<task_pool> pool;
  const std::size_t count = table.size();
  const int threads = sort_threads(options, count);
  if (threads > 1) pool = std::make_unique<task_pool>(threads);
  // A slot keeps the address in 48 bits; an address beyond them (not met in user
  // memory of today's systems) leaves the sort to the records alone.
  if (!addresses_fit_slots(table)) {
    sort_addresses(d, ctx, table);
    return;
  }
  // Entries alike in everything the order reads share a class, when there are many.
  const identity_mode mode = options.tuning.identity_classes < 0   ? identity_mode::sampled
                             : options.tuning.identity_classes == 0 ? identity_mode::never
                                                                    : identity_mode::always;
  const std::vector<uint16_t> classes =
      identity_classes(table.data(), count, style.range_open, style.range_close, mode);
  // The slots take the place of the addresses in the table's own storage, twice as
  // wide; the storage grows in place to hold them.
  // Every entry's whole key ranked, where ranks can stand for the keys; with
  // letter_order, the main keys' walks.
  std::vector<uint32_t> ranks;
  slot_prefix kind = ctx.language_ranks != nullptr ? slot_prefix::whole_key_rank : slot_prefix::main_key;
  // By default the ranking gives up on a table of very many distinct keys, where it
  // would cost more than it saves; under UTF-8 with letter_order there is no prefix to
  // fall back on.
  const std::size_t distinct_max =
      options.tuning.key_ranks > 0 ? SIZE_MAX : key_ranks_distinct_max;
  if (ctx.language_ranks == nullptr && rank_keys(options, ctx, table, count)) {
    ranks = rank_entry_keys(ctx, table.data(), count, pool.get(), distinct_max);
    if (!ranks.empty()) kind = slot_prefix::whole_key_rank;
  } else if (ctx.language_ranks == nullptr && rank_walks(options, ctx, table, count)) {
    ranks = rank_main_walks(ctx, table.data(), count, pool.get(),
                            ctx.tables.utf8 ? SIZE_MAX : distinct_max);
    if (!ranks.empty()) kind = slot_prefix::main_walk_rank;
  }
  const first_fields fields = kind == slot_prefix::whole_key_rank
                                  ? first_fields_of(table.data(), count, pool.get())
                                  : first_fields{};
  auto* storage = static_cast<char*>(table.reserve_bytes(slot_table::bytes_for(count)));
  make_slots(ctx, storage, count, classes, kind, ranks, fields, pool.get());
  ranks = std::vector<uint32_t>();
  slot_table slots(storage, count);
  slots.fill_spares();
  sort_slots(d, ctx, options, slots, kind, pool.get());
  take_back_addresses(storage, count, pool.get());
  table.release_unused();
}

int order_entries(order_context& ctx, index_entry* p, index_entry* q) {
  bool duplicate = false;
  const int r = entry_order(ctx, p, q, duplicate);
  if (duplicate) mark_duplicate(p, q);
  return r;
}

namespace {

// Two pages with the same fields: the ends of an explicit range keep their input order
// and are never duplicates; otherwise the encapsulators decide.
[[gnu::noinline]] int order_same_fields(const order_context& ctx, const index_entry* p,
                                        const index_entry* q, bool& duplicate) {
  auto is_range_mark = [&ctx](std::string_view encap) {
    const range_marks marks = range_marks_of(encap, ctx.range_open, ctx.range_close);
    return marks.opens || marks.closes;
  };
  if (is_range_mark(p->encap_text()) || is_range_mark(q->encap_text())) {
    return sign_of_difference(p->input_line(), q->input_line());
  }
  if (p->encap_text() == q->encap_text()) {
    duplicate = true;
    return 0;
  }
  // Without an encapsulator (the empty text) first.
  return compare_weighted(ctx, p->encap_text(), q->encap_text());
}

// The pages' fields decide most comparisons of entries with the same keys; they are
// compared here, inline, and the rest goes to order_same_fields.
inline int order_page_fields(const order_context& ctx, const index_entry* p,
                             const index_entry* q, bool& duplicate) {
  const int shared = std::min(p->field_count, q->field_count);
  for (int i = 0; i < shared; ++i) {
    if (p->page_fields()[i] != q->page_fields()[i]) {
      return p->page_fields()[i] < q->page_fields()[i] ? -1 : 1;
    }
  }
  // The page with fewer fields first: 3 before 3-1.
  if (p->field_count != q->field_count) return p->field_count < q->field_count ? -1 : 1;
  return order_same_fields(ctx, p, q, duplicate);
}

int language_entry_order(const order_context& ctx, const index_entry* p, const index_entry* q,
                         bool& duplicate);
int order_keys_after(const order_context& ctx, const index_entry* p, const index_entry* q, int main);

}  // namespace

int entry_order(const order_context& ctx, const index_entry* p, const index_entry* q,
                bool& duplicate) {
  // Identical texts compare equal at every level in every mode, so entries that share
  // all their key texts go straight to their pages.
  // Under --lang equal texts have equal ranks: the ranks alone decide.
  if (ctx.language_ranks != nullptr) return language_entry_order(ctx, p, q, duplicate);
  if (same_key_texts(*p, *q)) return order_page_fields(ctx, p, q, duplicate);
  const int r = order_keys(ctx, p, q);
  if (r != 0) return r;
  return order_page_fields(ctx, p, q, duplicate);
}

int order_keys(const order_context& ctx, const index_entry* p, const index_entry* q) {
  return order_keys_after(ctx, p, q, compare_keys(ctx, p->sort_key(0), q->sort_key(0)));
}

namespace {

// order_keys where the comparison of the main sort keys is known: main.
int order_keys_after(const order_context& ctx, const index_entry* p, const index_entry* q, int main) {
  for (int level = 0; level < key_levels; ++level) {
    int r = level == 0 ? main : compare_keys(ctx, p->sort_key(level), q->sort_key(level));
    if (r == 0) {
      const std::string_view x = p->actual_key(level);
      const std::string_view y = q->actual_key(level);
      if ((ctx.licr == nullptr && !ctx.tables.utf8) || x == y) {
        r = compare_keys(ctx, x, y);
      } else {
        // The same key typed in letters and in letter forms, or in two encodings of
        // the same characters, is one key.
        thread_local std::string x_scratch, y_scratch;
        r = compare_keys(ctx, print_order_key(ctx, *p, level, x_scratch),
                         print_order_key(ctx, *q, level, y_scratch));
      }
    }
    if (r != 0) return r;
  }
  return 0;
}

}  // namespace

std::string_view print_order_key(const order_context& ctx, const index_entry& e, int level,
                                 std::string& scratch) {
  if (ctx.licr == nullptr && !ctx.tables.utf8) return e.actual_key(level);
  return print_identity(e.sort_key(level), e.actual_key(level), ctx.licr, ctx.tables.utf8, scratch);
}

order_prefixes::order_prefixes(const order_context& ctx)
    : german_sort_(ctx.german_sort), letter_order_(ctx.letter_order),
      enabled_(!(ctx.letter_order && ctx.tables.utf8)), utf8_(ctx.tables.utf8),
      tables_(ctx.tables) {
  if (utf8_) {
    build_utf8_ranks();
    return;
  }
  // Rank every folded byte by its weight: distinct folded bytes have distinct weights,
  // so equal ranks mean equal folded bytes and the ranks order as the weights do.
  std::array<int32_t, 256> folded_weight{};
  for (int b = 0; b < 256; ++b) folded_weight[b] = ctx.tables.sort_weights[ctx.tables.lower_map[b]];
  std::array<int32_t, 256> sorted = folded_weight;
  std::sort(sorted.begin(), sorted.end());
  auto last = std::unique(sorted.begin(), sorted.end());
  for (int b = 0; b < 256; ++b) {
    rank_[b] = static_cast<uint8_t>(std::lower_bound(sorted.begin(), last, folded_weight[b]) -
                                    sorted.begin());
  }
}

// The top byte orders the classes as compare_keys does; the other seven bytes hold the
// number's value, or the ranks of the first seven bytes padded with zeros. Whenever two
// prefixes differ, compare_keys on the two keys has the same sign; equal prefixes
// decide nothing.
uint64_t order_prefixes::of(std::string_view key, int32_t key_class_of_key) const {
  if (!enabled_ || key.empty()) return 0;
  const int32_t c = key_class_of_key;
  const uint64_t klass = class_byte(key, c);
  uint64_t rest = 0;
  if (c >= 0) {
    rest = number_rest(key);
  } else if (utf8_ && !ascii_head(key)) {
    rest = utf8_ranks(key);
  } else if (letter_order_) {
    rest = letter_order_ranks(key);
  } else {
    // A byte is a character here: one of an 8-bit set, or ASCII in UTF-8.
    const auto* b = reinterpret_cast<const unsigned char*>(key.data());
    if (key.size() >= 7) {
      rest = uint64_t{rank_[b[0]]} << 48 | uint64_t{rank_[b[1]]} << 40 |
             uint64_t{rank_[b[2]]} << 32 | uint64_t{rank_[b[3]]} << 24 |
             uint64_t{rank_[b[4]]} << 16 | uint64_t{rank_[b[5]]} << 8 | rank_[b[6]];
    } else {
      for (std::size_t k = 0; k < key.size(); ++k) rest |= uint64_t{rank_[b[k]]} << (48 - 8 * k);
    }
  }
  return (klass << 56) | rest;
}

// --lang: below the class byte, the first seven bytes of the collation key, padded
// with zeros (a collation key holds no zero byte before its end, so a shorter key that
// is the start of a longer one comes first, as it does in the full comparison).
uint64_t order_prefixes::of_collated(std::string_view key, int32_t klass,
                                     std::string_view collation_key) const {
  if (key.empty()) return 0;
  uint64_t rest = 0;
  if (klass >= 0) {
    rest = number_rest(key);
  } else {
    const std::size_t n = std::min<std::size_t>(collation_key.size(), 7);
    for (std::size_t k = 0; k < n; ++k) {
      rest |= uint64_t{static_cast<unsigned char>(collation_key[k])} << (48 - 8 * k);
    }
  }
  return (class_byte(key, klass) << 56) | rest;
}

// The order of the classes: symbols (those beginning with a digit last), numbers and
// letter keys; numbers last with german_sort.
uint64_t order_prefixes::class_byte(std::string_view key, int32_t c) const {
  if (c >= 0) return german_sort_ ? 4 : 3;
  if (c == key_class_symbol) return (key[0] >= '0' && key[0] <= '9') ? 2 : 1;
  return german_sort_ ? 3 : 4;
}

// A number's value in 56 bits; one too long to hold exactly saturates, and equal
// saturated prefixes go to the full comparison.
uint64_t order_prefixes::number_rest(std::string_view key) {
  uint64_t rest = 0;
  constexpr uint64_t rest_max = (uint64_t{1} << 56) - 1;
  for (char ch : key) {
    rest = rest * 10 + static_cast<uint64_t>(ch - '0');
    if (rest > rest_max / 10) {
      rest = rest_max;
      std::size_t significant = key.find_first_not_of('0');
      if (significant == std::string_view::npos || key.size() - significant < 17) {
        rest = 0;
        for (char d : key) rest = rest * 10 + static_cast<uint64_t>(d - '0');
      }
      break;
    }
  }
  return rest;
}

// letter_order, 8-bit sets: the ranks of the first seven characters that
// compare_weighted's walk compares, padded with zeros. The walk passes one blank of a
// key before each character, whatever the other key holds, so the characters it
// compares are the key's own, and a key whose characters run out first comes first.
uint64_t order_prefixes::letter_order_ranks(std::string_view key) const {
  const auto* b = reinterpret_cast<const unsigned char*>(key.data());
  const std::size_t n = key.size();
  uint64_t rest = 0;
  int slots = 0;
  for (std::size_t i = 0; slots < 7; ++i, ++slots) {
    if (i < n && b[i] == ' ') ++i;
    if (i >= n) break;
    rest = rest << 8 | rank_[b[i]];
  }
  return rest << (8 * (7 - slots));
}

// UTF-8: every place that a character of ASCII or of the Cyrillic alphabets takes is
// known and has a rank of its own. Every other place lies above the known places of its
// slot (a non-letter beyond ASCII, a Latin or Cyrillic letter without a base letter, a
// letter of another script), in the gap that begins at sub-place 0x80 of the slot; each
// such gap has one rank. A gap's rank does not tell its places apart, so the ranks of a
// key stop after the first of them.
void order_prefixes::build_utf8_ranks() {
  const code_page_tables& t = tables_;
  std::vector<std::pair<uint32_t, bool>> places;  // place, is a gap
  for (uint32_t c = 0; c < 0x80; ++c) places.emplace_back(ascii_place(t, c), false);
  for (uint32_t c = 0x400; c < 0x500; ++c) {
    const char_record& r = unicode_record(c);
    if (r.kind == char_kind::letter && r.element_count == 1 && !(r.flags & record_relative)) {
      places.emplace_back(element_place(t, r, 0, c), false);
    }
  }
  for (int32_t w : t.slot_weights) {
    places.emplace_back((static_cast<uint32_t>(w) << place_shift) | utf8_gap_sub, true);
  }
  std::sort(places.begin(), places.end());
  places.erase(std::unique(places.begin(), places.end(),
                           [](const auto& a, const auto& b) { return a.first == b.first; }),
               places.end());
  if (places.size() >= 255) {
    enabled_ = false;  // no room for the ranks: every prefix decides nothing
    return;
  }
  for (std::size_t k = 0; k < places.size(); ++k) {
    utf8_places_.push_back(places[k].first);
    utf8_place_ranks_.push_back(static_cast<uint8_t>(k + 1));
  }
  for (uint32_t b = 0; b < 0x80; ++b) {
    bool gap = false;
    rank_[b] = utf8_rank(ascii_place(t, b), gap);
  }
  // Indexed by the lead byte's last bit and the whole second byte: a second byte that is
  // no continuation byte gives 0 too.
  for (uint32_t k = 0; k < 0x80; ++k) {
    const uint32_t c = 0x400 + k;
    const char_record& r = unicode_record(c);
    bool gap = false;
    const uint8_t rank = utf8_rank(element_place(t, r, 0, c), gap);
    // Letters that read as two elements, and gaps, take the general way.
    cyrillic_rank_[((k >> 6) << 8) | 0x80 | (k & 0x3F)] = (r.element_count == 1 && !gap) ? rank : 0;
  }
}

// The rank of a place; gap is set when the place is not a known one.
uint8_t order_prefixes::utf8_rank(uint32_t place, bool& gap) const {
  auto it = std::upper_bound(utf8_places_.begin(), utf8_places_.end(), place);
  // The least place, 0, is known, so there is always one at or below.
  const std::size_t k = static_cast<std::size_t>(it - utf8_places_.begin()) - 1;
  // A place at the very start of a gap (U+0080, the first letter after a slot's letters)
  // shares the gap's rank with the places above it: it is no known place either.
  gap = utf8_places_[k] != place || (place & ((1u << place_shift) - 1)) == utf8_gap_sub;
  return utf8_place_ranks_[k];
}

// The ranks of the first seven collation elements, padded with zeros, stopping after
// the first element in a gap. ASCII and the two-byte Cyrillic letters take table
// lookups; the first other character hands the rest of the key to the element cursor.
uint64_t order_prefixes::utf8_ranks(std::string_view key) const {
  uint64_t rest = 0;
  std::size_t pos = 0;
  int slots = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(key.data());
  const std::size_t n = key.size();
  std::size_t last = 0;  // where the last character read began
  while (slots < 7 && pos < n) {
    const unsigned char b = p[pos];
    uint8_t r;
    std::size_t next;
    if (b < 0x80) {
      r = rank_[b];
      next = pos + 1;
    } else if ((b & 0xFE) == 0xD0 && pos + 1 < n) {
      r = cyrillic_rank_[((b & 1u) << 8) | p[pos + 1]];
      if (r == 0) break;
      next = pos + 2;
    } else {
      break;
    }
    rest = (rest << 8) | r;
    ++slots;
    last = pos;
    pos = next;
  }
  // An accent after the last character read belongs to it and may spell a letter of its
  // own with it (е and U+0308 for ё): that character takes the general way too. Every
  // earlier one was followed by a character read here, so by no accent.
  if (slots > 0 && pos < n && accent_lead(p[pos])) {
    rest >>= 8;
    --slots;
    pos = last;
  }
  if (slots < 7 && pos < n) {
    element_cursor cur(key.substr(pos));
    while (slots < 7 && !cur.at_end()) {
      bool gap = false;
      const uint8_t r = utf8_rank(cur.next_place(tables_), gap);
      rest = (rest << 8) | r;
      ++slots;
      if (gap) break;
    }
  }
  return rest << (8 * (7 - slots));
}

namespace {

// compare_keys with the comparison of two letter keys (or two symbol keys of the same
// digit kind) given: weighted(x, y).
template <class Weighted>
int compare_keys_with(const order_context& ctx, std::string_view x, std::string_view y,
                      const Weighted& weighted) {
  if (x.empty()) return y.empty() ? 0 : -1;
  if (y.empty()) return 1;
  // Identical texts are equal in every mode: they share a class and a value, or walk
  // to their ends together and reach the tie-break on identical bytes.
  if (x == y) return 0;

  const int32_t cx = key_class(x, ctx.tables.utf8);
  const int32_t cy = key_class(y, ctx.tables.utf8);
  const bool x_number = cx >= 0;
  const bool y_number = cy >= 0;

  // Numbers of any length compare by their exact value; 7 and 07 are equal.
  if (x_number && y_number) return compare_number_keys(x, y);
  if (x_number) {
    if (ctx.german_sort) return 1;
    return cy == key_class_symbol ? 1 : -1;
  }
  if (y_number) {
    if (ctx.german_sort) return -1;
    return cx == key_class_symbol ? -1 : 1;
  }
  if (cx == key_class_symbol && cy == key_class_symbol) {
    const bool x_digit = begins_with_digit(x);
    const bool y_digit = begins_with_digit(y);
    if (x_digit && !y_digit) return 1;
    if (y_digit && !x_digit) return -1;
    return weighted(x, y);
  }
  if (cx == key_class_symbol) return -1;
  if (cy == key_class_symbol) return 1;
  return weighted(x, y);
}

// entry_order under --lang: the ranks of the texts, level by level, sort form first.
int language_entry_order(const order_context& ctx, const index_entry* p, const index_entry* q,
                         bool& duplicate) {
  // The sort's slots compare the whole keys' ranks; here each text's rank is looked up.
  const language_ranking& ranks = *ctx.language_ranks;
  std::string x_scratch, y_scratch;
  for (int level = 0; level < key_levels; ++level) {
    uint32_t x = ranks.text_rank(p->sort_key(level));
    uint32_t y = ranks.text_rank(q->sort_key(level));
    if (x == y) {
      x = ranks.text_rank(print_order_key(ctx, *p, level, x_scratch));
      y = ranks.text_rank(print_order_key(ctx, *q, level, y_scratch));
    }
    if (x != y) return x < y ? -1 : 1;
  }
  return order_page_fields(ctx, p, q, duplicate);
}

}  // namespace

int compare_collated_keys(const order_context& ctx, std::string_view x, std::string_view y,
                          std::string_view kx, std::string_view ky) {
  return compare_keys_with(ctx, x, y, [&](std::string_view a, std::string_view b) {
    const int r = kx.compare(ky);
    if (r != 0) return r < 0 ? -1 : 1;
    return compare_weighted(ctx, a, b);
  });
}

// Every key is classified afresh here, print keys and deeper levels alike.
int compare_keys(const order_context& ctx, std::string_view x, std::string_view y) {
  return compare_keys_with(ctx, x, y, [&ctx](std::string_view a, std::string_view b) {
    // -utf8: the table walk first, the general walk where it cannot decide.
    int decided = 0;
    if (ctx.utf8_walk != nullptr && ctx.utf8_walk->compare(a, b, decided)) return decided;
    return compare_weighted(ctx, a, b);
  });
}

int compare_symbols(const order_context& ctx, std::string_view x, std::string_view y) {
  const bool x_digit = begins_with_digit(x);
  const bool y_digit = begins_with_digit(y);
  if (x_digit && !y_digit) return 1;
  if (y_digit && !x_digit) return -1;
  return compare_weighted(ctx, x, y);
}

namespace {

// The letter_order step of a comparison walk: one blank of each text is passed (a second
// adjacent blank is compared like any character); true, with the result, when that
// brings one or both texts to their end.
bool pass_blanks(const order_context& ctx, std::string_view x, std::size_t& i,
                 std::string_view y, std::size_t& j, int& result) {
  if (x[i] == ' ') ++i;
  if (y[j] == ' ') ++j;
  const bool x_done = i == x.size();
  const bool y_done = j == y.size();
  if (x_done && y_done) {
    result = case_tie_break(ctx, x, y);
  } else if (x_done) {
    result = -1;
  } else if (y_done) {
    result = 1;
  } else {
    return false;
  }
  return true;
}

// The letter_order step of the UTF-8 walk, as pass_blanks: one blank of each key is
// passed; true, with the result, when that brings one or both keys to their end.
bool pass_blank_elements(element_cursor& a, element_cursor& b, int& result,
                         int (*both_done)(const order_context&, std::string_view, std::string_view),
                         const order_context& ctx, std::string_view x, std::string_view y) {
  if (a.at_blank()) a.pass_blank();
  if (b.at_blank()) b.pass_blank();
  if (a.at_end() && b.at_end()) {
    result = both_done(ctx, x, y);
  } else if (a.at_end()) {
    result = -1;
  } else if (b.at_end()) {
    result = 1;
  } else {
    return false;
  }
  return true;
}

// Keys whose base letters are all equal: the plain letter comes before the accented one
// at the first element where the accents differ; then the case tie-break.
int accent_tie_break(const order_context& ctx, std::string_view x, std::string_view y) {
  const code_page_tables& t = ctx.tables;
  element_cursor a(x);
  element_cursor b(y);
  for (;;) {
    if (a.at_end() || b.at_end()) return case_tie_break(ctx, x, y);
    int decided = 0;
    if (ctx.letter_order && pass_blank_elements(a, b, decided, case_tie_break, ctx, x, y)) {
      return decided;
    }
    const collation_element ex = a.next(t);
    const collation_element ey = b.next(t);
    if (ex.accents != ey.accents) return ex.accents < ey.accents ? -1 : 1;
  }
}

// compare_weighted over UTF-8 keys: the same walk over the keys' collation elements,
// by their places; accents and case only when all places are equal.
int compare_weighted_utf8(const order_context& ctx, std::string_view x, std::string_view y) {
  const code_page_tables& t = ctx.tables;
  // The same bytes give the same places: the walk begins where they stop. Not with
  // letter_order, where whether a blank is passed depends on the blank before it.
  const std::size_t start = ctx.letter_order ? 0 : shared_walk_start(x, y);
  element_cursor a(x, start);
  element_cursor b(y, start);
  for (;;) {
    if (a.at_end()) return b.at_end() ? accent_tie_break(ctx, x, y) : -1;
    if (b.at_end()) return 1;
    int decided = 0;
    if (ctx.letter_order && pass_blank_elements(a, b, decided, accent_tie_break, ctx, x, y)) {
      return decided;
    }
    const uint32_t px = a.next_place(t);
    const uint32_t py = b.next_place(t);
    if (px != py) return px < py ? -1 : 1;
  }
}

// case_tie_break over UTF-8 keys: at the first element that differs in place, accents
// or case, a case pair (the same place and accents) is decided by x's element's case, as
// the 8-bit sets decide by x's byte. Anything else there (with letter_order a blank
// against a letter, or one key at its end) and keys that differ only in spelling (a
// letter typed whole or as a letter and an accent, final sigma) are ordered by their
// bytes, so the result for (y, x) is always the opposite of that for (x, y).
int case_tie_break_utf8(const order_context& ctx, std::string_view x, std::string_view y) {
  if (x == y) return 0;
  const code_page_tables& t = ctx.tables;
  element_cursor a(x);
  element_cursor b(y);
  while (!a.at_end() && !b.at_end()) {
    const collation_element ex = a.next(t);
    const collation_element ey = b.next(t);
    if (ex.place != ey.place || ex.accents != ey.accents) break;
    if (ex.upper == ey.upper) continue;
    if (ctx.german_sort) return ex.upper ? 1 : -1;
    return ex.upper ? -1 : 1;
  }
  return x < y ? -1 : 1;
}
}  // namespace

int compare_weighted(const order_context& ctx, std::string_view x, std::string_view y) {
  if (ctx.tables.utf8) return compare_weighted_utf8(ctx, x, y);
  const auto& lower = ctx.tables.lower_map;
  const auto& weights = ctx.tables.sort_weights;
  std::size_t i = 0;
  std::size_t j = 0;
  for (;;) {
    if (i == x.size()) return j == y.size() ? case_tie_break(ctx, x, y) : -1;
    if (j == y.size()) return 1;
    int decided = 0;
    if (ctx.letter_order && pass_blanks(ctx, x, i, y, j, decided)) return decided;
    const uint8_t bx = lower[static_cast<unsigned char>(x[i])];
    const uint8_t by = lower[static_cast<unsigned char>(y[j])];
    if (bx != by) return weights[bx] - weights[by];
    ++i;
    ++j;
  }
}

// At the first difference of two texts equal but for case, x's byte decides: upper case
// first (lower case first with german_sort). With letter_order two texts that differ in
// blanks can get here; where the bytes at the first difference are no case pair (a blank
// against a letter, or the zero byte past a text's end), the bytes themselves decide, so
// "data base" comes before "database" whichever is compared first.
int case_tie_break(const order_context& ctx, std::string_view x, std::string_view y) {
  if (ctx.tables.utf8) return case_tie_break_utf8(ctx, x, y);
  const std::size_t shared = std::min(x.size(), y.size());
  const std::size_t k = shared_prefix_length(reinterpret_cast<const unsigned char*>(x.data()),
                                             reinterpret_cast<const unsigned char*>(y.data()), shared);
  if (k == shared && x.size() == y.size()) return 0;
  const unsigned char bx = k < x.size() ? static_cast<unsigned char>(x[k]) : 0;
  const unsigned char by = k < y.size() ? static_cast<unsigned char>(y[k]) : 0;
  const auto& lower = ctx.tables.lower_map;
  if (bx == 0 || by == 0 || lower[bx] != lower[by]) return bx - by;
  const bool upper = ctx.tables.letter_flags[bx] != 0;
  // Upper case first; german_sort puts lower case first.
  if (ctx.german_sort) return upper ? 1 : -1;
  return upper ? -1 : 1;
}

int compare_pages(const order_context& ctx, const index_entry* p, index_entry* q) {
  bool duplicate = false;
  const int r = order_pages(ctx, p, q, duplicate);
  if (duplicate) mark_duplicate(p, q);
  return r;
}

int order_pages(const order_context& ctx, const index_entry* p, const index_entry* q,
                bool& duplicate) {
  return order_page_fields(ctx, p, q, duplicate);
}

int order_same_main_walk(const order_context& ctx, const index_entry* p, const index_entry* q,
                         bool& duplicate) {
  if (same_key_texts(*p, *q)) return order_page_fields(ctx, p, q, duplicate);
  // Main keys of one rank have one class; numbers of one rank have one value.
  const std::string_view x = p->sort_key(0);
  const std::string_view y = q->sort_key(0);
  int main = 0;
  if (p->key_class < 0) {
    // Identical texts tie (the 8-bit tie-break finds that itself).
    if (!ctx.tables.utf8) {
      main = case_tie_break(ctx, x, y);
    } else if (x != y) {
      main = accent_tie_break(ctx, x, y);
    }
  }
  const int r = order_keys_after(ctx, p, q, main);
  if (r != 0) return r;
  return order_page_fields(ctx, p, q, duplicate);
}

}  // namespace idxfmt
