// --lang: the collation keys and the group of every entry, made on the run's threads.
#include "sort/language_keys.h"

#include <algorithm>
#include <string>

#include "base/task_pool.h"
#include "input/licr.h"

namespace idxfmt {

namespace {

// Entries below this many are prepared on the calling thread.
inline constexpr std::size_t prepare_min_on_pool = 20000;

// Prepares the entries [from, to) of the table in one arena, with one key maker.
void prepare_piece(const language_order& order, const run_options& options, index_entry** items,
                   std::size_t from, std::size_t to, arena& store) {
  language_order::key_maker maker(order);
  std::string keys;
  std::string scratch;
  for (std::size_t k = from; k < to; ++k) {
    const index_entry* e = items[k];
    keys.clear();
    int32_t group = no_language_group;
    for (int t = 0; t < 2 * key_levels; ++t) {
      const int level = t / 2;
      std::string_view text = t % 2 == 0 ? e->sort_key(level) : e->actual_key(level);
      if (t % 2 == 1 && options.licr != nullptr) {
        text = licr_print_identity(e->sort_key(level), text, *options.licr, scratch);
      }
      if (text.empty()) {
        keys.push_back('\0');
        continue;
      }
      const std::size_t at = keys.size();
      maker.append_key(text, options.letter_order, keys);
      if (t == 0 && e->key_class == key_class_letter) {
        const int bucket = maker.bucket_of_last(std::string_view(keys).substr(at));
        if (order.kind(bucket) == bucket_kind::letter && !order.heading(bucket, true).empty() &&
            !order.heading(bucket, false).empty()) {
          group = bucket;
        }
      }
    }
    char* kept = static_cast<char*>(store.allocate_bytes(keys.size()));
    std::memcpy(kept, keys.data(), keys.size());
    auto* copy = static_cast<language_entry*>(store.allocate(sizeof(language_entry), alignof(language_entry)));
    new (copy) language_entry{kept, group, 0, *e};
    items[k] = &copy->entry;
  }
}

}  // namespace

void make_language_entries(const language_order& order, const run_options& options,
                           record_table& table, std::vector<std::unique_ptr<arena>>& lasting) {
  const std::size_t count = table.size();
  const int threads = count >= prepare_min_on_pool ? run_threads(options) : 1;
  const std::size_t pieces = threads > 1 ? static_cast<std::size_t>(threads) * 4 : 1;
  const std::size_t first = lasting.size();
  for (std::size_t k = 0; k < pieces; ++k) {
    lasting.push_back(std::make_unique<arena>());
    // Many arenas are filled at once, each with a few megabytes.
    if (pieces > 1) lasting.back()->use_huge_pages(false);
  }
  const std::size_t per_piece = (count + pieces - 1) / pieces;
  auto piece = [&](std::size_t k) {
    const std::size_t from = std::min(count, k * per_piece);
    const std::size_t to = std::min(count, from + per_piece);
    prepare_piece(order, options, table.data(), from, to, *lasting[first + k]);
  };
  if (threads <= 1) {
    piece(0);
    return;
  }
  task_pool pool(threads);
  for (std::size_t k = 0; k < pieces; ++k) pool.submit([&piece, k] { piece(k); });
  pool.wait();
}

}  // namespace idxfmt
