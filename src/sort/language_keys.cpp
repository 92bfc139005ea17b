// --lang: the ranks of every entry's key. The distinct key texts are gathered, each is
// collated once (on the run's threads for a large index), they are sorted in the
// language's order and ranked, and then the whole keys (the ranks of an entry's eight
// texts) are sorted, a part at a time, and ranked too. What collating takes is given
// back before the whole keys are ranked: only the texts, their table and their ranks
// stay, for the sort and the writer to look ranks and buckets up in.
#include "sort/language_keys.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/bytes.h"
#include "base/task_pool.h"
#include "charset/language.h"
#include "input/key_forms.h"
#include "input/licr.h"
#include "sort/order.h"
#include "sort/order_prefix.h"
#include "sort/piece_sort.h"
#include "sort/sort_table.h"

namespace idxfmt {

namespace {

// Fewer entries than this are prepared on the calling thread.
inline constexpr std::size_t prepare_min_on_pool = 20000;


// One key text of an entry, while the texts are numbered: its hash and where it is.
struct text_ref {
  uint64_t hash;
  const char* data;
  std::size_t size;
  std::string_view text() const { return {data, size}; }
};

text_ref ref_of(std::string_view text) { return {hash_bytes(text), text.data(), text.size()}; }

// The texts are numbered in shards by hash, each shard with a table small enough to
// stay in the processor's cache; the shards and their order do not depend on the
// number of threads, so neither do the numbers.
inline constexpr std::size_t shard_count = 256;
inline std::size_t shard_of(uint64_t hash) { return hash >> 56; }

// The references of one piece of the table, by shard.
struct piece_refs {
  std::array<std::vector<text_ref>, shard_count> shards;
  void clear() {
    for (auto& shard : shards) shard.clear();
  }
};

// The distinct texts of one shard: the texts copied side by side (so that collating
// them reads them in order) and where each ends, the table that finds them, and, once
// they are ranked, their ranks. Nothing else is kept per text: this is what the sort
// and the writer look a text's rank up in.
struct shard_texts {
  std::string bytes;
  std::vector<uint32_t> ends;
  std::vector<uint32_t> ranks;
  // A slot holds a text's number in the shard plus one beside the low half of its hash,
  // which also says where the search for it begins.
  std::vector<uint64_t> slots = std::vector<uint64_t>(64, 0);

  std::size_t size() const { return ends.size(); }
  std::string_view text(std::size_t n) const {
    const std::size_t from = n == 0 ? 0 : ends[n - 1];
    return std::string_view(bytes).substr(from, ends[n] - from);
  }

  // The number in the shard of a text added before, or -1.
  int64_t find(const text_ref& r) const {
    const std::size_t mask = slots.size() - 1;
    const uint64_t tag = r.hash & 0xFFFFFFFFu;
    for (std::size_t i = tag & mask;; i = (i + 1) & mask) {
      const uint64_t slot = slots[i];
      if (slot == 0) return -1;
      const auto number = static_cast<uint32_t>((slot >> 32) - 1);
      if ((slot & 0xFFFFFFFFu) == tag && text(number) == r.text()) return number;
    }
  }

  // Adds a text that find does not find.
  void add(const text_ref& r) {
    if ((size() + 1) * 2 > slots.size()) grow();
    // The ends are kept in 32 bits: a shard of 4 GB of texts is more than memory holds.
    if (bytes.size() + r.size > UINT32_MAX) throw std::bad_alloc();
    const std::size_t mask = slots.size() - 1;
    const uint64_t tag = r.hash & 0xFFFFFFFFu;
    std::size_t i = tag & mask;
    while (slots[i] != 0) i = (i + 1) & mask;
    bytes.append(r.data, r.size);
    ends.push_back(static_cast<uint32_t>(bytes.size()));
    slots[i] = (uint64_t{ends.size()} << 32) | tag;
  }

