// --lang: the ranks and the group of every entry. The distinct key texts are gathered,
// each is collated once (on the run's threads for a large index), they are sorted in
// the language's order, and every entry's texts take their ranks.
#include "sort/language_keys.h"

#include <algorithm>
#include <array>
#include <cstring>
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

// Fewer entries than this are prepared on the calling thread.
inline constexpr std::size_t prepare_min_on_pool = 20000;

uint64_t hash_text(std::string_view t) {
  uint64_t h = 0x9E3779B97F4A7C15ull ^ t.size();
  std::size_t k = 0;
  for (; k + 8 <= t.size(); k += 8) {
    uint64_t w;
    std::memcpy(&w, t.data() + k, 8);
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  uint64_t w = 0;
  std::memcpy(&w, t.data() + k, t.size() - k);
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
};

// The distinct texts of one shard: each text's first reference, the texts copied
// side by side (so that collating them reads them in order), and where each begins.
struct shard_texts {
  std::vector<text_ref> first;
  std::string bytes;
  std::vector<std::size_t> starts;
};

// Numbers the distinct texts of one shard from 0 in the order they are met (piece by
// piece), writing each reference's number into it.
void number_shard(std::vector<piece_refs>& pieces, std::size_t shard, shard_texts& out) {
  std::size_t count = 0;
  for (const piece_refs& p : pieces) count += p.shards[shard].size();
  std::size_t size = 64;
  while (size < count * 2) size <<= 1;
  // A slot holds a text's number plus one beside the low half of its hash.
  std::vector<uint64_t> slots(size, 0);
  const std::size_t mask = size - 1;
  for (piece_refs& p : pieces) {
    for (text_ref& r : p.shards[shard]) {
      const uint64_t tag = r.hash & 0xFFFFFFFFu;
      for (std::size_t i = (r.hash >> 20) & mask;; i = (i + 1) & mask) {
        const uint64_t slot = slots[i];
        if (slot == 0) {
          r.id = static_cast<uint32_t>(out.first.size());
          out.first.push_back(r);
          out.starts.push_back(out.bytes.size());
          out.bytes.append(r.data, r.size);
          slots[i] = (uint64_t{r.id} + 1) << 32 | tag;
          break;
        }
        const auto id = static_cast<uint32_t>((slot >> 32) - 1);
        if ((slot & 0xFFFFFFFFu) == tag && same_text(out.first[id], r)) {
          r.id = id;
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
                           const code_page_tables& tables, record_table& table,
                           std::vector<std::unique_ptr<arena>>& lasting) {
  const language_order& order = *options.language;
  order_context ctx = make_order_context(d, style, options, tables);
  const std::size_t count = table.size();
  std::unique_ptr<task_pool> pool;
  if (count >= prepare_min_on_pool && run_threads(options) > 1) {
    pool = std::make_unique<task_pool>(run_threads(options));
  }

  // Every entry's copy, and a reference to each of its key texts with the text's hash,
  // made piece by piece, each piece's references kept by shard.
  const std::size_t piece_count = pool ? static_cast<std::size_t>(pool->threads()) * 4 : 1;
  const std::size_t per_piece = (count + piece_count - 1) / piece_count;
  std::vector<piece_refs> pieces(piece_count);
  for (std::size_t p = 0; p < piece_count; ++p) {
    lasting.push_back(std::make_unique<arena>());
    // Many arenas filled at once, each with a few megabytes.
    if (piece_count > 1) lasting.back()->use_huge_pages(false);
  }
  const std::size_t first_store = lasting.size() - piece_count;
  auto gather = [&](std::size_t p) {
    arena& store = *lasting[first_store + p];
    piece_refs& out = pieces[p];
    std::string scratch;
    const std::size_t from = std::min(count, p * per_piece);
    const std::size_t to = std::min(count, from + per_piece);
    // About two texts an entry, spread evenly over the shards.
    for (auto& shard : out.shards) shard.reserve((to - from) / (shard_count / 2) + 16);
    out.order.reserve((to - from) * 2);
    for (std::size_t k = from; k < to; ++k) {
      const index_entry* e = table[k];
      auto* copy = static_cast<language_entry*>(store.allocate(sizeof(language_entry), alignof(language_entry)));
      new (copy) language_entry{{}, no_language_group, 0, *e};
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
      table[k] = &copy->entry;
    }
  };
  if (pool) {
    for (std::size_t p = 0; p < piece_count; ++p) pool->submit([&gather, p] { gather(p); });
    pool->wait();
  } else {
    gather(0);
  }

  // Each shard's distinct texts numbered, then all of them numbered from 1 in shard
  // order; every entry's ranks hold its texts' numbers until the ranks are known.
  std::vector<shard_texts> shards(shard_count);
  in_pieces(pool.get(), shard_count, [&](std::size_t from, std::size_t to) {
    for (std::size_t sh = from; sh < to; ++sh) number_shard(pieces, sh, shards[sh]);
  });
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
  }
  in_pieces(pool.get(), piece_count, [&](std::size_t from, std::size_t to) {
    for (std::size_t p = from; p < to; ++p) {
      piece_refs& piece = pieces[p];
      std::array<std::size_t, shard_count> next{};
      for (const uint8_t sh : piece.order) {
        const text_ref& r = piece.shards[sh][next[sh]++];
        auto& e = const_cast<language_entry&>(language_entry_of(table[r.place / (2 * key_levels)]));
        e.ranks[r.place % (2 * key_levels)] = static_cast<uint32_t>(shard_first[sh] + r.id);
      }
      piece = piece_refs();
    }
  });
  // Each distinct text collated once, and its bucket found.
  const std::size_t distinct = distinct_text.size();
  std::vector<std::string_view> keys(distinct);
  std::vector<int32_t> buckets(distinct, no_language_group);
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
  uint32_t rank = 0;
  for (std::size_t k = 0; k < sorted.size(); ++k) {
    if (k == 0 || cmp(sorted[k - 1], sorted[k]) != 0) ++rank;
    rank_of[sorted[k].id] = rank;
  }

  // Every entry's ranks and group.
  in_pieces(pool.get(), count, [&](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to; ++k) {
      auto& e = const_cast<language_entry&>(language_entry_of(table[k]));
      const uint32_t main_text = e.ranks[0];
      if (e.entry.key_class == key_class_letter) e.group = buckets[main_text];
      for (uint32_t& r : e.ranks) r = rank_of[r];
    }
  });
}

}  // namespace idxfmt
