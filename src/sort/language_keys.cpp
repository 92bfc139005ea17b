// --lang: the ranks and the group of every entry. The distinct key texts are gathered,
// each is collated once (on the run's threads for a large index), they are sorted in
// the language's order, and every entry's texts take their ranks.
#include "sort/language_keys.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "base/task_pool.h"
#include "charset/language.h"
#include "input/key_forms.h"
#include "input/licr.h"
#include "sort/entry_order.h"
#include "sort/sort_table.h"

namespace idxfmt {

namespace {

// The ranks kept after each record.
inline constexpr std::size_t rank_bytes = 2 * key_levels * sizeof(uint32_t);

// Fewer entries than this are prepared on the calling thread.
inline constexpr std::size_t prepare_min_on_pool = 20000;

uint64_t hash_text(std::string_view t) {
  uint64_t h = 0x9E3779B97F4A7C15ull ^ t.size();
  std::size_t k = 0;
  for (; k + 8 <= t.size(); k += 8) {
    h = (h ^ load_word(t.data() + k)) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  const uint64_t w = load_partial_word(t.data() + k, t.size() - k);
  // The last word and the length, then every bit of the word spread over the slot bits.
  h ^= w;
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  return h ^ (h >> 33);
}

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
  // The shard of each reference in entry order, so that the numbers can be written
  // back entry by entry.
  std::vector<uint8_t> order;
  void clear() {
    for (auto& shard : shards) shard.clear();
    order.clear();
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

// The sort of the distinct texts: by class and the first bytes of the collation key,
// then in full.
struct text_comparator {
  const order_context& ctx;
  const std::vector<std::string_view>& texts;
  const std::vector<std::string_view>& keys;

  struct element {
    uint64_t prefix;
    uint32_t id;
  };
  int operator()(const element& a, const element& b) const {
    if (a.prefix != b.prefix) return a.prefix < b.prefix ? -1 : 1;
    return compare_collated_keys(ctx, texts[a.id], texts[b.id], keys[a.id], keys[b.id]);
  }
  static uint64_t key(const element& x) { return x.prefix; }
  static void skip(std::ptrdiff_t) {}
  static void ahead_up(const element&) {}
  static void ahead_down(const element&) {}
};

}  // namespace

void make_language_entries(diagnostics& d, const style_params& style, const run_options& options,
                           const code_page_tables& tables, language_order& order,
                           record_table& table, std::vector<std::unique_ptr<arena>>& lasting) {
  order_context ctx = make_order_context(d, style, options, tables);
  const std::size_t count = table.size();
  std::unique_ptr<task_pool> pool;
  if (count >= prepare_min_on_pool && run_threads(options) > 1) {
    pool = std::make_unique<task_pool>(run_threads(options));
  }

  // Every entry's copy, and a reference to each of its key texts with the text's hash,
  // made in batches of pieces, each piece's references kept by shard; the shards number
  // the batch's texts, and the entries keep their texts' shard codes where their ranks go.
  // Only one batch's references are held at a time.
  const std::size_t threads = pool ? static_cast<std::size_t>(pool->threads()) : 1;
  // Large batches, so that each shard's table is met a few times only.
  const std::size_t piece_entries = threads > 1 ? std::size_t{1} << 16 : std::size_t{1} << 18;
  std::vector<piece_refs> pieces(threads);
  lasting.push_back(std::make_unique<arena>());
  arena* store_one = lasting.back().get();
  std::vector<arena*> stores(threads, store_one);
  for (std::size_t p = 1; p < threads; ++p) {
    lasting.push_back(std::make_unique<arena>());
    stores[p] = lasting.back().get();
  }
  if (threads > 1) {
    // Several arenas filled at once, each with some megabytes.
    for (arena* a : stores) a->use_huge_pages(false);
  }
  std::vector<shard_texts> shards(shard_count);
  auto gather = [&](std::size_t p, std::size_t from, std::size_t to) {
    arena& store = *stores[p];
    piece_refs& out = pieces[p];
    std::string scratch;
    out.clear();
    for (std::size_t k = from; k < to; ++k) {
      const index_entry* e = table[k];
      // The copy: the entry's texts, its record right after them (pointing to them),
      // and its ranks right after the record.
      index_entry* copy = copy_entry(store, *e, rank_bytes);  // ranks 0 until numbered
      e = copy;
      for (int t = 0; t < 2 * key_levels; ++t) {
        const int level = t / 2;
        std::string_view text = t % 2 == 0 ? e->sort_key(level) : e->actual_key(level);
        if (t % 2 == 1 && (options.licr != nullptr || options.utf8) && !text.empty()) {
          // The decoded print key lasts as long as the entries.
          text = print_identity(e->sort_key(level), text, options.licr, options.utf8, scratch);
          if (!text.empty() && text.data() == scratch.data()) text = store.copy(text);
        }
        if (text.empty()) continue;
        text_ref r;
        r.hash = hash_text(text);
        r.data = text.data();
        r.place = k * 2 * key_levels + static_cast<std::size_t>(t);
        r.size = static_cast<uint32_t>(text.size());
        r.id = 0;
        std::memcpy(r.head, text.data(), std::min(text.size(), ref_head_size));
        out.shards[shard_of(r.hash)].push_back(r);
        out.order.push_back(static_cast<uint8_t>(shard_of(r.hash)));
      }
      table[k] = copy;
    }
  };
  auto write_back = [&](std::size_t p) {
    piece_refs& piece = pieces[p];
    std::array<std::size_t, shard_count> next{};
    for (const uint8_t sh : piece.order) {
      const text_ref& r = piece.shards[sh][next[sh]++];
      auto* ranks = const_cast<uint32_t*>(language_ranks_of(table[r.place / (2 * key_levels)]));
      ranks[r.place % (2 * key_levels)] = r.id;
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

  // All distinct texts numbered from 1 in shard order.
  std::vector<std::string_view> distinct_text(1);
  std::array<std::size_t, shard_count> shard_first{};
  for (std::size_t sh = 0; sh < shard_count; ++sh) {
    shard_first[sh] = distinct_text.size();
    shard_texts& st = shards[sh];
    for (std::size_t k = 0; k < st.first.size(); ++k) {
      distinct_text.push_back(std::string_view(st.bytes).substr(st.starts[k], st.first[k].size));
    }
    st.first = std::vector<text_ref>();
    st.starts = std::vector<std::size_t>();
    st.slots = std::vector<uint64_t>();
  }
  // A shard code's number among all texts.
  auto number_of = [&shard_first](uint32_t code) -> uint32_t {
    if (code == 0) return 0;
    return static_cast<uint32_t>(shard_first[code & ((1u << shard_bits) - 1)] + (code >> shard_bits) - 1);
  };
  // Each distinct text collated once, and its bucket found.
  const std::size_t distinct = distinct_text.size();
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
      if (key_class(text, tables.utf8) == key_class_letter) {
        const int bucket = maker.bucket_of_last(std::string_view(bytes).substr(at));
        if (order.kind(bucket) == bucket_kind::letter && !order.heading(bucket, true).empty() &&
            !order.heading(bucket, false).empty()) {
          buckets[id] = bucket;
        }
      }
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

  // The distinct texts in the language's order, and their ranks.
  const order_prefixes prefixes(ctx);
  std::vector<text_comparator::element> sorted;
  sorted.reserve(distinct);
  for (uint32_t id = 1; id < distinct; ++id) {
    const std::string_view text = distinct_text[id];
    sorted.push_back({prefixes.of_collated(text, key_class(text, tables.utf8), keys[id]), id});
  }
  text_comparator cmp{ctx, distinct_text, keys};
  sort_table(sorted.data(), sorted.size(), cmp);
  std::vector<uint32_t> rank_of(distinct, 0);
  // Texts of one rank compare equal, so they share their class and their bucket.
  std::vector<int32_t> rank_groups(1, language_order::no_group);
  uint32_t rank = 0;
  for (std::size_t k = 0; k < sorted.size(); ++k) {
    if (k == 0 || cmp(sorted[k - 1], sorted[k]) != 0) {
      ++rank;
      rank_groups.push_back(buckets[sorted[k].id]);
    }
    rank_of[sorted[k].id] = rank;
  }
  order.set_rank_groups(std::move(rank_groups));

  // Every entry's ranks.
  in_pieces(pool.get(), count, [&](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to; ++k) {
      auto* ranks = const_cast<uint32_t*>(language_ranks_of(table[k]));
      for (int t = 0; t < 2 * key_levels; ++t) ranks[t] = rank_of[number_of(ranks[t])];
    }
  });
}

}  // namespace idxfmt