  void grow() {
    std::vector<uint64_t> bigger(slots.size() * 2, 0);
    const std::size_t mask = bigger.size() - 1;
    for (uint64_t slot : slots) {
      if (slot == 0) continue;
      std::size_t i = slot & mask;
      while (bigger[i] != 0) i = (i + 1) & mask;
      bigger[i] = slot;
    }
    slots = std::move(bigger);
  }
};

// Adds the texts of one shard that a batch of pieces refers to and that it does not
// hold yet.
void number_shard(const std::vector<piece_refs>& pieces, std::size_t pieces_used, std::size_t shard,
                  shard_texts& out) {
  for (std::size_t p = 0; p < pieces_used; ++p) {
    for (const text_ref& r : pieces[p].shards[shard]) {
      if (out.find(r) < 0) out.add(r);
    }
  }
}

// Text t of an entry (t = 2 level for its sort form, 2 level + 1 for its print form as
// it is ordered); a print form read otherwise is put in scratch.
std::string_view entry_text(const order_context& ctx, const index_entry& e, int t, std::string& scratch) {
  const int level = t / 2;
  return t % 2 == 0 ? e.sort_key(level) : print_order_key(ctx, e, level, scratch);
}

// An entry's whole key, the ranks of its eight texts, and its place in the table.
struct entry_key {
  std::array<uint32_t, 2 * key_levels> ranks;
  uint32_t k;
};

// The distinct texts numbered from 1 in shard order, as they are collated and sorted:
// each text where its shard holds it, and its collation key (without the zero byte)
// where the piece of texts that collated it put it.
struct numbered_texts {
  const std::vector<shard_texts>& shards;
  std::array<std::size_t, shard_count + 1> shard_first{};
  // The keys of texts 1 to per, per + 1 to 2 per, ... each piece's side by side, and
  // where each text's key ends in its piece's bytes.
  std::size_t per = 1;
  std::vector<std::string> key_bytes;
  std::vector<uint32_t> key_ends;

  explicit numbered_texts(const std::vector<shard_texts>& s) : shards(s) {
    std::size_t next = 1;
    for (std::size_t sh = 0; sh < shard_count; ++sh) {
      shard_first[sh] = next;
      next += shards[sh].size();
    }
    shard_first[shard_count] = next;
  }
  std::size_t count() const { return shard_first[shard_count]; }
  std::string_view text(std::size_t id) const {
    const std::size_t sh =
        static_cast<std::size_t>(std::upper_bound(shard_first.begin(), shard_first.end(), id) - shard_first.begin()) - 1;
    return shards[sh].text(id - shard_first[sh]);
  }
  std::string_view key(std::size_t id) const {
    const std::size_t piece = (id - 1) / per;
    const std::size_t from = (id - 1) % per == 0 ? 0 : key_ends[id - 1];
    return std::string_view(key_bytes[piece]).substr(from, key_ends[id] - from - 1);
  }
};

// The sort of the distinct texts: by class, a letter key's bucket of the alphabet and
// the first bytes of the collation key, then in full.
struct text_comparator {
  const order_context& ctx;
  const numbered_texts& texts;

