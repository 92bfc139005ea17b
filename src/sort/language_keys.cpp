// --lang: the ranks of every entry's key. The distinct key texts are gathered, each is
// collated once (on the run's threads for a large index), they are sorted in the
// language's order and ranked, and then the distinct whole keys (the ranks of an entry's
// eight texts) are ranked too.
#include "sort/language_keys.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>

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


// One key text of an entry: its hash, where it is, which rank it fills (text t of
// entry k is place 8k + t), its first bytes (so that most texts are told apart or
// found equal without reading them again), and, once the texts are numbered, its
// number.
inline constexpr std::size_t ref_head_size = 16;
struct text_ref {
  uint64_t hash;
  const char* data;
  uint64_t place;
  uint32_t size;
  uint32_t id;
  char head[ref_head_size];
  std::string_view text() const { return {data, size}; }
};

bool same_text(const text_ref& a, const text_ref& b) {
  if (a.hash != b.hash || a.size != b.size) return false;
  const std::size_t n = std::min<std::size_t>(a.size, ref_head_size);
  if (std::memcmp(a.head, b.head, n) != 0) return false;
  return a.size <= ref_head_size ||
         std::memcmp(a.data + ref_head_size, b.data + ref_head_size, a.size - ref_head_size) == 0;
}

// The texts are numbered in shards by hash, each shard with a table small enough to
// stay in the processor's cache; the shards and their order do not depend on the
// number of threads, so neither do the numbers.
inline constexpr std::size_t shard_count = 256;
inline std::size_t shard_of(uint64_t hash) { return hash >> 56; }

// The references of one piece of the table, by shard, in entry order.
struct piece_refs {
  std::array<std::vector<text_ref>, shard_count> shards;
  void clear() {
    for (auto& shard : shards) shard.clear();
  }
};

// A text's number while the shards are still being filled: its shard in the low byte,
// above it its number in the shard plus one (0 is the empty text).
inline constexpr uint32_t shard_bits = 8;
inline constexpr uint32_t in_shard_max = (uint32_t{1} << (32 - shard_bits)) - 2;

// The distinct texts of one shard met so far: each text's first reference, the texts
// copied side by side (so that collating them reads them in order), where each begins,
// and the table that finds them.
struct shard_texts {
  std::vector<text_ref> first;
  std::string bytes;
  std::vector<std::size_t> starts;
  // The rank of each text, once the texts are ranked.
  std::vector<uint32_t> ranks;
  // A slot holds a text's number in the shard plus one beside the low half of its hash.
  std::vector<uint64_t> slots = std::vector<uint64_t>(64, 0);

  void grow() {
    std::vector<uint64_t> bigger(slots.size() * 2, 0);
    const std::size_t mask = bigger.size() - 1;
    for (uint64_t slot : slots) {
      if (slot == 0) continue;
      const text_ref& r = first[(slot >> 32) - 1];
      std::size_t i = (r.hash >> 20) & mask;
      while (bigger[i] != 0) i = (i + 1) & mask;
      bigger[i] = slot;
    }
    slots = std::move(bigger);
  }
};

// Numbers the texts of one shard that a batch of pieces refers to, going on from the
// texts of the batches before: each reference gets its text's shard code.
void number_shard(std::vector<piece_refs>& pieces, std::size_t pieces_used, std::size_t shard,
                  shard_texts& out) {
  for (std::size_t p = 0; p < pieces_used; ++p) {
    for (text_ref& r : pieces[p].shards[shard]) {
      if ((out.first.size() + 1) * 2 > out.slots.size()) out.grow();
      const std::size_t mask = out.slots.size() - 1;
      const uint64_t tag = r.hash & 0xFFFFFFFFu;
      for (std::size_t i = (r.hash >> 20) & mask;; i = (i + 1) & mask) {
        const uint64_t slot = out.slots[i];
        if (slot == 0) {
          if (out.first.size() >= in_shard_max) throw std::bad_alloc();
          const auto number = static_cast<uint32_t>(out.first.size());
          out.first.push_back(r);
          out.starts.push_back(out.bytes.size());
          out.bytes.append(r.data, r.size);
          out.slots[i] = (uint64_t{number} + 1) << 32 | tag;
          r.id = (number + 1) << shard_bits | static_cast<uint32_t>(shard);
          break;
        }
        const auto number = static_cast<uint32_t>((slot >> 32) - 1);
        if ((slot & 0xFFFFFFFFu) == tag && same_text(out.first[number], r)) {
          r.id = (number + 1) << shard_bits | static_cast<uint32_t>(shard);
          break;
        }
      }
    }
  }
}