  struct element {
    uint64_t prefix;
    uint32_t id;
    uint32_t bucket;  // of a letter key; 0 for the others
  };
  int operator()(const element& a, const element& b) const {
    if (a.prefix != b.prefix) return a.prefix < b.prefix ? -1 : 1;
    if (a.bucket != b.bucket) return a.bucket < b.bucket ? -1 : 1;
    return compare_collated_keys(ctx, texts.text(a.id), texts.text(b.id), texts.key(a.id), texts.key(b.id));
  }
  static uint64_t key(const element& x) { return x.prefix; }
  static void skip(std::ptrdiff_t) {}
  static void ahead_up(const element&) {}
  static void ahead_down(const element&) {}
};

// A letter key's prefix with its bucket put between the class byte and the collation
// key, whose first five bytes stay (none for a bucket beyond 16 bits, which the full
// comparison orders).
uint64_t with_bucket(uint64_t prefix, uint32_t bucket) {
  constexpr uint64_t class_bits = uint64_t{0xFF} << 56;
  constexpr uint32_t bucket_max = 0xFFFF;
  if (bucket >= bucket_max) return (prefix & class_bits) | uint64_t{bucket_max} << 40;
  return (prefix & class_bits) | uint64_t{bucket} << 40 | (prefix & ~class_bits) >> 16;
}

// Letter keys in a bucket without a heading of its own (before the letters, or of a
// script without an alphabet) are grouped as without --lang, by their first letter: the
// keys of each such letter are brought together where the first of them stands, so that
// no letter heads two groups.
// Each such key's group gets its place, one more than where the group's first key stood,
// in places (by text).
void gather_plain_groups(std::vector<text_comparator::element>& sorted, const numbered_texts& texts,
                         const std::vector<uint8_t>& letter, const std::vector<int32_t>& buckets,
                         const language_order& order, const code_page_tables& tables,
                         std::vector<uint32_t>& places) {
  std::vector<std::pair<std::size_t, text_comparator::element>> keyed;
  // Where each heading's first key stands in the run.
  std::unordered_map<uint32_t, std::size_t> first_of_group;
  for (std::size_t k = 0; k < sorted.size();) {
    const uint32_t id = sorted[k].id;
    std::size_t end = k + 1;
    if (letter[id] == 0 || order.labelled(buckets[id])) {
      k = end;
      continue;
    }
    while (end < sorted.size() && letter[sorted[end].id] != 0 && buckets[sorted[end].id] == buckets[id]) {
      ++end;
    }
    keyed.clear();
    first_of_group.clear();
    bool in_order = true;
    uint32_t last_group = 0;
    std::size_t last_first = 0;
    for (std::size_t j = k; j < end; ++j) {
      const uint32_t group = key_group(tables, texts.text(sorted[j].id));
      if (j == k || group != last_group) {
        const auto [at, fresh] = first_of_group.emplace(group, j);
        // A heading met again after another one: its keys are brought together.
        if (!fresh) in_order = false;
        last_group = group;
        last_first = at->second;
      }
      keyed.emplace_back(last_first, sorted[j]);
      places[sorted[j].id] = static_cast<uint32_t>(last_first + 1);
    }
    if (!in_order) {
      std::stable_sort(keyed.begin(), keyed.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      for (std::size_t j = k; j < end; ++j) sorted[j] = keyed[j - k].second;
    }
    k = end;
  }
}

}  // namespace

struct language_ranking::texts {
  std::vector<shard_texts> shards = std::vector<shard_texts>(shard_count);
  // The letter bucket of each text rank.
  std::vector<int32_t> rank_groups;
  // The place of each text rank's group in a bucket without a heading (0 for none).
  std::vector<uint32_t> rank_places;
};

language_ranking::~language_ranking() = default;

uint32_t language_ranking::text_rank(std::string_view text) const {
  if (text.empty()) return 0;
  const text_ref r = ref_of(text);
  const int64_t number = texts_->shards[shard_of(r.hash)].find(r);
  return number < 0 ? 0 : texts_->shards[shard_of(r.hash)].ranks[static_cast<std::size_t>(number)];
}

uint32_t language_ranking::group_place(std::string_view text) const {
  const uint32_t rank = text_rank(text);
  return rank < texts_->rank_places.size() ? texts_->rank_places[rank] : 0;
}

int32_t language_ranking::main_key_group(std::string_view text) const {
  const uint32_t rank = text_rank(text);
  return rank < texts_->rank_groups.size() ? texts_->rank_groups[rank] : language_order::no_group;
}

language_ranking::language_ranking(diagnostics& d, const style_params& style,
                                   const run_options& options, const code_page_tables& tables,
                                   language_order& order, const record_table& table)
    : texts_(std::make_unique<texts>()) {
  order_context ctx = make_order_context(d, style, options, tables);
  const std::size_t count = table.size();
  std::unique_ptr<task_pool> pool;
  if (count >= prepare_min_on_pool && run_threads(options) > 1) {
    pool = std::make_unique<task_pool>(run_threads(options));
  }
  std::vector<shard_texts>& shards = texts_->shards;

  // A reference to each key text of every entry, with the text's hash, made in batches
  // of pieces, each piece's references kept by shard; the shards add the batch's texts
  // they do not hold yet. Only one batch's references, and the print forms it read
  // otherwise, are held at a time.
  {
    const std::size_t threads = pool ? static_cast<std::size_t>(pool->threads()) : 1;
    // Large batches, so that each shard's table is met a few times only.
    const std::size_t piece_entries = threads > 1 ? std::size_t{1} << 16 : std::size_t{1} << 18;
    std::vector<piece_refs> pieces(threads);
    std::vector<std::unique_ptr<arena>> decoded(threads);
    auto gather = [&](std::size_t p, std::size_t from, std::size_t to) {
      piece_refs& out = pieces[p];
      std::string scratch;
      out.clear();
      for (std::size_t k = from; k < to; ++k) {
        for (int t = 0; t < 2 * key_levels; ++t) {
          std::string_view text = entry_text(ctx, *table[k], t, scratch);
          if (text.empty()) continue;
          // A print form read otherwise lasts until its batch is numbered.
          if (text.data() == scratch.data()) text = decoded[p]->copy(text);
          const text_ref r = ref_of(text);
          out.shards[shard_of(r.hash)].push_back(r);
        }
      }
    };
    for (std::size_t batch = 0; batch < count; batch += threads * piece_entries) {
      const std::size_t used = std::min(threads, (count - batch + piece_entries - 1) / piece_entries);
      for (auto& a : decoded) a = std::make_unique<arena>();
      auto work = [&](std::size_t p) {
        const std::size_t from = batch + p * piece_entries;
        gather(p, from, std::min(count, from + piece_entries));
      };
      if (used == 1) {
        work(0);
      } else {
        for (std::size_t p = 0; p < used; ++p) pool->submit([&work, p] { work(p); });
        pool->wait();
      }
      in_pieces(used > 1 ? pool.get() : nullptr, shard_count, [&](std::size_t from, std::size_t to) {
        for (std::size_t sh = from; sh < to; ++sh) number_shard(pieces, used, sh, shards[sh]);
      });
    }
  }

  // The letter keys and their buckets found, each distinct text collated once, then all
  // of them sorted in the language's order and ranked. What this takes is given back
  // before the whole keys are ranked.
  {
    numbered_texts texts(shards);
    const std::size_t distinct = texts.count();
    // The letter keys, and the alphabets of their scripts added to the language's.
    std::vector<uint8_t> letter(distinct, 0);
    {
      language_order::script_survey survey(order);
      for (std::size_t id = 1; id < distinct; ++id) {
        const std::string_view text = texts.text(id);
        if (key_class(text, tables.utf8) != key_class_letter) continue;
        letter[id] = 1;
        survey.add(text);
      }
      order.cover_scripts(survey);
    }
    texts.per = pool ? std::max<std::size_t>(distinct / (static_cast<std::size_t>(pool->threads()) * 4), 1)
                     : std::max<std::size_t>(distinct, 1);
    texts.key_bytes.resize((distinct - 1 + texts.per - 1) / texts.per);
    texts.key_ends.resize(distinct, 0);
    // Each text's bucket, and later in the same place its rank.
    std::vector<int32_t> bucket_then_rank(distinct, language_order::no_group);
    auto collate = [&](std::size_t p) {
      language_order::key_maker maker(order);
      std::string& bytes = texts.key_bytes[p];
      const std::size_t first = 1 + p * texts.per;
      const std::size_t last = std::min(distinct, first + texts.per);
      for (std::size_t id = first; id < last; ++id) {
        const std::string_view text = texts.text(id);
        const std::size_t at = bytes.size();
        maker.append_key(text, options.letter_order, bytes);
        if (bytes.size() > UINT32_MAX) throw std::bad_alloc();
        if (letter[id] != 0) bucket_then_rank[id] = maker.bucket_of_last(std::string_view(bytes).substr(at));
        texts.key_ends[id] = static_cast<uint32_t>(bytes.size());
      }
    };
    if (pool) {
      for (std::size_t p = 0; p < texts.key_bytes.size(); ++p) pool->submit([&collate, p] { collate(p); });
      pool->wait();
    } else {
      for (std::size_t p = 0; p < texts.key_bytes.size(); ++p) collate(p);
    }

    // The distinct texts in the language's order, letter keys by their bucket first as
    // the alphabet files them, and their ranks.
    const order_prefixes prefixes(ctx);
    std::vector<text_comparator::element> sorted;
    sorted.reserve(distinct);
    for (uint32_t id = 1; id < distinct; ++id) {
      const std::string_view text = texts.text(id);
      const uint64_t prefix = prefixes.of_collated(text, key_class(text, tables.utf8), texts.key(id));
      if (letter[id] != 0) {
        const auto bucket = static_cast<uint32_t>(bucket_then_rank[id]);
        sorted.push_back({with_bucket(prefix, bucket), id, bucket});
      } else {
        sorted.push_back({prefix, id, 0});
      }
    }
    text_comparator cmp{ctx, texts};
    sort_table(sorted.data(), sorted.size(), cmp);
    std::vector<uint32_t> places(distinct, 0);
    gather_plain_groups(sorted, texts, letter, bucket_then_rank, order, tables, places);
    // Texts of one rank compare equal, so they share their class and their bucket. Each
    // text's bucket is read before its rank takes its place.
    std::vector<int32_t> rank_groups(1, language_order::no_group);
    std::vector<uint32_t> rank_places(1, 0);
    int32_t rank = 0;
    for (std::size_t k = 0; k < sorted.size(); ++k) {
      const uint32_t id = sorted[k].id;
      if (k == 0 || cmp(sorted[k - 1], sorted[k]) != 0) {
        ++rank;
        const int32_t bucket = bucket_then_rank[id];
        rank_groups.push_back(letter[id] != 0 && order.labelled(bucket) ? bucket : language_order::no_group);
        rank_places.push_back(places[id]);
      }
      bucket_then_rank[id] = rank;
    }
    texts_->rank_groups = std::move(rank_groups);
    texts_->rank_places = std::move(rank_places);
    for (std::size_t sh = 0; sh < shard_count; ++sh) {
      shard_texts& st = shards[sh];
      st.ranks.resize(st.size());
      for (std::size_t n = 0; n < st.size(); ++n) {
        st.ranks[n] = static_cast<uint32_t>(bucket_then_rank[texts.shard_first[sh] + n]);
      }
    }
  }

  // Every entry's whole key by the ranks of its texts, sorted, and the distinct whole
  // keys ranked in that order. Equal keys get one rank, so the ranks depend neither on
  // the order in which equal keys leave the sort nor on the threads. The keys are taken
  // in parts by the rank of their main text, each part sorted on its own, so that only
  // a part's keys are held at a time.
  std::vector<uint32_t> main_rank(count);
  in_pieces(pool.get(), count, [&](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to; ++k) main_rank[k] = text_rank(table[k]->sort_key(0));
  });
  const std::size_t rank_count = texts_->rank_groups.size();
  std::vector<uint32_t> parts_of_rank(rank_count + 1, 0);
  for (uint32_t r : main_rank) ++parts_of_rank[r + 1];
  // parts_of_rank[r]: the entries whose main text ranks below r.
  for (std::size_t r = 1; r <= rank_count; ++r) parts_of_rank[r] += parts_of_rank[r - 1];
  const std::size_t part_size = std::max<std::size_t>(count / 8, 1 << 16);
  entry_ranks_.resize(count);
  std::vector<entry_key> part;
  uint32_t rank = 0;
  for (std::size_t low = 0; low < rank_count;) {
    // The main ranks low to high - 1: at least one, and no more than fill a part
    // (unless one rank alone has more entries).
    std::size_t high = low + 1;
    while (high < rank_count && parts_of_rank[high + 1] - parts_of_rank[low] <= part_size) ++high;
    part.resize(parts_of_rank[high] - parts_of_rank[low]);
    std::size_t filled = 0;
    for (std::size_t k = 0; k < count; ++k) {
      if (main_rank[k] >= low && main_rank[k] < high) part[filled++].k = static_cast<uint32_t>(k);
    }
    in_pieces(pool.get(), part.size(), [&](std::size_t from, std::size_t to) {
      std::string scratch;
      for (std::size_t j = from; j < to; ++j) {
        entry_key& key = part[j];
        for (int t = 0; t < 2 * key_levels; ++t) {
          key.ranks[static_cast<std::size_t>(t)] = text_rank(entry_text(ctx, *table[key.k], t, scratch));
        }
      }
    });
    const auto key_less = [](const entry_key& a, const entry_key& b) { return a.ranks < b.ranks; };
    sort_in_pieces(
        pool.get(), part, 65536,
        [&key_less](entry_key* first, entry_key* last) { std::sort(first, last, key_less); }, key_less);
    for (std::size_t j = 0; j < part.size(); ++j) {
      if (j == 0 || part[j].ranks != part[j - 1].ranks) ++rank;
      entry_ranks_[part[j].k] = rank;
    }
    low = high;
  }
}

}  // namespace idxfmt