// The number in the shard of a text that number_shard has met, or -1.
int64_t find_in_shard(const shard_texts& shard, const text_ref& r) {
  const std::size_t mask = shard.slots.size() - 1;
  const uint64_t tag = r.hash & 0xFFFFFFFFu;
  for (std::size_t i = (r.hash >> 20) & mask;; i = (i + 1) & mask) {
    const uint64_t slot = shard.slots[i];
    if (slot == 0) return -1;
    const auto number = static_cast<uint32_t>((slot >> 32) - 1);
    if ((slot & 0xFFFFFFFFu) == tag && same_text(shard.first[number], r)) return number;
  }
}

text_ref ref_of(std::string_view text) {
  text_ref r;
  r.hash = hash_bytes(text);
  r.data = text.data();
  r.place = 0;
  r.size = static_cast<uint32_t>(text.size());
  r.id = 0;
  std::memcpy(r.head, text.data(), std::min(text.size(), ref_head_size));
  return r;
}

// The whole keys of the entries: the ranks of their eight texts.
using key_ranks = std::array<uint32_t, 2 * key_levels>;

uint64_t hash_ranks(const key_ranks& ranks) {
  uint64_t h = 0x9E3779B97F4A7C15ull;
  for (uint32_t r : ranks) {
    h = (h ^ r) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  return h;
}

// The sort of the distinct texts: by class, a letter key's bucket of the alphabet and
// the first bytes of the collation key, then in full.
struct text_comparator {
  const order_context& ctx;
  const std::vector<std::string_view>& texts;
  const std::vector<std::string_view>& keys;

  struct element {
    uint64_t prefix;
    uint32_t id;
    uint32_t bucket;  // of a letter key; 0 for the others
  };
  int operator()(const element& a, const element& b) const {
    if (a.prefix != b.prefix) return a.prefix < b.prefix ? -1 : 1;
    if (a.bucket != b.bucket) return a.bucket < b.bucket ? -1 : 1;
    return compare_collated_keys(ctx, texts[a.id], texts[b.id], keys[a.id], keys[b.id]);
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
void gather_plain_groups(std::vector<text_comparator::element>& sorted,
                         const std::vector<std::string_view>& texts,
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
      const uint32_t group = key_group(tables, texts[sorted[j].id]);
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
  // Print keys decoded for the order (--licr, -utf8), kept for text_rank.
  arena decoded;
  // The letter bucket of each text rank.
  std::vector<int32_t> rank_groups;
  // The place of each text rank's group in a bucket without a heading (0 for none).
  std::vector<uint32_t> rank_places;
};

language_ranking::~language_ranking() = default;

uint32_t language_ranking::text_rank(std::string_view text) const {
  if (text.empty()) return 0;
  const text_ref r = ref_of(text);
  const shard_texts& shard = texts_->shards[shard_of(r.hash)];
  if (shard.slots.empty()) return 0;
  const int64_t number = find_in_shard(shard, r);
  return number < 0 ? 0 : shard.ranks[static_cast<std::size_t>(number)];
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

  // A reference to each key text of every entry, with the text's hash, made in batches
  // of pieces, each piece's references kept by shard; the shards number the batch's
  // texts, and each entry's eight texts keep their shard codes in codes. Only one batch's
  // references are held at a time.
  const std::size_t threads = pool ? static_cast<std::size_t>(pool->threads()) : 1;
  // Large batches, so that each shard's table is met a few times only.
  const std::size_t piece_entries = threads > 1 ? std::size_t{1} << 16 : std::size_t{1} << 18;
  std::vector<piece_refs> pieces(threads);
  std::vector<std::unique_ptr<arena>> decoded(threads);
  for (auto& a : decoded) a = std::make_unique<arena>();
  std::vector<shard_texts>& shards = texts_->shards;
  std::vector<uint32_t> codes(count * 2 * key_levels, 0);
  auto gather = [&](std::size_t p, std::size_t from, std::size_t to) {
    piece_refs& out = pieces[p];
    std::string scratch;
    out.clear();
    for (std::size_t k = from; k < to; ++k) {
      const index_entry* e = table[k];
      for (int t = 0; t < 2 * key_levels; ++t) {
        const int level = t / 2;
        std::string_view text =
            t % 2 == 0 ? e->sort_key(level) : print_order_key(ctx, *e, level, scratch);
        if (text.empty()) continue;
        // A print key read otherwise lasts as long as the ranking.
        if (text.data() == scratch.data()) text = decoded[p]->copy(text);
        text_ref r = ref_of(text);
        r.place = k * 2 * key_levels + static_cast<std::size_t>(t);
        out.shards[shard_of(r.hash)].push_back(r);
      }
    }
  };
  auto write_back = [&](std::size_t p) {
    for (const auto& shard : pieces[p].shards) {
      for (const text_ref& r : shard) codes[r.place] = r.id;
    }
  };
  for (std::size_t batch = 0; batch < count; batch += threads * piece_entries) {
    const std::size_t used = std::min(threads, (count - batch + piece_entries - 1) / piece_entries);
    auto run_pieces = [&](auto&& work) {
      if (used == 1) {
        work(0);
        return;
      }
      for (std::size_t p = 0; p < used; ++p) pool->submit([&work, p] { work(p); });
      pool->wait();
    };
    run_pieces([&](std::size_t p) {
      const std::size_t from = batch + p * piece_entries;
      gather(p, from, std::min(count, from + piece_entries));
    });
    in_pieces(used > 1 ? pool.get() : nullptr, shard_count, [&](std::size_t from, std::size_t to) {
      for (std::size_t sh = from; sh < to; ++sh) number_shard(pieces, used, sh, shards[sh]);
    });
    run_pieces(write_back);
  }
  pieces = std::vector<piece_refs>();
  for (auto& a : decoded) texts_->decoded.adopt(*a);

  // All distinct texts numbered from 1 in shard order.
  std::vector<std::string_view> distinct_text(1);
  std::array<std::size_t, shard_count> shard_first{};
  for (std::size_t sh = 0; sh < shard_count; ++sh) {
    shard_first[sh] = distinct_text.size();
    const shard_texts& st = shards[sh];
    for (std::size_t k = 0; k < st.first.size(); ++k) {
      distinct_text.push_back(std::string_view(st.bytes).substr(st.starts[k], st.first[k].size));
    }
  }
  // A shard code's number among all texts.
  auto number_of = [&shard_first](uint32_t code) -> uint32_t {
    if (code == 0) return 0;
    return static_cast<uint32_t>(shard_first[code & ((1u << shard_bits) - 1)] + (code >> shard_bits) - 1);
  };
  // The letter keys, and the alphabets of their scripts added to the language's.
  const std::size_t distinct = distinct_text.size();
  std::vector<uint8_t> letter(distinct, 0);
  {
    language_order::script_survey survey(order);
    for (std::size_t id = 1; id < distinct; ++id) {
      if (key_class(distinct_text[id], tables.utf8) != key_class_letter) continue;
      letter[id] = 1;
      survey.add(distinct_text[id]);
    }
    order.cover_scripts(survey);
  }
  // Each distinct text collated once, and a letter key's bucket found.
  std::vector<std::string_view> keys(distinct);
  std::vector<int32_t> buckets(distinct, language_order::no_group);
  std::vector<std::unique_ptr<std::string>> key_bytes;
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  {
    const std::size_t per = pool ? std::max<std::size_t>(distinct / (static_cast<std::size_t>(pool->threads()) * 4), 1) : distinct;
    for (std::size_t from = 1; from < distinct; from += per) {
      ranges.emplace_back(from, std::min(distinct, from + per));
      key_bytes.push_back(std::make_unique<std::string>());
    }
  }
  auto collate = [&](std::size_t p) {
    language_order::key_maker maker(order);
    std::string& bytes = *key_bytes[p];
    std::vector<std::size_t> ends;
    for (std::size_t id = ranges[p].first; id < ranges[p].second; ++id) {
      const std::string_view text = distinct_text[id];
      const std::size_t at = bytes.size();
      maker.append_key(text, options.letter_order, bytes);
      if (letter[id] != 0) buckets[id] = maker.bucket_of_last(std::string_view(bytes).substr(at));
      ends.push_back(bytes.size());
    }
    // The views are taken once the piece's bytes no longer move; each key without
    // its zero byte.
    std::size_t at = 0;
    for (std::size_t id = ranges[p].first; id < ranges[p].second; ++id) {
      const std::size_t end = ends[id - ranges[p].first];
      keys[id] = std::string_view(bytes).substr(at, end - at - 1);
      at = end;
    }
  };
  if (pool) {
    for (std::size_t p = 0; p < ranges.size(); ++p) pool->submit([&collate, p] { collate(p); });
    pool->wait();
  } else {
    for (std::size_t p = 0; p < ranges.size(); ++p) collate(p);
  }

  // The distinct texts in the language's order, letter keys by their bucket first as the
  // alphabet files them, and their ranks.
  const order_prefixes prefixes(ctx);
  std::vector<text_comparator::element> sorted;
  sorted.reserve(distinct);
  for (uint32_t id = 1; id < distinct; ++id) {
    const std::string_view text = distinct_text[id];
    const uint64_t prefix = prefixes.of_collated(text, key_class(text, tables.utf8), keys[id]);
    if (letter[id] != 0) {
      const auto bucket = static_cast<uint32_t>(buckets[id]);
      sorted.push_back({with_bucket(prefix, bucket), id, bucket});
    } else {
      sorted.push_back({prefix, id, 0});
    }
  }
  text_comparator cmp{ctx, distinct_text, keys};
  sort_table(sorted.data(), sorted.size(), cmp);
  std::vector<uint32_t> places(distinct, 0);
  gather_plain_groups(sorted, distinct_text, letter, buckets, order, tables, places);
  std::vector<uint32_t> rank_of(distinct, 0);
  // Texts of one rank compare equal, so they share their class and their bucket.
  std::vector<int32_t> rank_groups(1, language_order::no_group);
  std::vector<uint32_t> rank_places(1, 0);
  uint32_t rank = 0;
  for (std::size_t k = 0; k < sorted.size(); ++k) {
    if (k == 0 || cmp(sorted[k - 1], sorted[k]) != 0) {
      ++rank;
      const uint32_t id = sorted[k].id;
      rank_groups.push_back(letter[id] != 0 && order.labelled(buckets[id]) ? buckets[id]
                                                                          : language_order::no_group);
      rank_places.push_back(places[id]);
    }
    rank_of[sorted[k].id] = rank;
  }
  texts_->rank_groups = std::move(rank_groups);
  texts_->rank_places = std::move(rank_places);
  for (std::size_t sh = 0; sh < shard_count; ++sh) {
    shard_texts& st = shards[sh];
    st.ranks.resize(st.first.size());
    for (std::size_t k = 0; k < st.first.size(); ++k) st.ranks[k] = rank_of[shard_first[sh] + k];
  }

  // Every entry's texts by rank, then the distinct whole keys numbered in the order
  // they are met.
  in_pieces(pool.get(), count, [&](std::size_t from, std::size_t to) {
    for (std::size_t k = from * 2 * key_levels; k < to * 2 * key_levels; ++k) {
      codes[k] = rank_of[number_of(codes[k])];
    }
  });
  // The keys are numbered in shards by their hash, each shard on its own; a shard's
  // entries are taken in entry order, so the numbers do not depend on the threads.
  std::vector<uint32_t> key_of_entry(count);
  std::vector<key_ranks> keys_met;
  {
    auto ranks_at = [&codes](std::size_t k) {
      key_ranks ranks;
      std::memcpy(ranks.data(), &codes[k * 2 * key_levels], sizeof ranks);
      return ranks;
    };
    std::vector<uint8_t> shard_of_entry(count);
    const std::size_t parts = pool ? static_cast<std::size_t>(pool->threads()) * 4 : 1;
    std::vector<std::array<uint32_t, shard_count>> part_sizes(parts);
    auto part_range = [count, parts](std::size_t q) {
      return std::pair<std::size_t, std::size_t>(count * q / parts, count * (q + 1) / parts);
    };
    auto each_part = [&](auto&& work) {
      if (!pool) {
        work(0);
        return;
      }
      for (std::size_t q = 0; q < parts; ++q) pool->submit([&work, q] { work(q); });
      pool->wait();
    };
    each_part([&](std::size_t q) {
      part_sizes[q].fill(0);
      const auto [from, to] = part_range(q);
      for (std::size_t k = from; k < to; ++k) {
        const auto sh = static_cast<uint8_t>(hash_ranks(ranks_at(k)) >> 56);
        shard_of_entry[k] = sh;
        ++part_sizes[q][sh];
      }
    });
    // Each shard's entries, in entry order.
    std::vector<std::size_t> shard_start(shard_count + 1, 0);
    std::vector<std::array<std::size_t, shard_count>> part_at(parts);
    for (std::size_t sh = 0; sh < shard_count; ++sh) {
      std::size_t at = shard_start[sh];
      for (std::size_t q = 0; q < parts; ++q) {
        part_at[q][sh] = at;
        at += part_sizes[q][sh];
      }
      shard_start[sh + 1] = at;
    }
    // Each entry's key with its place, laid out shard by shard, so that numbering a
    // shard reads its keys in one stretch.
    struct placed_key {
      key_ranks ranks;
      uint32_t k;
    };
    std::vector<placed_key> by_shard(count);
    each_part([&](std::size_t q) {
      const auto [from, to] = part_range(q);
      for (std::size_t k = from; k < to; ++k) {
        by_shard[part_at[q][shard_of_entry[k]]++] = {ranks_at(k), static_cast<uint32_t>(k)};
      }
    });
    shard_of_entry = std::vector<uint8_t>();
    codes = std::vector<uint32_t>();
    // Each shard's distinct keys, numbered from 0 in the shard.
    std::vector<std::vector<key_ranks>> firsts(shard_count);
    in_pieces(pool.get(), shard_count, [&](std::size_t from_shard, std::size_t to_shard) {
      for (std::size_t sh = from_shard; sh < to_shard; ++sh) {
        std::vector<key_ranks>& first = firsts[sh];
        const std::size_t n = shard_start[sh + 1] - shard_start[sh];
        std::size_t size = 64;
        while (size < n * 2) size <<= 1;
        std::vector<uint64_t> slots(size, 0);
        const std::size_t mask = size - 1;
        for (std::size_t j = shard_start[sh]; j < shard_start[sh + 1]; ++j) {
          const placed_key& key = by_shard[j];
          const uint64_t h = hash_ranks(key.ranks);
          for (std::size_t i = (h >> 8) & mask;; i = (i + 1) & mask) {
            if (slots[i] == 0) {
              first.push_back(key.ranks);
              slots[i] = (uint64_t{first.size()} << 32) | (h & 0xFFFFFFFFu);
              key_of_entry[key.k] = static_cast<uint32_t>(first.size() - 1);
              break;
            }
            const std::size_t met = (slots[i] >> 32) - 1;
            if ((slots[i] & 0xFFFFFFFFu) == (h & 0xFFFFFFFFu) && first[met] == key.ranks) {
              key_of_entry[key.k] = static_cast<uint32_t>(met);
              break;
            }
          }
        }
      }
    });
    // All distinct keys numbered in shard order.
    std::vector<uint32_t> first_key(shard_count + 1, 0);
    for (std::size_t sh = 0; sh < shard_count; ++sh) {
      first_key[sh + 1] = first_key[sh] + static_cast<uint32_t>(firsts[sh].size());
    }
    keys_met.resize(first_key[shard_count]);
    in_pieces(pool.get(), shard_count, [&](std::size_t from_shard, std::size_t to_shard) {
      for (std::size_t sh = from_shard; sh < to_shard; ++sh) {
        std::copy(firsts[sh].begin(), firsts[sh].end(), keys_met.begin() + first_key[sh]);
        for (std::size_t j = shard_start[sh]; j < shard_start[sh + 1]; ++j) {
          key_of_entry[by_shard[j].k] += first_key[sh];
        }
      }
    });
  }
  // The whole keys in order: level by level, each level's sort text then its print text,
  // by rank, as the comparator orders them.
  std::vector<uint32_t> by_order(keys_met.size());
  for (std::size_t k = 0; k < by_order.size(); ++k) by_order[k] = static_cast<uint32_t>(k);
  // No two whole keys are equal, so the order does not depend on the threads.
  const auto key_less = [&keys_met](uint32_t a, uint32_t b) { return keys_met[a] < keys_met[b]; };
  sort_in_pieces(
      pool.get(), by_order, 65536,
      [&key_less](uint32_t* first, uint32_t* last) { std::sort(first, last, key_less); }, key_less);
  std::vector<uint32_t> key_rank(keys_met.size());
  for (std::size_t k = 0; k < by_order.size(); ++k) key_rank[by_order[k]] = static_cast<uint32_t>(k + 1);
  entry_ranks_.resize(count);
  in_pieces(pool.get(), count, [&](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to; ++k) entry_ranks_[k] = key_rank[key_of_entry[k]];
  });
}

}  // namespace idxfmt
